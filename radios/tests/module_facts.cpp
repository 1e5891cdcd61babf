#include "module_facts.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace module_facts {

namespace {

const IMAGE_NT_HEADERS* nt_headers(HMODULE module) {
  auto* base = reinterpret_cast<const uint8_t*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

const IMAGE_DATA_DIRECTORY& directory(HMODULE module, int entry) {
  return nt_headers(module)->OptionalHeader.DataDirectory[entry];
}

template <typename T>
const T* at_rva(HMODULE module, uint32_t rva) {
  return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(module) + rva);
}

}  // namespace

std::vector<std::string> imported_dlls(HMODULE module) {
  std::vector<std::string> names;
  const auto& dir = directory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
  if (!dir.VirtualAddress) return names;
  for (auto* d = at_rva<IMAGE_IMPORT_DESCRIPTOR>(module, dir.VirtualAddress); d->Name; ++d) {
    std::string name = at_rva<char>(module, d->Name);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> exported_names(HMODULE module) {
  std::vector<std::string> names;
  const auto& dir = directory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
  if (!dir.VirtualAddress) return names;
  auto* exports = at_rva<IMAGE_EXPORT_DIRECTORY>(module, dir.VirtualAddress);
  auto* name_rvas = at_rva<DWORD>(module, exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    names.push_back(at_rva<char>(module, name_rvas[i]));
  std::sort(names.begin(), names.end());
  return names;
}

Picture bitmap(HMODULE module, int id) {
  Picture picture;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  if (!found) return picture;
  auto* info = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, found)));
  picture.width = info->biWidth;
  picture.height = std::abs(info->biHeight);
  picture.bits_per_pixel = info->biBitCount;
  if (info->biBitCount != 8) return picture;
  picture.palette_size = info->biClrUsed ? int(info->biClrUsed) : 256;
  auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) +
                                                   info->biSize);
  auto* rows = reinterpret_cast<const uint8_t*>(palette + picture.palette_size);
  const int stride = (picture.width + 3) & ~3;
  picture.pixels.resize(size_t(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const int row = info->biHeight > 0 ? picture.height - 1 - y : y;  // bottom-up
    for (int x = 0; x < picture.width; ++x) {
      const RGBQUAD& c = palette[rows[row * stride + x]];
      picture.pixels[size_t(y) * picture.width + x] =
          (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) | c.rgbBlue;
    }
  }
  return picture;
}

Version version(HMODULE module) {
  Version v;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16) /* RT_VERSION */);
  if (!found) return v;
  // VerQueryValue wants a writable copy of the block.
  const DWORD size = SizeofResource(module, found);
  std::vector<uint8_t> block(size);
  std::memcpy(block.data(), LockResource(LoadResource(module, found)), size);
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueA(block.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    v.file[0] = HIWORD(fixed->dwFileVersionMS);
    v.file[1] = LOWORD(fixed->dwFileVersionMS);
    v.file[2] = HIWORD(fixed->dwFileVersionLS);
    v.file[3] = LOWORD(fixed->dwFileVersionLS);
    v.product[0] = HIWORD(fixed->dwProductVersionMS);
    v.product[1] = LOWORD(fixed->dwProductVersionMS);
    v.product[2] = HIWORD(fixed->dwProductVersionLS);
    v.product[3] = LOWORD(fixed->dwProductVersionLS);
  }
  auto string = [&](const char* key) -> std::string {
    std::string path = std::string("\\StringFileInfo\\040904E4\\") + key;
    if (!VerQueryValueA(block.data(), path.c_str(), &value, &length) || !length) return "";
    return std::string(static_cast<const char*>(value));
  };
  v.file_description = string("FileDescription");
  v.file_version = string("FileVersion");
  v.product_version = string("ProductVersion");
  return v;
}

}  // namespace module_facts
