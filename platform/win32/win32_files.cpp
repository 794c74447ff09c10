// The file-system and process-list backend of the Windows program: the wide
// calls, with every path and name converted at this seam from and to code
// page 936 (never the system's ANSI code page). A path that is no code page
// 936 text names nothing here: the call fails as for a missing file.
#include <windows.h>
#include <tlhelp32.h>
#include <io.h>

#include <cwchar>

#include "platform/files.h"
#include "platform/win32/cp936.h"
#include "platform/win32/module_path.h"
#include "platform/win32/win32_security.h"

namespace quorin::platform {
namespace {

DirEntry ToEntry(const WIN32_FIND_DATAW& data) {
  DirEntry entry;
  entry.exact_name = cp936::FromWide(
      data.cFileName, wcsnlen(data.cFileName, sizeof data.cFileName / sizeof(wchar_t)),
      &entry.name);
  entry.attributes = data.dwFileAttributes;
  return entry;
}

// A process's executable name; one the code page lacks comes in its shown
// form, which holds "acad.exe" exactly when the name does.
Text ExeName(const PROCESSENTRY32W& entry) {
  Text name;
  cp936::FromWide(entry.szExeFile,
                  wcsnlen(entry.szExeFile, sizeof entry.szExeFile / sizeof(wchar_t)), &name);
  return name;
}

class Win32FileSystem final : public FileSystem {
 public:
  SearchHandle FindFirst(const Text& pattern, DirEntry* entry) override {
    std::wstring wide;
    if (!cp936::ToWide(pattern, &wide)) return kNoSearch;
    WIN32_FIND_DATAW data = {};
    const HANDLE search = FindFirstFileW(wide.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return kNoSearch;
    *entry = ToEntry(data);
    return reinterpret_cast<SearchHandle>(search);
  }

  bool FindNext(SearchHandle search, DirEntry* entry) override {
    WIN32_FIND_DATAW data = {};
    if (!FindNextFileW(reinterpret_cast<HANDLE>(search), &data)) return false;
    *entry = ToEntry(data);
    return true;
  }

  void FindEnd(SearchHandle search) override { FindClose(reinterpret_cast<HANDLE>(search)); }

  bool CopyFileTo(const Text& source, const Text& target, bool fail_if_exists) override {
    std::wstring from, to;
    return cp936::ToWide(source, &from) && cp936::ToWide(target, &to) &&
           CopyFileW(from.c_str(), to.c_str(), fail_if_exists ? TRUE : FALSE) != FALSE;
  }

  std::uint32_t GetAttributes(const Text& path) override {
    std::wstring wide;
    if (!cp936::ToWide(path, &wide)) return kInvalidAttributes;
    return GetFileAttributesW(wide.c_str());
  }

  bool SetAttributes(const Text& path, std::uint32_t attributes) override {
    std::wstring wide;
    return cp936::ToWide(path, &wide) && SetFileAttributesW(wide.c_str(), attributes) != FALSE;
  }

  bool RemoveFile(const Text& path) override {
    std::wstring wide;
    return cp936::ToWide(path, &wide) && DeleteFileW(wide.c_str()) != FALSE;
  }

  bool MakeDirectory(const Text& path) override {
    std::wstring wide;
    return cp936::ToWide(path, &wide) && CreateDirectoryW(wide.c_str(), nullptr) != FALSE;
  }

  bool Exists(const Text& path) override {
    std::wstring wide;
    return cp936::ToWide(path, &wide) && _waccess(wide.c_str(), 0) == 0;
  }

  Text CurrentDirectory() override {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    Text path;
    if (length == 0 || length >= MAX_PATH || !cp936::FromWide(buffer, length, &path)) return Text();
    // The 260 characters of the ANSI call are bytes of code page 936.
    return path.size() < MAX_PATH ? path : Text();
  }

  Text ModuleFileName() override {
    Text path;
    return cp936::FromWide(ModulePath(), &path) ? path : Text();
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
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(reinterpret_cast<HANDLE>(snapshot), &entry)) return false;
    *exe_name = ExeName(entry);
    return true;
  }

  bool NextProcess(SnapshotHandle snapshot, Text* exe_name) override {
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    if (!Process32NextW(reinterpret_cast<HANDLE>(snapshot), &entry)) return false;
    *exe_name = ExeName(entry);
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
