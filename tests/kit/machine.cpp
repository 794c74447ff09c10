#include "tests/kit/machine.h"

#include "tests/e2e/made_outside_temp.h"
#include "tests/support/remove_tree.h"
#include "tests/support/test_keys.h"
#include "tests/support/wine_side.h"

namespace quorin::kit {
namespace {

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

std::wstring Widened(const char* text) {
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

bool KeyExists(const Key& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(key.root, key.path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &handle) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

std::wstring KeyText(const Key& key) {
  return (key.root == HKEY_LOCAL_MACHINE ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\") + key.path;
}

// The folders that `pattern` names and that exist.
std::vector<std::wstring> Expanded(const std::wstring& pattern) {
  std::vector<std::wstring> found;
  const std::wstring parent = pattern.substr(0, pattern.rfind(L'\\') + 1);
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") found.push_back(parent + name);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return found;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

// True when `path` is one of `folders` or lies below one.
bool Within(const std::wstring& path, const std::vector<std::wstring>& folders) {
  for (const std::wstring& folder : folders) {
    if (SameText(path, folder)) return true;
    if (path.size() > folder.size() && path[folder.size()] == L'\\' &&
        SameText(path.substr(0, folder.size()), folder)) {
      return true;
    }
  }
  return false;
}

// A path as the kernel names it ("\??\C:\...") in the form of a Win32 one.
std::wstring Win32Form(std::wstring path) {
  if (path.compare(0, 4, L"\\??\\") == 0) path.erase(0, 4);
  return path;
}

// Takes out of PendingFileRenameOperations every pair (source, target)
// whose source lies in `folders`; the value goes when no pair is left.
void ForgetRestartDeletions(const std::vector<std::wstring>& folders) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, kPendingRenames, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_MULTI_SZ) {
    RegCloseKey(key);
    return;
  }
  std::wstring data(size / sizeof(wchar_t) + 2, L'\0');
  if (RegQueryValueExW(key, kPendingRenames, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) !=
      ERROR_SUCCESS) {
    RegCloseKey(key);
    return;
  }
  data.resize(size / sizeof(wchar_t));
  std::wstring kept;
  bool dropped = false;
  size_t at = 0;
  for (;;) {
    const size_t source_end = data.find(L'\0', at);
    if (source_end == std::wstring::npos || source_end == at) break;
    const size_t target_end = data.find(L'\0', source_end + 1);
    if (target_end == std::wstring::npos) break;
    const std::wstring source = data.substr(at, source_end - at);
    if (Within(Win32Form(source), folders)) {
      dropped = true;
    } else {
      kept += data.substr(at, target_end + 1 - at);
    }
    at = target_end + 1;
  }
  if (dropped) {
    if (kept.empty()) {
      RegDeleteValueW(key, kPendingRenames);
    } else {
      kept += L'\0';
      RegSetValueExW(key, kPendingRenames, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                     static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
    }
  }
  RegCloseKey(key);
}

// Removes the drive letters whose DOS device leads into `folders`, as the
// tests map them on Windows (DefineDosDeviceW). Wine keeps its drives in
// the prefix, where the tests remove their own.
void UnmapDrives(const std::vector<std::wstring>& folders) {
  if (wine::IsRunning()) return;
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    const wchar_t drive[] = {letter, L':', L'\0'};
    wchar_t target[MAX_PATH * 2] = {};
    if (QueryDosDeviceW(drive, target, MAX_PATH * 2) == 0) continue;
    if (Within(Win32Form(target), folders)) {
      DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE | DDD_RAW_TARGET_PATH, drive,
                       target);
    }
  }
}

}  // namespace

bool IsElevated() {
  SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &administrators)) {
    return false;
  }
  // A token that UAC filtered holds the group for denying only: not a
  // member here.
  BOOL member = FALSE;
  const bool asked = CheckTokenMembership(nullptr, administrators, &member) != FALSE;
  FreeSid(administrators);
  return asked && member;
}

Leftovers GuardedLeftovers() {
  Leftovers leftovers;
  for (const testing::TestKey& key : testing::kTestKeys) {
    leftovers.keys.push_back({key.local_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, Widened(key.path)});
  }
  for (const wchar_t* folder : e2e::kFoldersMadeOutsideTemp) leftovers.folders.push_back(folder);
  return leftovers;
}

Leftovers ScratchLeftovers() {
  Leftovers leftovers;
  wchar_t temp[MAX_PATH + 1] = {};
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // Never a pattern from an empty %TEMP%: it would name the current folder.
  if (length == 0 || length > MAX_PATH) return leftovers;
  // The long form, as the restart deletions name their files: %TEMP% is
  // often given in short names (C:\Users\RUNNER~1\...).
  wchar_t long_form[MAX_PATH + 1] = {};
  length = GetLongPathNameW(temp, long_form, MAX_PATH + 1);
  std::wstring folder = length > 0 && length <= MAX_PATH ? long_form : temp;
  if (folder.back() != L'\\') folder += L'\\';
  leftovers.folders.push_back(folder + L"quorin-test-*");
  leftovers.folders.push_back(folder + L"quorin-sleeper-ready-*");
  return leftovers;
}

std::vector<std::wstring> Present(const Leftovers& leftovers) {
  std::vector<std::wstring> present;
  for (const Key& key : leftovers.keys) {
    if (KeyExists(key)) present.push_back(KeyText(key));
  }
  for (const std::wstring& pattern : leftovers.folders) {
    for (const std::wstring& folder : Expanded(pattern)) present.push_back(folder);
  }
  return present;
}

std::vector<std::wstring> Remove(const Leftovers& leftovers) {
  // A folder named without a pattern is removed whether it shows or not:
  // under Wine a link whose target went first does not.
  std::vector<std::wstring> folders;
  for (const std::wstring& pattern : leftovers.folders) {
    if (pattern.find(L'*') == std::wstring::npos) {
      folders.push_back(pattern);
      continue;
    }
    for (const std::wstring& folder : Expanded(pattern)) folders.push_back(folder);
  }
  UnmapDrives(folders);
  for (const std::wstring& folder : folders) testing::RemoveTree(folder);
  if (!folders.empty()) ForgetRestartDeletions(folders);
  for (const Key& key : leftovers.keys) RegDeleteTreeW(key.root, key.path.c_str());
  return Present(leftovers);
}

std::vector<std::wstring> TopOfDriveC() {
  std::vector<std::wstring> names = Expanded(L"C:\\*");
  for (std::wstring& name : names) name.erase(0, 3);
  return names;
}

}  // namespace quorin::kit
