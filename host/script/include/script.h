// The host's script language (host/SCRIPT.md), run line by line on a Host:
// the way tests, the command line and the previews drive a panel.
#pragma once

#include <functional>
#include <string>

#include "host.h"

namespace panelhost {

// Runs SCRIPT on HOST, handing each output line (without newline) to SINK as
// it comes, so that a gauge that crashes mid-script leaves what came before
// it. Returns 0, or non-zero on a refused line or an overrun.
int run_script(Host& host, const std::string& script,
               const std::function<void(const std::string&)>& sink);
// The same, collecting the lines in *output.
int run_script(Host& host, const std::string& script, std::string* output);

}  // namespace panelhost
