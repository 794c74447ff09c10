#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/test_machine.h"
#include "tests/wine_side.h"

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

// The sleeper program built beside the tests; empty in a test program built
// without it.
Text SleeperPath() {
#ifdef QUORIN_SLEEPER_PATH
  std::string path = "Z:" QUORIN_SLEEPER_PATH;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return Text(path);
#else
  return Text();
#endif
}

std::string WineDosDevice(char letter) {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr || *prefix == '\0') return std::string();
  return std::string(prefix) + "/dosdevices/" + static_cast<char>(letter - 'A' + 'a') + ":";
}

// Starts `command_line` and waits until the file `ready` appears; the
// process handle, or null when it does not start or never gets ready.
HANDLE StartAndWait(const Text& program, std::string command_line, const Text& ready) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), &command_line[0], nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  for (int waited = 0; GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 10) {
    if (waited > 30000 || WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
      CloseHandle(process.hProcess);
      return nullptr;
    }
  }
  return process.hProcess;
}

}  // namespace

bool OnHostBackend() { return false; }

bool UnderWine() { return wine::IsRunning(); }

bool UnderWineAsRoot() {
  if (!wine::IsRunning()) return false;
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

bool MakeLink(const Text& link, const Text& target) {
  if (!wine::IsRunning()) return false;
  // Wine names a path that does not exist yet too (in UTF-8 on the Unix side).
  const std::string unix_link = wine::UnixPath(link);
  const std::string unix_target = wine::UnixPath(target);
  if (unix_link.empty() || unix_target.empty()) return false;
  return wine::RunUnixProgram({"/bin/ln", "-s", unix_target, unix_link});
}

Text MapScratchDrive(const Text& folder) {
  const DWORD used = GetLogicalDrives();
  char letter = 'R';
  while (letter <= 'Y' && (used & (1u << (letter - 'A'))) != 0) ++letter;
  if (letter > 'Y') return Text();
  const Text drive = Text::Format("%c:", letter);
  if (UnderWine()) {
    // Wine finds its drives in the prefix's dosdevices folder, not among
    // the DOS devices that DefineDosDevice makes.
    const std::string target = wine::UnixPath(folder);
    const std::string link = WineDosDevice(letter);
    if (target.empty() || link.empty() || !wine::RunUnixProgram({"/bin/ln", "-s", target, link})) {
      return Text();
    }
    return drive;
  }
  return DefineDosDeviceA(0, drive.c_str(), folder.c_str()) ? drive : Text();
}

void UnmapScratchDrive(const Text& drive) {
  if (drive.empty()) return;
  if (UnderWine()) {
    wine::RunUnixProgram({"/bin/rm", "-f", WineDosDevice(drive.bytes()[0])});
  } else {
    DefineDosDeviceA(DDD_REMOVE_DEFINITION, drive.c_str(), nullptr);
  }
}

OtherProcess OtherProcess::Named(const Text& exe_name) {
  const Text folder = MakeScratchFolder();
  const Text exe = folder + "\\" + exe_name;
  const Text ready = folder + "\\ready";
  if (SleeperPath().empty() || !CopyFileA(SleeperPath().c_str(), exe.c_str(), FALSE)) {
    return OtherProcess();
  }
  OtherProcess process;
  process.id_ = reinterpret_cast<std::uintptr_t>(
      StartAndWait(exe, "\"" + exe.bytes() + "\" --ready \"" + ready.bytes() + "\" 60", ready));
  return process;
}

OtherProcess OtherProcess::HoldingOpen(const Text& path) {
  const Text ready = MakeScratchFolder() + "\\ready";
  const Text sleeper = SleeperPath();
  if (sleeper.empty()) return OtherProcess();
  OtherProcess process;
  process.id_ = reinterpret_cast<std::uintptr_t>(
      StartAndWait(sleeper, "\"" + sleeper.bytes() + "\" --hold \"" + path.bytes() +
                                "\" --ready \"" + ready.bytes() + "\" 60",
                   ready));
  if (process.valid()) process.held_ = path;
  return process;
}

void OtherProcess::Stop() {
  held_ = Text();
  if (id_ == 0) return;
  const HANDLE process = reinterpret_cast<HANDLE>(id_);
  id_ = 0;
  TerminateProcess(process, 1);
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
}

}  // namespace quorin::testing
