#include "platform/win32/win32_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/scoped_handle.h"
#include "platform/win32/cp936.h"

namespace quorin::platform {
namespace {

// Memory from LocalAlloc (the SID and descriptor calls hand it out).
struct LocalMemoryTraits {
  using Handle = void*;
  static Handle None() { return nullptr; }
  static bool IsValid(Handle memory) { return memory != nullptr; }
  void Close(Handle memory) const { LocalFree(memory); }
};
using LocalMemory = ScopedHandle<LocalMemoryTraits>;

// Opens the file or folder `path` itself, not what a link leads to. Holds
// no handle when the path is no code page 936 text or cannot be opened.
OwnedHandle OpenItself(const Text& path, DWORD access) {
  std::wstring wide;
  if (!cp936::ToWide(path, &wide) || wide.empty()) return OwnedHandle();
  return OwnedHandle(CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The text of `sid` ("S-1-5-32-544"); empty when there is none.
std::string SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (sid == nullptr || !ConvertSidToStringSidW(sid, &text)) return std::string();
  const LocalMemory owned(text);
  std::string narrow;
  for (const wchar_t* c = text; *c; ++c) narrow += static_cast<char>(*c);  // digits, 'S' and '-'
  return narrow;
}

// The SID of a SID text; holds nothing when the text is no SID.
LocalMemory SidOf(const std::string& text) {
  const std::wstring wide(text.begin(), text.end());
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(wide.c_str(), &sid)) return LocalMemory();
  return LocalMemory(sid);
}

// Holds the security privileges for one call (Win32HoldSecurityPrivileges):
// only a count when the caller holds them already.
class PrivilegeHold {
 public:
  PrivilegeHold() { Win32HoldSecurityPrivileges(true); }
  PrivilegeHold(const PrivilegeHold&) = delete;
  PrivilegeHold& operator=(const PrivilegeHold&) = delete;
  ~PrivilegeHold() { Win32HoldSecurityPrivileges(false); }
};

// A TOKEN_PRIVILEGES with room for the two privileges held.
struct TwoPrivileges {
  DWORD count;
  LUID_AND_ATTRIBUTES privileges[2];
};

// What Win32HoldSecurityPrivileges keeps between calls.
struct PrivilegeState {
  int holds = 0;
  bool looked_up = false;
  TwoPrivileges wanted = {};
  // While held: the token adjusted and what its privileges were before.
  OwnedHandle token;
  TwoPrivileges previous = {};
  bool adjusted = false;
};

// The one state of Win32HoldSecurityPrivileges.
PrivilegeState& Privileges() {
  static PrivilegeState state;
  return state;
}

}  // namespace

bool Win32Descriptor::Build(const FileSecurity& security) {
  if (security.grants_unread) return false;  // nothing here writes what it could not read
  const LocalMemory owner = SidOf(security.owner);
  if (!owner) return false;
  owner_.assign(GetLengthSid(owner.get()), 0);
  if (!CopySid(static_cast<DWORD>(owner_.size()), owner_.data(), owner.get())) return false;

  std::vector<LocalMemory> sids;
  DWORD acl_size = sizeof(ACL);
  for (const AccessEntry& entry : security.entries) {
    sids.push_back(SidOf(entry.sid));
    if (!sids.back()) return false;
    acl_size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sids.back().get());
  }
  if (acl_size > 0xFFFC) return false;  // an ACL's size is 16 bits
  acl_.assign((acl_size + 3) & ~3u, 0);
  auto* acl = reinterpret_cast<ACL*>(acl_.data());
  if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION)) return false;
  for (size_t i = 0; i < security.entries.size(); ++i) {
    const AccessEntry& entry = security.entries[i];
    const BOOL added = entry.allow
                           ? AddAccessAllowedAceEx(acl, ACL_REVISION, entry.flags, entry.mask, sids[i].get())
                           : AddAccessDeniedAceEx(acl, ACL_REVISION, entry.flags, entry.mask, sids[i].get());
    if (!added) return false;
  }

  InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&descriptor_, owner_.data(), FALSE);
  SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
  const SECURITY_DESCRIPTOR_CONTROL bits = SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED;
  SetSecurityDescriptorControl(&descriptor_, bits, security.is_protected ? bits : SE_DACL_AUTO_INHERITED);
  return true;
}

