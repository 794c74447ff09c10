#include "tests/support/remove_tree.h"

#include <windows.h>

#include "platform/win32/cp936.h"
#include "tests/support/wine_side.h"

namespace quorin::testing {
namespace {

// True when the folder of `path` lists it.
bool Listed(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// Removes the entry `path` whose attributes are `attributes`, and all below
// it, read-only files too. A link or junction is removed itself, never
// followed.
void RemoveEntry(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") RemoveEntry(path + L"\\" + name, data.dwFileAttributes);
      } while (FindNextFileW(search, &data));
      FindClose(search);
    }
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace

void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) RemoveEntry(path, attributes);
  // Wine shows the Unix links the tests make there as folders it cannot
  // remove, and neither shows nor lists one whose target went first: the
  // Unix side removes what is left, never following a link.
  if (wine::IsRunning() && (attributes == INVALID_FILE_ATTRIBUTES || Listed(path))) {
    Text narrow;
    const std::string unix_path = platform::cp936::FromWide(path, &narrow) ? wine::UnixPath(narrow) : "";
    if (!unix_path.empty() && unix_path != "/") wine::RunUnixProgram({"/bin/rm", "-rf", "--", unix_path});
  }
}

}  // namespace quorin::testing
