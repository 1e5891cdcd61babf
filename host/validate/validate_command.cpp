// The validator's two processes. The parent runs this program again as
// "validate-module" once per module, so that a module that crashes is
// reported rather than taking the validator with it. The child speaks one
// line per event:
//   begin PHASE | pass CHECK | fail CHECK DETAIL | warn CHECK DETAIL |
//   note TEXT | skip TEXT | crash DETAIL | end
#include <cstdio>
#include <string>
#include <vector>

#include "validate.h"

namespace panelhost::validate {

namespace {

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

int validate_one_module(const std::string& path, const RunOptions& options) {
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
  ModuleImage image = module_image(host.module());
  auto* linkage = static_cast<LinkageRecord*>(platform::find_export(host.module(), "Linkage"));
  auto* imports = static_cast<ImportTableRecord*>(platform::find_export(host.module(), "ImportTable"));

  bool safe = check_records(linkage, imports, image, platform::export_names(host.module()), report);
  if (safe) {
    InstalledFacts facts = installed_facts(host);
    check_mouse_list(facts, image, report);
  }
  if (!safe || report.any_failed()) {
    print_line("skip lifecycle and fuzz not run: the records are not fit to host");
  } else {
    check_lifecycle(host, *sound, path, options, report);
    check_fuzz(host, options, report);
  }
  print_line("end");
  return 0;
}

int validate_modules(const ValidateOptions& options) {
  const std::string seed = std::to_string(options.run.seed);
  int passed = 0, failed = 0;
  for (const std::string& path : options.modules) {
    const std::string name = file_name(path);
    std::string phase = "load", crash;
    bool finished = false;
    int module_passed = 0, module_failed = 0;
    int code = platform::run_self(
        {"validate-module", "--seed", seed, "--steps", std::to_string(options.run.steps),
         "--cycles", std::to_string(options.run.cycles), path},
        [&](const std::string& line) {
          auto [word, rest] = split(line);
          if (word == "begin") {
            phase = rest;
          } else if (word == "pass") {
            ++module_passed;
            if (options.verbose) print_line(name + ": " + rest + ": passed");
          } else if (word == "fail") {
            ++module_failed;
            auto [check, detail] = split(rest);
            print_line(name + ": " + check + ": " + detail + " (seed " + seed + ")");
          } else if (word == "warn") {
            auto [check, detail] = split(rest);
            print_line(name + ": warning: " + check + ": " + detail);
          } else if (word == "skip") {
            print_line(name + ": " + rest);
          } else if (word == "note") {
            if (options.verbose) print_line(name + ": " + rest);
          } else if (word == "crash") {
            crash = rest;
          } else if (word == "end") {
            finished = true;
          }
        });
    if (!finished) {
      ++module_failed;
      std::string detail = !crash.empty() ? crash
                                          : "the check process ended with code " +
                                                std::to_string(code) + " during " + phase;
      print_line(name + ": crash: " + detail + " (seed " + seed + ")");
    }
    // As each module finishes, so that a long run shows where it stands and
    // a passing run names the seed that would replay it.
    print_line(name + (module_failed ? " failed " + std::to_string(module_failed) + " of "
                                     : " passed all ") +
               std::to_string(module_passed + module_failed) + " checks, seed " + seed);
    passed += module_passed;
    failed += module_failed;
  }
  print_line(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed");
  return failed ? 1 : 0;
}

}  // namespace panelhost::validate
