// gauge-host: the panel host stand-in on the command line. Each command is one
// entry of the table below.
#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "read_text.h"
#include "validate.h"
#include "preview.h"

namespace {

using Arguments = std::vector<std::string>;

int run_command(const Arguments& args) {
  for (const std::string& a : args)
    if (a == "--frames") return panelhost::run_with_frames(args);
  if (args.size() != 2) {
    std::fprintf(stderr, "gauge-host: usage: gauge-host run MODULE.gau SCRIPT|-\n");
    return 2;
  }
  std::string script;
  if (!panelhost::read_text(args[1], &script)) {
    std::fprintf(stderr, "gauge-host: %s: cannot read the script\n", args[1].c_str());
    return 2;
  }
  panelhost::Host host;
  std::string error;
  if (!host.load(args[0], &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return panelhost::run_script(host, script, [](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
}

struct Command {
  const char* name;
  const char* usage;
  int (*run)(const Arguments&);
};

const Command kCommands[] = {
    {"run", "run MODULE.gau SCRIPT|-   load the module and run the script (see SCRIPT.md)",
     run_command},
    {"validate", "validate [--seed N] [--steps N] [--cycles N] [--verbose] MODULE.gau...   check each module in a process of its own",
     panelhost::validate::validate_command},
    {"bench", "bench [--baseline EMPTY.gau] [--updates N] [--trace] MODULE.gau...   update, click, load and size figures (call trace off unless --trace)",
     panelhost::validate::bench_command},
    {"run", "run MODULE.gau SCRIPT|- --frames DIR   the same, writing DIR/frame-NNNNN.png per update",
     run_command},
    {"render", "render MODULE.gau [SCRIPT|-] -o OUT.png [--areas]   the gauge's picture after the script",
     panelhost::render_command},
    {"preview", "preview [--dist DIR] [--layout FILE] [-o DIR]   pictures of every module and the panel",
     panelhost::preview_command},
};

void print_help(std::FILE* to) {
  std::fprintf(to, "usage: gauge-host COMMAND ARGUMENTS...\n\ncommands:\n");
  for (const Command& c : kCommands) std::fprintf(to, "  %s\n", c.usage);
  std::fprintf(to, "  --help                     this text\n");
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args(argv + 1, argv + argc);
  if (args.empty()) {
    print_help(stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    print_help(stdout);
    return 0;
  }
  // validate's per-module child, not a command for people
  if (args[0] == "validate-module")
    return panelhost::validate::validate_module_command(Arguments(args.begin() + 1, args.end()));
  for (const Command& c : kCommands)
    if (args[0] == c.name) return c.run(Arguments(args.begin() + 1, args.end()));
  std::fprintf(stderr, "gauge-host: unknown command \"%s\" (try --help)\n", args[0].c_str());
  return 2;
}
