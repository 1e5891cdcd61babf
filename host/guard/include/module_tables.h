// A loaded module's own tables read without trusting them: its image range,
// its exports, its imports (and their slots pointed elsewhere) and which of
// its memory the host may write. Every offset is checked against the image
// before it is followed, and the export table is read to at most
// kMostExports entries, so a module whose tables lie is
// refused rather than walked by the system's own lookup (whose fault, under
// Wine, would start a debugger with the loader's lock held).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace panelhost::guard {

constexpr uint32_t kMostExports = 4096;

// The address range the loader mapped the image to.
void module_range(void* module, const void** begin, const void** end);
// An export's address inside the image, or null (absent, forwarded, outside
// the image, or a table that lies).
void* find_export(void* module, const char* name);
// Every export's name ("#N" for one by ordinal only); a table past the
// limits or outside the image is one entry that says so.
std::vector<std::string> export_names(void* module);
// The libraries the module imports from, in the order of its import table.
std::vector<std::string> import_libraries(void* module);
// Points every slot of the module's import table that takes FUNCTION (by
// name, or by ORDINAL where it is not 0) from DLL at REPLACEMENT. The module
// reaches an imported function through its slot at every call, so
// rewriting the slot after loading is enough. Returns what the first such
// slot held, to put back the same way, or null when the module imports no
// such function.
void* redirect_import(void* module, const char* dll, const char* function, void* replacement,
                      uint16_t ordinal = 0);
// The whole range lies in committed memory the host may write.
bool writable(const void* p, size_t bytes);

}  // namespace panelhost::guard
