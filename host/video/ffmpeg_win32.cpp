// The video's Windows edge: running ffmpeg and the paths it is given.
//
// Under Wine, CreateProcess starts a Linux program by its path but returns
// no process handle to wait on, and a Windows pipe does not reach it. So the
// program started is /bin/sh with a fixed line that runs ffmpeg with the
// arguments after it, its output into a file, then writes ffmpeg's exit
// status into a status file, with nothing but the shell's own commands; the
// host waits until that file holds a number, watching that the shell still
// lives. The
// arguments, the user's file name among them, are positional parameters of
// the line ("$@"), never part of its text.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "video.h"

namespace panelhost::video {

namespace {

using UnixName = char*(CDECL*)(const wchar_t*);
using DosName = wchar_t*(CDECL*)(const char*);

std::wstring wide(const std::string& text, UINT code_page) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

UnixName unix_name_function() {
  return reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}
DosName dos_name_function() {
  return reinterpret_cast<DosName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
}

std::string full_path(const std::string& path) {
  char buffer[MAX_PATH * 4];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : path;
}

// The Linux name of an existing Windows path (UTF-8), or empty.
std::string unix_name(const std::string& windows_path) {
  UnixName convert = unix_name_function();
  if (!convert) return std::string();
  char* name = convert(wide(full_path(windows_path), CP_ACP).c_str());
  if (!name) return std::string();
  std::string out = name;
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// The Windows name of a Linux path, or empty.
std::wstring dos_name(const std::string& linux_path) {
  DosName convert = dos_name_function();
  if (!convert) return std::wstring();
  wchar_t* name = convert(linux_path.c_str());
  if (!name) return std::wstring();
  std::wstring out = name;
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The last few lines of what ffmpeg wrote, on one line.
std::string tail_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string line; std::getline(split, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  std::string out;
  for (size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
    out += (out.empty() ? "" : " / ") + lines[i];
  return out.size() > 600 ? out.substr(out.size() - 600) : out;
}

constexpr const char* kNoFfmpeg =
    "ffmpeg is not installed or not on the PATH (Debian's ffmpeg package; tools/setup.sh installs it)";

// The fixed line the shell runs: $1 the status file, $2 the output file,
// then the program and its arguments.
constexpr const char* kShellLine =
    "status=$1; out=$2; shift 2; echo $$ >\"$status.pid\"; "
    "\"$@\" >\"$out\" 2>&1 </dev/null; echo $? >\"$status\"";

ProgramResult run_under_wine(const std::vector<std::string>& arguments, const std::string& work_folder,
                             const std::string& output_file) {
  ProgramResult result;
  const std::string status_file = work_folder + "/ffmpeg.status";
  const std::string work_unix = unix_name(work_folder);
  const std::string output_unix = path_for_ffmpeg(output_file);
  const std::wstring shell = dos_name("/bin/sh");
  if (work_unix.empty() || shell.empty() || !exists(shell)) {
    result.error = "cannot reach /bin/sh from Wine to run ffmpeg";
    return result;
  }
  std::vector<std::string> argv = {"sh", "-c", kShellLine, "gauge-host-ffmpeg",
                                   work_unix + "/ffmpeg.status", output_unix, "ffmpeg"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Wine hands a Linux program its arguments as UTF-8.
  std::wstring line = wide(windows_command_line(argv), CP_UTF8);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(shell.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    result.error = "cannot start /bin/sh to run ffmpeg (error " + std::to_string(GetLastError()) + ")";
    return result;
  }
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);

  const std::wstring status_w = wide(status_file, CP_ACP);
  const std::wstring pid_w = wide(status_file + ".pid", CP_ACP);
  std::wstring alive;  // /proc/PID of the shell, once it said its pid
  int status = -1;
  auto read_status = [&] {
    std::ifstream in(status_file);
    return static_cast<bool>(in >> status);
  };
  for (int waited_ms = 0;; waited_ms += 20) {
    if (exists(status_w) && read_status()) break;
    if (alive.empty() && exists(pid_w)) {
      std::ifstream pid_in(status_file + ".pid");
      long pid = 0;
      if (pid_in >> pid && pid > 0) alive = dos_name("/proc/" + std::to_string(pid));
    }
    if (!alive.empty() && !exists(alive) && !read_status()) {
      result.error = "the shell running ffmpeg ended without its exit status";
      return result;
    }
    if (alive.empty() && waited_ms > 20000) {
      result.error = "/bin/sh did not start ffmpeg within 20 s";
      return result;
    }
    Sleep(20);
  }
  result.output = tail_of(output_file);
  if (status == 127) {  // the shell found no such program
    result.error = kNoFfmpeg;
    return result;
  }
  result.started = true;
  result.status = status;
  return result;
}

ProgramResult run_on_windows(const std::vector<std::string>& arguments, const std::string& output_file) {
  ProgramResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(output_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    result.error = output_file + ": cannot write ffmpeg's output";
    return result;
  }
  std::vector<std::string> argv = {"ffmpeg.exe"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::wstring line = wide(windows_command_line(argv), CP_ACP);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process{};
  const BOOL made = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                   nullptr, nullptr, &startup, &process);
  const DWORD fault = GetLastError();
  CloseHandle(out);
  if (!made) {
    result.error = fault == ERROR_FILE_NOT_FOUND || fault == ERROR_PATH_NOT_FOUND
                       ? std::string(kNoFfmpeg)
                       : "cannot start ffmpeg.exe (error " + std::to_string(fault) + ")";
    return result;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  result.started = true;
  result.status = static_cast<int>(code);
  result.output = tail_of(output_file);
  return result;
}

}  // namespace

bool under_wine() {
  return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr &&
         unix_name_function() != nullptr && dos_name_function() != nullptr;
}

unsigned process_id() { return static_cast<unsigned>(GetCurrentProcessId()); }

std::string path_for_ffmpeg(const std::string& path) {
  const std::string full = full_path(path);
  if (!under_wine()) return full;
  // The folder exists; the file itself may not yet. Its name goes from the
  // program's code page to the UTF-8 that Linux names are in.
  const size_t slash = full.find_last_of("/\\");
  if (slash == std::string::npos) return full;
  const std::string folder = unix_name(full.substr(0, slash + 1));
  if (folder.empty()) return full;
  return folder + (folder.back() == '/' ? "" : "/") +
         utf8(wide(full.substr(slash + 1), CP_ACP));
}

ProgramResult run_ffmpeg(const std::vector<std::string>& arguments, const std::string& work_folder,
                         const std::string& output_file) {
  return under_wine() ? run_under_wine(arguments, work_folder, output_file)
                      : run_on_windows(arguments, output_file);
}

}  // namespace panelhost::video
