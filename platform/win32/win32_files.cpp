// The file-system and process-list backend of the Windows program: the ANSI
// calls, so that every path is a code page 936 text.
#include <windows.h>
#include <tlhelp32.h>
#include <io.h>

#include "platform/files.h"
#include "platform/win32/win32_security.h"

namespace quorin::platform {
namespace {

DirEntry ToEntry(const WIN32_FIND_DATAA& data) {
  return DirEntry{Text::FromBuffer(data.cFileName, sizeof data.cFileName), data.dwFileAttributes};
}

class Win32FileSystem final : public FileSystem {
 public:
  SearchHandle FindFirst(const Text& pattern, DirEntry* entry) override {
    WIN32_FIND_DATAA data = {};
    const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return kNoSearch;
    *entry = ToEntry(data);
    return reinterpret_cast<SearchHandle>(search);
  }

  bool FindNext(SearchHandle search, DirEntry* entry) override {
    WIN32_FIND_DATAA data = {};
    if (!FindNextFileA(reinterpret_cast<HANDLE>(search), &data)) return false;
    *entry = ToEntry(data);
    return true;
  }

  void FindEnd(SearchHandle search) override { FindClose(reinterpret_cast<HANDLE>(search)); }

  bool CopyFileTo(const Text& source, const Text& target, bool fail_if_exists) override {
    return CopyFileA(source.c_str(), target.c_str(), fail_if_exists ? TRUE : FALSE) != FALSE;
  }

  std::uint32_t GetAttributes(const Text& path) override {
    return GetFileAttributesA(path.c_str());
  }

  bool SetAttributes(const Text& path, std::uint32_t attributes) override {
    return SetFileAttributesA(path.c_str(), attributes) != FALSE;
  }

  bool RemoveFile(const Text& path) override { return DeleteFileA(path.c_str()) != FALSE; }

  bool MakeDirectory(const Text& path) override {
    return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
  }

  bool Exists(const Text& path) override { return _access(path.c_str(), 0) == 0; }

  Text CurrentDirectory() override {
    char buffer[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    return length > 0 && length < MAX_PATH ? Text(buffer, length) : Text();
  }

  Text ModuleFileName() override {
    char buffer[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH + 1);
    // A path cut to the buffer is no path to rely on.
    return length > 0 && length <= MAX_PATH ? Text(buffer, length) : Text();
  }

  bool GetSecurity(const Text& path, FileSecurity* security) override {
    return Win32GetSecurity(path, security);
  }

  SecurityResult SetSecurity(const Text& path, const FileSecurity& security) override {
    return Win32SetSecurity(path, security);
  }
};

class Win32ProcessList final : public ProcessList {
 public:
  SnapshotHandle TakeSnapshot() override {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    return snapshot == INVALID_HANDLE_VALUE ? kNoSnapshot
                                            : reinterpret_cast<SnapshotHandle>(snapshot);
  }

  bool FirstProcess(SnapshotHandle snapshot, Text* exe_name) override {
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    if (!Process32First(reinterpret_cast<HANDLE>(snapshot), &entry)) return false;
    *exe_name = Text::FromBuffer(entry.szExeFile, sizeof entry.szExeFile);
    return true;
  }

  bool NextProcess(SnapshotHandle snapshot, Text* exe_name) override {
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    if (!Process32Next(reinterpret_cast<HANDLE>(snapshot), &entry)) return false;
    *exe_name = Text::FromBuffer(entry.szExeFile, sizeof entry.szExeFile);
    return true;
  }

  void CloseSnapshot(SnapshotHandle snapshot) override {
    CloseHandle(reinterpret_cast<HANDLE>(snapshot));
  }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static Win32FileSystem files;
  return files;
}

ProcessList& SystemProcessList() {
  static Win32ProcessList processes;
  return processes;
}

}  // namespace quorin::platform
