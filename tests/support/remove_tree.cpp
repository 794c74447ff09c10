#include "tests/support/remove_tree.h"

#include <windows.h>
#include <aclapi.h>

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

void EnablePrivilege(HANDLE token, const wchar_t* name) {
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) {
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  }
}

// Gives the Administrators the entry `path` (never a link: its target would
// be changed) with full control, for a list that keeps even them out, as
// the Windows-only tests make. An elevated administrator holds the
// privileges to take an object whatever its list says.
void TakeOver(const std::wstring& path) {
  static const bool enabled = [] {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    EnablePrivilege(token, L"SeTakeOwnershipPrivilege");
    EnablePrivilege(token, L"SeRestorePrivilege");
    CloseHandle(token);
    return true;
  }();
  (void)enabled;
  SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &administrators)) {
    return;
  }
  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = GENERIC_ALL;
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
  access.Trustee.ptstrName = static_cast<LPWSTR>(administrators);
  PACL list = nullptr;
  if (SetEntriesInAclW(1, &access, nullptr, &list) == ERROR_SUCCESS) {
    std::wstring name = path;
    SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, administrators, nullptr,
                          nullptr, nullptr);
    SetNamedSecurityInfoW(&name[0], SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          list, nullptr);
    LocalFree(list);
  }
  FreeSid(administrators);
}

// Removes the entry `path` whose attributes are `attributes`, and all below
// it, read-only files too. A link or junction is removed itself, never
// followed. On Windows an entry that stays is taken over once and removed
// again.
void RemoveEntry(const std::wstring& path, DWORD attributes, bool taken_over = false) {
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
  } else if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") RemoveEntry(path + L"\\" + name, data.dwFileAttributes);
      } while (FindNextFileW(search, &data));
      FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
  } else {
    RemoveDirectoryW(path.c_str());
  }
  // Wine keeps no lists: nothing to take over there.
  if (taken_over || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !Listed(path) || wine::IsRunning()) return;
  TakeOver(path);
  const DWORD now = GetFileAttributesW(path.c_str());
  if (now != INVALID_FILE_ATTRIBUTES) RemoveEntry(path, now, true);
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
