// The tests' path-based calls on Windows (and Wine): the wide calls, texts
// converted with code page 936.
#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/win32/cp936.h"
#include "platform/win32/win32_security.h"
#include "tests/support/test_files.h"

namespace quorin::testing {
namespace {

// The path-based calls of the tests, on the wide calls of Windows (Wine).
platform::DirEntry ToEntry(const WIN32_FIND_DATAW& data) {
  platform::DirEntry entry;
  entry.exact_name = platform::cp936::FromWide(
      data.cFileName, wcsnlen(data.cFileName, sizeof data.cFileName / sizeof(wchar_t)), &entry.name);
  entry.attributes = data.dwFileAttributes;
  // FindFirstFile hands the reparse tag over in dwReserved0.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) entry.reparse_tag = data.dwReserved0;
  return entry;
}

class Win32TestFiles final : public TestFiles {
 public:
  SearchHandle FindFirst(const Text& pattern, platform::DirEntry* entry) override {
    std::wstring wide;
    if (!platform::cp936::ToWide(pattern, &wide)) return kNoSearch;
    WIN32_FIND_DATAW data = {};
    const HANDLE search = FindFirstFileW(wide.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return kNoSearch;
    *entry = ToEntry(data);
    return reinterpret_cast<SearchHandle>(search);
  }

  bool FindNext(SearchHandle search, platform::DirEntry* entry) override {
    WIN32_FIND_DATAW data = {};
    if (!FindNextFileW(reinterpret_cast<HANDLE>(search), &data)) return false;
    *entry = ToEntry(data);
    return true;
  }

  void FindEnd(SearchHandle search) override { FindClose(reinterpret_cast<HANDLE>(search)); }

  bool CopyFileTo(const Text& source, const Text& target, bool fail_if_exists) override {
    std::wstring from, to;
    return platform::cp936::ToWide(source, &from) && platform::cp936::ToWide(target, &to) &&
           CopyFileW(from.c_str(), to.c_str(), fail_if_exists ? TRUE : FALSE) != FALSE;
  }

  std::uint32_t GetAttributes(const Text& path) override {
    std::wstring wide;
    if (!platform::cp936::ToWide(path, &wide)) return platform::kInvalidAttributes;
    return GetFileAttributesW(wide.c_str());
  }

  bool SetAttributes(const Text& path, std::uint32_t attributes) override {
    std::wstring wide;
    return platform::cp936::ToWide(path, &wide) && SetFileAttributesW(wide.c_str(), attributes) != FALSE;
  }

  bool RemoveFile(const Text& path) override {
    std::wstring wide;
    return platform::cp936::ToWide(path, &wide) && DeleteFileW(wide.c_str()) != FALSE;
  }

  bool MakeDirectory(const Text& path) override {
    std::wstring wide;
    return platform::cp936::ToWide(path, &wide) && CreateDirectoryW(wide.c_str(), nullptr) != FALSE;
  }

  bool GetSecurity(const Text& path, platform::FileSecurity* security) override {
    return platform::Win32GetSecurity(path, security);
  }

  platform::SecurityResult SetSecurity(const Text& path, const platform::FileSecurity& security) override {
    return platform::Win32SetSecurity(path, security);
  }
};

}  // namespace

TestFiles& SystemTestFiles() {
  static Win32TestFiles files;
  return files;
}

}  // namespace quorin::testing
