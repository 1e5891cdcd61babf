// gauge-host bench: what each module costs the host per update and per
// click, how long it takes to load and install, and what its file is made
// of. The update cost is set against a frame-only module with an empty
// gauge, timed by the same code in batches that alternate with the module's,
// so that the host's own share and any drift of the machine fall on both.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "validate.h"

namespace panelhost::validate {

namespace {

constexpr double kUpdateBudget = 2.0;          // times the empty gauge's update
constexpr int64_t kRestBudgetBytes = 16 * 1024;  // file less bitmaps and waves
// Update batches per module, as many of the empty gauge's between them; the
// median of each side is shown. Odd, so that the median is one batch.
constexpr int kUpdateBatches = 21;
constexpr int kOtherBatches = 5;  // click, load and install
constexpr int kWarmUpdates = 200;
constexpr int kLoadsPerBatch = 20;


struct Figures {
  std::string name;
  bool loaded = false;
  double update_ns = 0, empty_update_ns = 0, click_ns = 0, load_us = 0, install_us = 0;
  int64_t file_bytes = 0, resource_bytes = 0;
  std::vector<std::string> imports;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string file_name(const std::string& path) {
  size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// Seconds per repetition of WORK over one batch.
template <typename Work>
double time_batch(int repetitions, Work work) {
  double start = platform::now_seconds();
  for (int i = 0; i < repetitions; ++i) work();
  return (platform::now_seconds() - start) / repetitions;
}

// The median over kOtherBatches batches; TIDY runs between them, off the clock.
template <typename Work, typename Tidy>
double time_each(int repetitions, Work work, Tidy tidy) {
  std::vector<double> batches;
  for (int b = 0; b < kOtherBatches; ++b) {
    batches.push_back(time_batch(repetitions, work));
    tidy();
  }
  return median(batches);
}

// A module loaded, installed and initialized as the panel would run it, with
// the trace as the options say; the same for the empty gauge and a module.
struct Subject {
  Host host;
  std::unique_ptr<sound::RecordingDevice> sound = counting_sound_device(host);
  double tick = 1000;

  bool start(const std::string& path, bool trace, std::string* error) {
    if (!host.load(path, error)) return false;
    sound->attach(host.module());
    host.set_trace(trace);
    host.install();
    host.initialize();
    for (int i = 0; i < kWarmUpdates; ++i) cycle();
    tidy();
    return true;
  }
  // One update cycle: the simulator's clock moves on, then the gauge's
  // update routine with the element update and the gauge's callbacks.
  void cycle() {
    host.set_tick(tick += 1);
    host.update();
  }
  void tidy() {
    host.take_calls();
    host.take_key_events();
  }
  double update_batch(int updates) {
    double seconds = time_batch(updates, [this] { cycle(); });
    tidy();
    return seconds;
  }
};

// Module and empty gauge batch by batch, the first to go alternating.
void time_updates(Subject& module, Subject& empty, int batch, Figures* f) {
  std::vector<double> module_batches, empty_batches;
  for (int b = 0; b < kUpdateBatches; ++b) {
    if (b % 2 == 0) {
      empty_batches.push_back(empty.update_batch(batch));
      module_batches.push_back(module.update_batch(batch));
    } else {
      module_batches.push_back(module.update_batch(batch));
      empty_batches.push_back(empty.update_batch(batch));
    }
  }
  f->update_ns = 1e9 * median(module_batches);
  f->empty_update_ns = 1e9 * median(empty_batches);
}

Figures measure(const std::string& path, Subject& empty, const BenchOptions& options, int batch) {
  Figures f;
  f.name = file_name(path);
  platform::file_sizes(path, &f.file_bytes, &f.resource_bytes);
  f.imports = platform::import_names(path);
  std::string error;
  {
    Host host;
    std::unique_ptr<sound::RecordingDevice> sound = counting_sound_device(host);
    f.load_us = 1e6 * time_each(
                          kLoadsPerBatch,
                          [&] {
                            host.load(path, &error);
                            sound->attach(host.module());
                            sound->detach(host.module());
                            host.unload();
                          },
                          [] {});
  }
  Subject module;
  if (!module.start(path, options.trace, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return f;
  }
  f.loaded = true;
  Host& host = module.host;
  time_updates(module, empty, batch, &f);
  host.kill();
  module.tidy();
  f.install_us = 1e6 * time_each(
                           kLoadsPerBatch,
                           [&] {
                             host.install();
                             host.initialize();
                             host.kill();
                           },
                           [&] { module.tidy(); });
  // A click where the gauge acts, if it acts anywhere; its centre otherwise.
  host.install();
  host.initialize();
  int width = 0, height = 0, x, y;
  host.gauge_size({}, &width, &height);
  auto areas = placed_areas(installed_facts(host).mouse_list, width, height,
                            module_image(host.module()));
  if (!areas.empty()) {
    x = areas.front().x + areas.front().width / 2;
    y = areas.front().y + areas.front().height / 2;
  } else {
    x = width / 2;
    y = height / 2;
  }
  f.click_ns = 1e9 * time_each(std::max(1, batch / 4), [&] { host.click(x, y); },
                               [&] { module.tidy(); });
  host.kill();
  module.tidy();
  return f;
}

std::string kib(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f KiB", double(bytes) / 1024.0);
  return text;
}

}  // namespace

int bench_modules(const BenchOptions& given) {
  BenchOptions options = given;
  options.updates = std::max(kUpdateBatches, options.updates);
  const std::vector<std::string>& modules = options.modules;
  if (options.baseline.empty()) {
    std::string self = platform::self_path();
    options.baseline = self.substr(0, self.find_last_of("/\\") + 1) + "bench_empty.gau";
  }
  auto empty = std::make_unique<Subject>();
  std::string error;
  if (!empty->start(options.baseline, options.trace, &error)) {
    std::fprintf(stderr, "%s\ngauge-host: the empty gauge %s did not load (--baseline)\n",
                 error.c_str(), options.baseline.c_str());
    return 2;
  }
  const int batch = options.updates / kUpdateBatches;
  const int clicks = std::max(1, batch / 4);
  std::printf("conditions: %s; 32-bit host stand-in, call trace %s, text guards checked; "
              "per module %d update cycles in %d batches alternating with as many of the "
              "empty gauge's (%s), each after %d unmeasured; %d clicks in %d batches; "
              "medians of the batches\n\n",
              platform::conditions().c_str(), options.trace ? "on" : "off",
              batch * kUpdateBatches, kUpdateBatches, file_name(options.baseline).c_str(),
              kWarmUpdates, clicks * kOtherBatches, kOtherBatches);
  std::printf("| module | update | empty gauge | vs empty | click | load | install | file | "
              "resources | rest | imports |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
  std::vector<std::string> over;
  for (const std::string& path : modules) {
    Figures f = measure(path, *empty, options, batch);
    if (!f.loaded) {
      over.push_back(f.name + " did not load");
      continue;
    }
    double ratio = f.update_ns / f.empty_update_ns;
    int64_t rest = f.file_bytes - f.resource_bytes;
    std::string imports;
    for (const std::string& i : f.imports) imports += (imports.empty() ? "" : ", ") + i;
    std::printf("| %s | %.0f ns | %.0f ns | %.2fx | %.0f ns | %.0f us | %.0f us | %s | %s | %s | %s |\n",
                f.name.c_str(), f.update_ns, f.empty_update_ns, ratio, f.click_ns, f.load_us,
                f.install_us, kib(f.file_bytes).c_str(), kib(f.resource_bytes).c_str(),
                kib(rest).c_str(), imports.c_str());
    std::fflush(stdout);
    char times[32];
    std::snprintf(times, sizeof times, "%.2fx", ratio);
    if (ratio > kUpdateBudget) over.push_back(f.name + " update " + times + " the empty gauge's");
    if (rest >= kRestBudgetBytes) over.push_back(f.name + " non-resource part " + kib(rest));
  }
  std::printf("\nbudgets: update within %.0fx of the empty gauge's, non-resource part under %s: %s\n",
              kUpdateBudget, kib(kRestBudgetBytes).c_str(), over.empty() ? "all held" : "BROKEN");
  for (const std::string& o : over) std::printf("  over budget: %s\n", o.c_str());
  return over.empty() ? 0 : 1;
}

}  // namespace panelhost::validate
