#include "tests/support/wine_side.h"

#include <windows.h>

#include "platform/win32/cp936.h"

namespace quorin::wine {

bool IsRunning() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool RunUnixProgram(std::vector<std::string> args) {
  using Spawn = LONG(__cdecl*)(char* const argv[], int wait);
  const auto spawn = reinterpret_cast<Spawn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp")));
  if (spawn == nullptr) return false;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  return spawn(argv.data(), 1) == 0;
}

std::string UnixPath(const Text& path) {
  using ToUnix = char*(__cdecl*)(const WCHAR*);
  const auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (to_unix == nullptr) return std::string();
  std::wstring wide;
  if (!platform::cp936::ToWide(path, &wide)) return std::string();
  char* unix_path = to_unix(wide.c_str());
  if (unix_path == nullptr) return std::string();
  std::string result = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

}  // namespace quorin::wine
