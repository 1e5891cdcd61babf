// gauge-host validate and bench: their command lines, read into the
// validator's options.
#include "arguments.h"
#include "commands.h"
#include "validate.h"

namespace panelhost {

namespace {

constexpr uint64_t kMostSteps = 100000000;
constexpr uint64_t kMostCycles = 1000000;
constexpr uint64_t kLeastUpdates = 21, kMostUpdates = 100000000;  // one per batch at least

// The options validate and its child share; false on a fault. --steps 0
// runs no fuzz (and says so); a lifecycle needs one cycle at least.
bool read_run_options(cli::Arguments& args, validate::RunOptions* run) {
  if (auto steps = args.count("--steps", 0, kMostSteps)) run->steps = static_cast<int>(*steps);
  if (auto cycles = args.count("--cycles", 1, kMostCycles)) run->cycles = static_cast<int>(*cycles);
  return args.ok();
}

}  // namespace

int validate_command(const CommandLine& words) {
  cli::Arguments args(words,
                      "validate [--seed N] [--steps N] [--cycles N] [--verbose] MODULE.gau...");
  validate::ValidateOptions options;
  std::optional<uint64_t> seed = args.count("--seed");
  options.verbose = args.flag("--verbose");
  read_run_options(args, &options.run);
  options.modules = args.positional(1, 100000);
  if (!args.ok()) return args.refuse();
  // A fresh seed each run unless one is given; every line that reports a
  // fault names it, and so does each module's closing line.
  options.run.seed =
      seed ? *seed : uint64_t(validate::platform::now_seconds() * 1e6) % 1000000007ull;
  return validate::validate_modules(options);
}

int validate_module_command(const CommandLine& words) {
  cli::Arguments args(words,
                      "validate-module --channel HANDLE [--seed N] [--steps N] [--cycles N] "
                      "MODULE.gau");
  validate::RunOptions run;
  if (auto seed = args.count("--seed")) run.seed = *seed;
  std::optional<uint64_t> channel = args.count("--channel", 1, UINT32_MAX);
  read_run_options(args, &run);
  std::vector<std::string> module = args.positional(1, 1);
  if (!args.ok()) return args.refuse();
  if (!channel) return args.refuse("the report channel is missing");
  return validate::validate_one_module(module[0], run, *channel);
}

int bench_command(const CommandLine& words) {
  cli::Arguments args(words, "bench [--baseline EMPTY.gau] [--updates N] [--trace] MODULE.gau...");
  validate::BenchOptions options;
  options.baseline = args.option("--baseline").value_or("");
  if (auto updates = args.count("--updates", kLeastUpdates, kMostUpdates))
    options.updates = static_cast<int>(*updates);
  options.trace = args.flag("--trace");
  options.modules = args.positional(1, 100000);
  if (!args.ok()) return args.refuse();
  return validate::bench_modules(options);
}

}  // namespace panelhost
