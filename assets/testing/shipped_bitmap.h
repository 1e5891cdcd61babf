// For gauge tests: reads a bitmap resource back out of a loaded module, as
// the host would load it, and runs an asset generator once more so its
// output can be compared with what the build made.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace assets {

struct ShippedBitmap {
  int width = 0, height = 0, bits = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint8_t> index;     // top-down, width * height
  std::vector<uint8_t> bytes;     // the resource as stored

  uint8_t at(int x, int y) const { return index[size_t(y) * width + x]; }
  uint32_t rgb(int x, int y) const { return palette[at(x, y)]; }
};

// False when the module holds no such bitmap or it is not 8-bit.
inline bool load_shipped_bitmap(HMODULE module, int id, ShippedBitmap* out) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
  if (!found) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
  const DWORD size = SizeofResource(module, found);
  if (!data || size < sizeof(BITMAPINFOHEADER)) return false;
  out->bytes.assign(data, data + size);
  BITMAPINFOHEADER info;
  std::memcpy(&info, data, sizeof info);
  out->width = info.biWidth;
  out->height = info.biHeight < 0 ? -info.biHeight : info.biHeight;
  out->bits = info.biBitCount;
  if (info.biBitCount != 8) return false;
  const uint32_t colours = info.biClrUsed ? info.biClrUsed : 256;
  const uint8_t* table = data + info.biSize;
  out->palette.clear();
  for (uint32_t i = 0; i < colours; ++i)
    out->palette.push_back(uint32_t(table[4 * i + 2]) << 16 | uint32_t(table[4 * i + 1]) << 8 |
                           table[4 * i]);
  const uint8_t* rows = table + 4 * colours;
  const size_t stride = (size_t(out->width) + 3) & ~size_t(3);
  if (size < size_t(rows - data) + stride * out->height) return false;
  out->index.resize(size_t(out->width) * out->height);
  for (int y = 0; y < out->height; ++y) {
    const int stored = info.biHeight < 0 ? y : out->height - 1 - y;
    std::memcpy(&out->index[size_t(y) * out->width], rows + stride * stored, out->width);
  }
  return true;
}

inline std::vector<uint8_t> read_whole_file(const std::string& path) {
  std::vector<uint8_t> data;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return data;
}

// Runs GENERATOR with OUTPUT_DIR (created if missing) as its one argument;
// true when it ran and exited with 0.
inline bool run_generator(const std::string& generator, const std::string& output_dir) {
  CreateDirectoryA(output_dir.c_str(), nullptr);
  std::string command = "\"" + generator + "\" \"" + output_dir + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code == 0;
}

}  // namespace assets
