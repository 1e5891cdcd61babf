// The few things the host asks of Windows: loading a module, finding its
// exports, reading its bitmaps. Everything else in the host is plain code.
#pragma once

#include <string>

#include "host.h"

namespace panelhost::platform {

// Loads the library; on failure returns null and says why in *fault.
void* load_module(const std::string& path, std::string* fault);
void free_module(void* module);
void* find_export(void* module, const char* name);
// The address range of the loaded image.
void module_range(void* module, const void** begin, const void** end);
// Loads bitmap resource ID of the module into *out as 32-bit pixels.
bool load_bitmap(void* module, int id, Bitmap* out);

}  // namespace panelhost::platform
