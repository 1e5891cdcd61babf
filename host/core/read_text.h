// Reads a script or layout file whole; "-" reads standard input.
#pragma once

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace panelhost {

inline bool read_text(const std::string& path, std::string* out) {
  std::ostringstream text;
  if (path == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text << in.rdbuf();
  }
  *out = text.str();
  return true;
}

}  // namespace panelhost
