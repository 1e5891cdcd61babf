// The commands' few dealings with files and the console.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace panelhost {

// Reads a script or layout file whole; "-" reads standard input.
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

inline bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

inline bool make_directory(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
  return std::filesystem::is_directory(path, ignored);
}

// One output line, flushed: a module that crashes the program next leaves
// every line before it.
inline void print_line(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace panelhost
