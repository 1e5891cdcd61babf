// gauge-host validate: one child process per module, so that a module that
// crashes is reported rather than taking the validator with it. The child
// (the hidden validate-module command) speaks one line per event:
//   begin PHASE | pass CHECK | fail CHECK DETAIL | warn CHECK DETAIL |
//   note TEXT | skip TEXT | crash DETAIL | end
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform.h"
#include "validate.h"

namespace panelhost::validate {

namespace {

struct Options {
  RunOptions run;
  bool seed_given = false;
  bool verbose = false;
  std::vector<std::string> modules;
};

bool parse_count(const std::string& text, uint64_t* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (*end) return false;
  *out = v;
  return true;
}

bool parse_options(const std::vector<std::string>& args, Options* o, const char* usage) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto number = [&](uint64_t* out) {
      if (i + 1 < args.size() && parse_count(args[i + 1], out)) {
        ++i;
        return true;
      }
      std::fprintf(stderr, "gauge-host: %s takes a number\n", a.c_str());
      return false;
    };
    uint64_t v;
    if (a == "--seed") {
      if (!number(&o->run.seed)) return false;
      o->seed_given = true;
    } else if (a == "--steps") {
      if (!number(&v)) return false;
      o->run.steps = int(v);
    } else if (a == "--cycles") {
      if (!number(&v)) return false;
      o->run.cycles = int(v);
    } else if (a == "--verbose") {
      o->verbose = true;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "gauge-host: unknown option %s\nusage: %s\n", a.c_str(), usage);
      return false;
    } else {
      o->modules.push_back(a);
    }
  }
  if (o->modules.empty()) {
    std::fprintf(stderr, "gauge-host: usage: %s\n", usage);
    return false;
  }
  return true;
}

std::string file_name(const std::string& path) {
  size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

void print_line(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// What remains after the first word, and the first word itself.
std::pair<std::string, std::string> split(const std::string& line) {
  size_t at = line.find(' ');
  if (at == std::string::npos) return {line, ""};
  return {line.substr(0, at), line.substr(at + 1)};
}

}  // namespace

int validate_module_command(const std::vector<std::string>& args) {
  Options o;
  if (!parse_options(args, &o, "gauge-host validate-module [--seed N] [--steps N] [--cycles N] MODULE.gau"))
    return 2;
  const std::string& path = o.modules.front();
  platform::report_crashes(print_line);
  Report report(print_line);
  Host host;
  std::string error;
  report.begin("load");
  if (!host.load(path, &error)) {
    report.fault("load", error);
    report.close_checks({"load"});
    print_line("end");
    return 0;
  }
  std::unique_ptr<sound::RecordingDevice> sound = counting_sound_device(host);
  sound->attach(host.module());
  const void *begin, *end;
  panelhost::platform::module_range(host.module(), &begin, &end);
  ModuleImage image{static_cast<const uint8_t*>(begin), static_cast<const uint8_t*>(end)};
  auto* linkage = static_cast<LinkageRecord*>(panelhost::platform::find_export(host.module(), "Linkage"));
  auto* imports = static_cast<ImportTableRecord*>(panelhost::platform::find_export(host.module(), "ImportTable"));

  bool safe = check_records(linkage, imports, image, platform::export_names(host.module()), report);
  if (safe) {
    InstalledFacts facts = installed_facts(host);
    check_mouse_list(facts, image, report);
  }
  if (!safe || report.any_failed()) {
    print_line("skip lifecycle and fuzz not run: the records are not fit to host");
  } else {
    check_lifecycle(host, *sound, path, o.run, report);
    check_fuzz(host, o.run, report);
  }
  print_line("end");
  return 0;
}

int validate_command(const std::vector<std::string>& args) {
  Options o;
  if (!parse_options(args, &o,
                     "gauge-host validate [--seed N] [--steps N] [--cycles N] [--verbose] MODULE.gau..."))
    return 2;
  if (!o.seed_given) o.run.seed = uint64_t(platform::now_seconds() * 1e6) % 1000000007ull;
  const std::string seed = std::to_string(o.run.seed);
  int passed = 0, failed = 0;
  for (const std::string& path : o.modules) {
    const std::string name = file_name(path);
    std::string phase = "load", crash;
    bool finished = false;
    int code = platform::run_self({"validate-module", "--seed", seed, "--steps",
                                   std::to_string(o.run.steps), "--cycles",
                                   std::to_string(o.run.cycles), path},
                                  [&](const std::string& line) {
                                    auto [word, rest] = split(line);
                                    if (word == "begin") {
                                      phase = rest;
                                    } else if (word == "pass") {
                                      ++passed;
                                      if (o.verbose) print_line(name + ": " + rest + ": passed");
                                    } else if (word == "fail") {
                                      ++failed;
                                      auto [check, detail] = split(rest);
                                      print_line(name + ": " + check + ": " + detail + " (seed " + seed + ")");
                                    } else if (word == "warn") {
                                      auto [check, detail] = split(rest);
                                      print_line(name + ": warning: " + check + ": " + detail);
                                    } else if (word == "skip") {
                                      print_line(name + ": " + rest);
                                    } else if (word == "note") {
                                      if (o.verbose) print_line(name + ": " + rest);
                                    } else if (word == "crash") {
                                      crash = rest;
                                    } else if (word == "end") {
                                      finished = true;
                                    }
                                  });
    if (!finished) {
      ++failed;
      std::string detail = !crash.empty() ? crash
                                          : "the check process ended with code " + std::to_string(code) +
                                                " during " + phase;
      print_line(name + ": crash: " + detail + " (seed " + seed + ")");
    }
  }
  print_line(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
  return failed ? 1 : 0;
}

}  // namespace panelhost::validate
