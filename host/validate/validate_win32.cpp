// The validator's and the benchmark's one file that talks to Windows: the
// resource counters, the module's PE tables, the crash line and the child
// processes.
#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "validate.h"

namespace panelhost::validate {

extern RunPosition g_position;

ModuleImage module_image(void* module) {
  auto* base = static_cast<const uint8_t*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return {base, base + nt->OptionalHeader.SizeOfImage};
}

}  // namespace panelhost::validate

namespace panelhost::validate::platform {

// ------------------------------------------------------------- counters

namespace {

// Busy bytes over every heap of the process. HeapWalk works under Wine and
// sees LocalAlloc (the process heap) and the C runtime's malloc heap alike.
int64_t heap_busy_bytes() {
  HANDLE heaps[256];
  DWORD count = GetProcessHeaps(256, heaps);
  if (count == 0 || count > 256) return -1;
  int64_t total = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return total;
}

// GetProcessHandleCount answers 0 under Wine, and the system-wide handle
// list makes the Wine server walk every process's table while others start
// and exit around it (a shared server crashed under a parallel test run).
// So each possible handle value of this process is asked about instead:
// GetHandleInformation succeeds exactly on the open ones, and Wine hands out
// the lowest free value first, so the open handles lie low.
constexpr uintptr_t kHighestHandleProbed = 0x4000;

int64_t kernel_handles() {
  int64_t open = 0;
  for (uintptr_t value = 4; value <= kHighestHandleProbed; value += 4) {
    DWORD flags;
    open += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0;
  }
  return open;
}

// GetGuiResources is a stub under Wine. Wine keeps every GDI object in the
// shared handle table that the process environment block points to (offset
// 0x94 on 32 bits), 24 bytes an entry, its type byte non-zero while alive.
struct GdiHandleEntry {
  uint64_t object;
  uint32_t owner;
  uint16_t generation;
  uint8_t type, extra_type;
  uint64_t user;
};
static_assert(sizeof(GdiHandleEntry) == 24);

int64_t gdi_objects() {
  DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted) return counted;
  auto* peb = reinterpret_cast<const uint8_t*>(NtCurrentTeb()->ProcessEnvironmentBlock);
  const GdiHandleEntry* table;
  std::memcpy(&table, peb + 0x94, sizeof table);
  if (!table) return -1;
  int64_t alive = 0;
  for (int i = 0; i < 0x10000; ++i) alive += table[i].type != 0 && table[i].object != 0;
  return alive;
}

}  // namespace

Counters count_resources() { return {heap_busy_bytes(), kernel_handles(), gdi_objects()}; }

// ------------------------------------------------------------- PE tables

void* find_export(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

// The module reaches an imported function through its import address table
// (its own call stub reads the slot at every call), so rewriting that one
// slot after loading is enough.
void* redirect_import(void* module, const char* dll, const char* function, void* replacement) {
  auto* base = static_cast<uint8_t*>(module);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return nullptr;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) continue;
      void* previous = reinterpret_cast<void*>(slots->u1.Function);
      DWORD old;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
      slots->u1.Function = reinterpret_cast<uintptr_t>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return previous;
    }
  }
  return nullptr;
}

std::vector<std::string> export_names(void* module) {
  std::vector<std::string> out;
  auto* base = static_cast<uint8_t*>(module);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (!dir.VirtualAddress) return out;
  auto* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto* names = reinterpret_cast<DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    out.emplace_back(reinterpret_cast<const char*>(base + names[i]));
  // Exports by ordinal only have no name but are exports all the same.
  for (DWORD i = exports->NumberOfNames; i < exports->NumberOfFunctions; ++i)
    out.push_back("#" + std::to_string(exports->Base + i));
  return out;
}

std::vector<std::string> import_names(const std::string& path) {
  std::vector<std::string> out;
  HMODULE image = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!image) return out;
  auto* base = reinterpret_cast<uint8_t*>(image);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress)
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d)
      out.emplace_back(reinterpret_cast<const char*>(base + d->Name));
  FreeLibrary(image);
  return out;
}

namespace {

BOOL CALLBACK add_resource(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR total) {
  if (HRSRC found = FindResourceA(module, name, type))
    *reinterpret_cast<int64_t*>(total) += SizeofResource(module, found);
  return TRUE;
}

}  // namespace

bool file_sizes(const std::string& path, int64_t* file_bytes, int64_t* resource_bytes) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  *file_bytes = (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  *resource_bytes = 0;
  HMODULE image = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!image) return false;
  EnumResourceNamesA(image, MAKEINTRESOURCEA(2) /* RT_BITMAP */, add_resource,
                     reinterpret_cast<LONG_PTR>(resource_bytes));
  EnumResourceNamesA(image, MAKEINTRESOURCEA(10) /* RT_RCDATA */, add_resource,
                     reinterpret_cast<LONG_PTR>(resource_bytes));
  FreeLibrary(image);
  return true;
}

// ------------------------------------------------------- crashes, children

namespace {

std::function<void(const std::string&)>* g_crash_sink = nullptr;

LONG WINAPI on_crash(EXCEPTION_POINTERS* info) {
  char line[256];
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  HMODULE where = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCSTR>(r->ExceptionAddress), &where);
  char module_name[MAX_PATH] = "?";
  if (where) {
    GetModuleFileNameA(where, module_name, sizeof module_name);
  }
  const char* file = std::strrchr(module_name, '\\');
  char position[96];
  if (g_position.step < 0)
    std::snprintf(position, sizeof position, "%s", g_position.phase);
  else
    std::snprintf(position, sizeof position, "%s, step %d", g_position.phase, g_position.step);
  std::snprintf(line, sizeof line, "crash exception 0x%08lx at %s+0x%lx during %s",
                static_cast<unsigned long>(r->ExceptionCode), file ? file + 1 : module_name,
                static_cast<unsigned long>(static_cast<const uint8_t*>(r->ExceptionAddress) -
                                           reinterpret_cast<const uint8_t*>(where)),
                position);
  if (g_crash_sink) (*g_crash_sink)(line);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void report_crashes(const std::function<void(const std::string&)>& sink) {
  static std::function<void(const std::string&)> kept;
  kept = sink;
  g_crash_sink = &kept;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(on_crash);
}

std::string self_path() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, n);
}

int run_self(const std::vector<std::string>& args,
             const std::function<void(const std::string&)>& sink) {
  std::string command = "\"" + self_path() + "\"";
  for (const std::string& a : args) command += " \"" + a + "\"";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end, write_end;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return -1;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &startup, &process);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return -1;
  }
  std::string pending;
  char buffer[4096];
  DWORD got;
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string text = pending.substr(0, end);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      sink(text);
      pending.erase(0, end + 1);
    }
  }
  if (!pending.empty()) sink(pending);
  CloseHandle(read_end);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(code);
}

double now_seconds() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return double(counter.QuadPart) / double(frequency.QuadPart);
}

std::string conditions() {
  std::string out = "Windows";
  using WineVersion = const char*(CDECL*)();
  if (auto version = reinterpret_cast<WineVersion>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"))))
    out = std::string("Wine ") + version();
  char cpu[128] = "";
  DWORD size = sizeof cpu;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                   "ProcessorNameString", RRF_RT_REG_SZ, nullptr, cpu, &size) == ERROR_SUCCESS)
    out += std::string(", ") + cpu;
  return out;
}

}  // namespace panelhost::validate::platform
