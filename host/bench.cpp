// gauge-host bench: what each module costs the host per update and per
// click, how long it takes to load and install, and what its file is made
// of. The update cost is set against a frame-only module with an empty
// gauge, so the host's own share (its trace, its element walk) cancels out.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform.h"
#include "validate.h"

namespace panelhost::validate {

namespace {

constexpr double kUpdateBudget = 2.0;          // times the empty gauge's update
constexpr int64_t kRestBudgetBytes = 16 * 1024;  // file less bitmaps and waves
constexpr int kBatches = 5;                      // the median of these is shown

struct Figures {
  std::string name;
  bool loaded = false;
  double update_ns = 0, click_ns = 0, load_us = 0, install_us = 0;
  int64_t file_bytes = 0, resource_bytes = 0;
  std::vector<std::string> imports;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Seconds per repetition of WORK, the median over the batches; TIDY runs
// between batches, outside the clock.
template <typename Work, typename Tidy>
double time_each(int repetitions, Work work, Tidy tidy) {
  std::vector<double> batches;
  for (int b = 0; b < kBatches; ++b) {
    double start = platform::now_seconds();
    for (int i = 0; i < repetitions; ++i) work();
    batches.push_back((platform::now_seconds() - start) / repetitions);
    tidy();
  }
  return median(batches);
}

Figures measure(const std::string& path, int updates) {
  Figures f;
  size_t at = path.find_last_of("/\\");
  f.name = at == std::string::npos ? path : path.substr(at + 1);
  platform::file_sizes(path, &f.file_bytes, &f.resource_bytes);
  f.imports = platform::import_names(path);
  Host host;
  std::string error;
  f.load_us = 1e6 * time_each(
                        20,
                        [&] {
                          host.load(path, &error);
                          platform::redirect_sound_device(host.module());
                          host.unload();
                        },
                        [] {});
  if (!host.load(path, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return f;
  }
  f.loaded = true;
  platform::redirect_sound_device(host.module());
  auto tidy = [&] {
    host.take_trace();
    host.take_key_events();
  };
  f.install_us = 1e6 * time_each(
                           20,
                           [&] {
                             host.install();
                             host.initialize();
                             host.kill();
                           },
                           tidy);
  host.install();
  host.initialize();
  double tick = 1000;
  int batch = std::max(1, updates / kBatches);
  for (int i = 0; i < 200; ++i) host.update();
  tidy();
  f.update_ns = 1e9 * time_each(
                          batch,
                          [&] {
                            host.set_tick(tick += 1);
                            host.update();
                          },
                          tidy);
  // A click where the gauge acts, if it acts anywhere; its centre otherwise.
  int width = 0, height = 0, x, y;
  gauge_size(host, &width, &height);
  const void *begin, *end;
  panelhost::platform::module_range(host.module(), &begin, &end);
  ModuleImage image{static_cast<const uint8_t*>(begin), static_cast<const uint8_t*>(end)};
  auto areas = placed_areas(installed_facts(host).mouse_list, image);
  host.install();
  host.initialize();
  if (!areas.empty()) {
    x = areas.front().x + areas.front().width / 2;
    y = areas.front().y + areas.front().height / 2;
  } else {
    x = width / 2;
    y = height / 2;
  }
  f.click_ns = 1e9 * time_each(std::max(1, batch / 4), [&] { host.click(x, y); }, tidy);
  host.kill();
  tidy();
  return f;
}

std::string kib(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f KiB", double(bytes) / 1024.0);
  return text;
}

}  // namespace

int bench_command(const std::vector<std::string>& args) {
  std::string baseline;
  int updates = 50000;
  std::vector<std::string> modules;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--baseline" && i + 1 < args.size()) {
      baseline = args[++i];
    } else if (args[i] == "--updates" && i + 1 < args.size()) {
      updates = std::max(kBatches, std::atoi(args[++i].c_str()));
    } else if (args[i].rfind("--", 0) == 0) {
      std::fprintf(stderr, "gauge-host: unknown option %s\n", args[i].c_str());
      return 2;
    } else {
      modules.push_back(args[i]);
    }
  }
  if (modules.empty()) {
    std::fprintf(stderr,
                 "gauge-host: usage: gauge-host bench [--baseline EMPTY.gau] [--updates N] MODULE.gau...\n");
    return 2;
  }
  if (baseline.empty()) {
    std::string self = platform::self_path();
    baseline = self.substr(0, self.find_last_of("/\\") + 1) + "bench_empty.gau";
  }
  Figures empty = measure(baseline, updates);
  if (!empty.loaded) {
    std::fprintf(stderr, "gauge-host: the empty gauge %s did not load (--baseline)\n", baseline.c_str());
    return 2;
  }
  std::printf("conditions: %s; %d updates and %d clicks per module in %d batches, medians; "
              "empty gauge update %.0f ns\n\n",
              platform::conditions().c_str(), updates, updates / 4, kBatches, empty.update_ns);
  std::printf("| module | update | vs empty | click | load | install | file | resources | rest | imports |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
  std::vector<std::string> over;
  for (const std::string& path : modules) {
    Figures f = measure(path, updates);
    if (!f.loaded) {
      over.push_back(f.name + " did not load");
      continue;
    }
    double ratio = f.update_ns / empty.update_ns;
    int64_t rest = f.file_bytes - f.resource_bytes;
    std::string imports;
    for (const std::string& i : f.imports) imports += (imports.empty() ? "" : ", ") + i;
    std::printf("| %s | %.0f ns | %.2fx | %.0f ns | %.0f us | %.0f us | %s | %s | %s | %s |\n",
                f.name.c_str(), f.update_ns, ratio, f.click_ns, f.load_us, f.install_us,
                kib(f.file_bytes).c_str(), kib(f.resource_bytes).c_str(), kib(rest).c_str(),
                imports.c_str());
    if (ratio > kUpdateBudget) over.push_back(f.name + " update " + std::to_string(ratio) + "x the empty gauge's");
    if (rest >= kRestBudgetBytes) over.push_back(f.name + " non-resource part " + kib(rest));
  }
  std::printf("\nbudgets: update within %.0fx of the empty gauge's, non-resource part under %s: %s\n",
              kUpdateBudget, kib(kRestBudgetBytes).c_str(), over.empty() ? "all held" : "BROKEN");
  for (const std::string& o : over) std::printf("  over budget: %s\n", o.c_str());
  return over.empty() ? 0 : 1;
}

}  // namespace panelhost::validate
