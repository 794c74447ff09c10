#include "platform/win32/win32_security.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/cp936.h"

namespace quorin::platform {
namespace {

// The wide form of a code page 936 path; empty when it is no valid text in
// that code page, which then names nothing.
std::wstring Wide(const Text& text) {
  std::wstring wide;
  cp936::ToWide(text, &wide);
  return wide;
}

// Owns one kernel handle. Move-only.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&&) = delete;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() {
    if (handle_) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

// Memory from LocalAlloc (the SID and descriptor calls hand it out).
struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

// Enables the restore and take-ownership privileges of the process token
// while it lives, and puts back what was there before. An elevated
// administrator holds both, disabled; without them the calls below fall
// back on the access the object's list grants.
class PrivilegeScope {
 public:
  PrivilegeScope() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
    token_ = std::make_unique<OwnedHandle>(token);
    struct {
      DWORD count;
      LUID_AND_ATTRIBUTES privileges[2];
    } wanted = {};
    const wchar_t* names[] = {L"SeRestorePrivilege", L"SeTakeOwnershipPrivilege"};
    for (const wchar_t* name : names) {
      LUID luid;
      if (LookupPrivilegeValueW(nullptr, name, &luid)) {
        wanted.privileges[wanted.count++] = LUID_AND_ATTRIBUTES{luid, SE_PRIVILEGE_ENABLED};
      }
    }
    DWORD size = sizeof previous_;
    adjusted_ = wanted.count > 0 &&
                AdjustTokenPrivileges(token_->get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&wanted),
                                      sizeof previous_, reinterpret_cast<TOKEN_PRIVILEGES*>(&previous_), &size);
  }
  PrivilegeScope(const PrivilegeScope&) = delete;
  PrivilegeScope& operator=(const PrivilegeScope&) = delete;
  ~PrivilegeScope() {
    if (adjusted_ && previous_.count > 0) {
      AdjustTokenPrivileges(token_->get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(&previous_), 0,
                            nullptr, nullptr);
    }
  }

 private:
  std::unique_ptr<OwnedHandle> token_;
  struct {
    DWORD count;
    LUID_AND_ATTRIBUTES privileges[2];
  } previous_ = {};
  bool adjusted_ = false;
};

// Opens the file or folder `path` itself, not what a link leads to.
OwnedHandle OpenItself(const Text& path, DWORD access) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return OwnedHandle(nullptr);
  return OwnedHandle(CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// False on a volume known to keep no permissions (FAT, most shares).
bool VolumeKeepsPermissions(HANDLE file) {
  DWORD flags = 0;
  if (!GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return true;
  return (flags & FILE_PERSISTENT_ACLS) != 0;
}

std::string SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (sid == nullptr || !ConvertSidToStringSidW(sid, &text)) return std::string();
  const LocalMemory owned(text);
  std::string narrow;
  for (const wchar_t* c = text; *c; ++c) narrow += static_cast<char>(*c);  // digits, 'S' and '-'
  return narrow;
}

LocalMemory SidOf(const std::string& text) {
  const std::wstring wide(text.begin(), text.end());
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(wide.c_str(), &sid)) return LocalMemory();
  return LocalMemory(sid);
}

}  // namespace

bool Win32GetSecurity(const Text& path, FileSecurity* security) {
  const OwnedHandle file = OpenItself(path, READ_CONTROL);
  if (!file || !VolumeKeepsPermissions(file.get())) return false;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const LocalMemory owned(descriptor);
  FileSecurity read;
  read.owner = SidText(owner);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  read.isProtected = (control & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) continue;
    // Allowed and denied entries share one layout.
    auto* entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    read.entries.push_back(AccessEntry{header->AceType == ACCESS_ALLOWED_ACE_TYPE, header->AceFlags,
                                       entry->Mask, SidText(&entry->SidStart)});
  }
  *security = std::move(read);
  return true;
}

SecurityResult Win32SetSecurity(const Text& path, const FileSecurity& security) {
  const PrivilegeScope privileges;
  const OwnedHandle file = OpenItself(path, READ_CONTROL | WRITE_DAC | WRITE_OWNER);
  if (!file) return SecurityResult::kNotApplied;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file.get(), &info)) return SecurityResult::kNotApplied;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return SecurityResult::kLink;
  if (!VolumeKeepsPermissions(file.get())) return SecurityResult::kNotApplied;

  const LocalMemory owner = SidOf(security.owner);
  if (!owner) return SecurityResult::kNotApplied;
  std::vector<LocalMemory> sids;
  DWORD acl_size = sizeof(ACL);
  for (const AccessEntry& entry : security.entries) {
    sids.push_back(SidOf(entry.sid));
    if (!sids.back()) return SecurityResult::kNotApplied;
    acl_size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sids.back().get());
  }
  std::vector<unsigned char> acl_bytes((acl_size + 3) & ~3u);
  auto* acl = reinterpret_cast<ACL*>(acl_bytes.data());
  if (!InitializeAcl(acl, static_cast<DWORD>(acl_bytes.size()), ACL_REVISION)) return SecurityResult::kNotApplied;
  for (size_t i = 0; i < security.entries.size(); ++i) {
    const AccessEntry& entry = security.entries[i];
    const BOOL added =
        entry.allow ? AddAccessAllowedAceEx(acl, ACL_REVISION, entry.flags, entry.mask, sids[i].get())
                    : AddAccessDeniedAceEx(acl, ACL_REVISION, entry.flags, entry.mask, sids[i].get());
    if (!added) return SecurityResult::kNotApplied;
  }

  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&descriptor, owner.get(), FALSE);
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  const SECURITY_DESCRIPTOR_CONTROL bits = SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED;
  SetSecurityDescriptorControl(&descriptor, bits,
                               security.isProtected ? bits : SE_DACL_AUTO_INHERITED);
  // The kernel's own call: it writes this one object and, unlike
  // SetSecurityInfo, walks nothing below it.
  if (!SetKernelObjectSecurity(file.get(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                               &descriptor)) {
    return SecurityResult::kNotApplied;
  }
  return SecurityResult::kDone;
}

}  // namespace quorin::platform
