// The host's one file that talks to Windows.
#include <windows.h>

#include "platform.h"

namespace panelhost::platform {

void* load_module(const std::string& path, std::string* fault) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *fault = "no such file";
    return nullptr;
  }
  // A full path, so the loader takes this file and never one found on its
  // search path under the same name.
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  const char* name = (n > 0 && n < sizeof full) ? full : path.c_str();
  UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(name);
  DWORD error = GetLastError();
  SetErrorMode(old_mode);
  if (!module) {
    *fault = error == ERROR_BAD_EXE_FORMAT
                 ? "not a loadable 32-bit module"
                 : "not a loadable 32-bit module (error " + std::to_string(error) + ")";
  }
  return module;
}

void free_module(void* module) {
  if (module) FreeLibrary(static_cast<HMODULE>(module));
}

void* find_export(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void module_range(void* module, const void** begin, const void** end) {
  auto* base = static_cast<const uint8_t*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  *begin = base;
  *end = base + nt->OptionalHeader.SizeOfImage;
}

bool load_bitmap(void* module, int id, Bitmap* out) {
  out->record = BitmapRecord{id, 0, 0};
  out->pixels.clear();
  out->loaded = false;
  HANDLE image = LoadImageA(static_cast<HMODULE>(module), MAKEINTRESOURCEA(id), IMAGE_BITMAP,
                            0, 0, LR_CREATEDIBSECTION);
  if (!image) return false;
  HBITMAP bitmap = static_cast<HBITMAP>(image);
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  const int width = info.bmWidth, height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;

  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof request.bmiHeader;
  request.bmiHeader.biWidth = width;
  request.bmiHeader.biHeight = -height;  // top-down rows
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  HDC dc = CreateCompatibleDC(nullptr);
  int rows = GetDIBits(dc, bitmap, 0, height, pixels.data(), &request, DIB_RGB_COLORS);
  DeleteDC(dc);
  DeleteObject(bitmap);
  if (rows != height) return false;
  for (auto& p : pixels) p &= 0x00FFFFFF;
  out->record.width = width;
  out->record.height = height;
  out->pixels = std::move(pixels);
  out->loaded = true;
  return true;
}

}  // namespace panelhost::platform