bool Win32KeepsPermissions(HANDLE file) {
  DWORD flags = 0;
  if (!GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return true;
  return (flags & FILE_PERSISTENT_ACLS) != 0;
}

bool Win32ReadSecurity(HANDLE file, FileSecurity* security) {
  if (!Win32KeepsPermissions(file)) return false;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const LocalMemory owned(descriptor);
  FileSecurity read;
  read.owner = SidText(owner);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  read.is_protected = (control & SE_DACL_PROTECTED) != 0;
  // No list at all grants everyone everything.
  read.grants_unread = dacl == nullptr;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) {
      read.grants_unread = true;
      continue;
    }
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) {
      // Deny entries of other kinds only take rights away; an allow entry
      // of a kind not read here (callback, object, conditional) may grant
      // anything to anyone.
      const bool denies = header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE ||
                          header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE ||
                          header->AceType == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE;
      if (!denies) read.grants_unread = true;
      continue;
    }
    // Allowed and denied entries share one layout.
    auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    read.entries.push_back(AccessEntry{header->AceType == ACCESS_ALLOWED_ACE_TYPE, header->AceFlags,
                                       entry->Mask, SidText(&entry->SidStart)});
  }
  *security = std::move(read);
  return true;
}

bool Win32WriteSecurity(HANDLE file, const FileSecurity& security) {
  if (!Win32KeepsPermissions(file)) return false;
  Win32Descriptor descriptor;
  if (!descriptor.Build(security)) return false;
  // The kernel's own call: it writes this one object and, unlike
  // SetSecurityInfo, walks nothing below it.
  return SetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                 descriptor.get()) != FALSE;
}

bool Win32GetSecurity(const Text& path, FileSecurity* security) {
  const OwnedHandle file = OpenItself(path, READ_CONTROL);
  return file && Win32ReadSecurity(file.get(), security);
}

SecurityResult Win32SetSecurity(const Text& path, const FileSecurity& security) {
  const PrivilegeHold privileges;
  // Reading its attributes needs the right to (NtQueryInformationFile).
  const OwnedHandle file = OpenItself(path, READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES);
  if (!file) return SecurityResult::kNotApplied;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file.get(), &info)) return SecurityResult::kNotApplied;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return SecurityResult::kLink;
  return Win32WriteSecurity(file.get(), security) ? SecurityResult::kDone : SecurityResult::kNotApplied;
}

std::string Win32RunningUserSid() {
  static std::string cached;
  if (!cached.empty()) return cached;
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return std::string();
  const OwnedHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size < sizeof(TOKEN_USER)) return std::string();
  // TOKEN_USER holds a pointer: keep the buffer aligned for it.
  std::vector<ULONG_PTR> buffer((size + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR));
  if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return std::string();
  cached = SidText(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
  return cached;
}

void Win32HoldSecurityPrivileges(bool hold) {
  PrivilegeState& state = Privileges();
  if (hold) {
    if (state.holds++ > 0) return;
    if (!state.looked_up) {
      state.looked_up = true;
      for (const wchar_t* name : {L"SeRestorePrivilege", L"SeTakeOwnershipPrivilege"}) {
        LUID luid;
        if (LookupPrivilegeValueW(nullptr, name, &luid)) {
          state.wanted.privileges[state.wanted.count++] = LUID_AND_ATTRIBUTES{luid, SE_PRIVILEGE_ENABLED};
        }
      }
    }
    HANDLE token = nullptr;
    if (state.wanted.count == 0 ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
      return;
    }
    state.token.Reset(token);
    state.previous = TwoPrivileges{};
    DWORD size = sizeof state.previous;
    // Succeeds also when the token lacks one of them (ERROR_NOT_ALL_ASSIGNED);
    // `previous` then lists only those it changed.
    state.adjusted =
        AdjustTokenPrivileges(state.token.get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&state.wanted),
                              sizeof state.previous, reinterpret_cast<TOKEN_PRIVILEGES*>(&state.previous),
                              &size) != FALSE;
    return;
  }
  if (state.holds == 0 || --state.holds > 0) return;
  if (state.adjusted && state.previous.count > 0) {
    AdjustTokenPrivileges(state.token.get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&state.previous), 0,
                          nullptr, nullptr);
  }
  state.adjusted = false;
  state.token.Reset(nullptr);
}

}  // namespace quorin::platform
