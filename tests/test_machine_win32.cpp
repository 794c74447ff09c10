#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/test_machine.h"

namespace quorin::testing {
namespace {

std::string FixtureWindowsPath(const std::string& name) {
  std::string path = "Z:" QUORIN_SOURCE_DIR "/tests/fixtures/" + name + ".reg";
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

void DeleteTree(HKEY root, const char* path) { RegDeleteTreeA(root, path); }

}  // namespace

bool OnHostBackend() { return false; }

bool UnderWineAsRoot() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr) return false;
  // Wine keeps the read-only attribute in the Unix permissions, which root
  // ignores: a read-only file that opens for writing tells.
  static const bool as_root = [] {
    const Text folder = MakeScratchFolder();
    const Text probe = folder + "\\read-only-probe";
    WriteFile(probe, "x");
    SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_READONLY);
    const HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool writable = file != INVALID_HANDLE_VALUE;
    if (writable) CloseHandle(file);
    SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(probe.c_str());
    RemoveDirectoryA(folder.c_str());
    return writable;
  }();
  return as_root;
}

void ResetRegistry() {
  DeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Autodesk");
  DeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Autodesk");
  DeleteTree(HKEY_CURRENT_USER, "SOFTWARE\\Autodesk");
  DeleteTree(HKEY_CURRENT_USER, "SOFTWARE\\QuorinTest");
}

void LoadRegistryFixture(const std::string& name) {
  ResetRegistry();
  std::string command = "regedit.exe /s \"" + FixtureWindowsPath(name) + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "cannot start regedit for %s\n", name.c_str());
    return;
  }
  WaitForSingleObject(process.hProcess, 60000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

Text MakeScratchFolder() {
  static unsigned counter = 0;
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  for (;;) {
    const Text path = Text::Format("%squorin-test-%lu-%u", temp, GetCurrentProcessId(), ++counter);
    if (CreateDirectoryA(path.c_str(), nullptr)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return Text();
  }
}

bool WriteFile(const Text& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

std::string ReadFile(const Text& path, bool* ok) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (ok) *ok = file != nullptr;
  if (!file) return bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

long OpenPlatformHandleCount() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return -1;
  return static_cast<long>(count);
}

}  // namespace quorin::testing
