// Owners and access lists of files and folders on Windows, for the Win32
// file system: read and written through an open handle, or by path (wide
// calls, the paths converted from code page 936); the security descriptor
// a new folder is made with; the account the program runs as and the
// privileges that let an administrator change any owner and list.
#ifndef QUORIN_PLATFORM_WIN32_WIN32_SECURITY_H_
#define QUORIN_PLATFORM_WIN32_WIN32_SECURITY_H_

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/file_security.h"
#include "platform/win32/owned_handle.h"
#include "text/text.h"

namespace quorin::platform {

// An absolute security descriptor with the owner and the access list of a
// FileSecurity, for writing them to a file or giving them to a new one.
// Not copyable or movable: the descriptor points into the object itself.
class Win32Descriptor {
 public:
  Win32Descriptor() = default;
  Win32Descriptor(const Win32Descriptor&) = delete;
  Win32Descriptor& operator=(const Win32Descriptor&) = delete;

  // Builds the descriptor of `security`: its owner, its entries as the
  // list, protected when it is. Returns false when a SID is no SID text or
  // the list cannot hold the entries; get() is then of no use.
  bool Build(const FileSecurity& security);
  // The descriptor Build made.
  PSECURITY_DESCRIPTOR get() { return &descriptor_; }

 private:
  std::vector<unsigned char> owner_;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_ = {};
};

// The owner and list of the open file or folder `file` (opened with
// READ_CONTROL). Returns false when they cannot be read or the volume keeps
// no permissions.
bool Win32ReadSecurity(HANDLE file, FileSecurity* security);

// Gives the open file or folder `file` (opened with WRITE_DAC and
// WRITE_OWNER) the owner and list of `security`, replacing its list whole,
// in one call that touches nothing below it. Returns false when the volume
// keeps no permissions, a SID is no SID text, or the change is refused.
bool Win32WriteSecurity(HANDLE file, const FileSecurity& security);

// Returns false when the volume of the open `file` is known to keep no
// permissions (FAT, most shares); true when it keeps them or cannot say.
bool Win32KeepsPermissions(HANDLE file);

// FileSystem::GetSecurity: the descriptor of `path` itself, links not
// followed. Returns false when it cannot be read or the volume keeps none.
bool Win32GetSecurity(const Text& path, FileSecurity* security);

// FileSystem::SetSecurity: opens `path` itself (a link is not followed and
// is answered kLink unchanged) and writes owner and list in one call that
// touches nothing below, with the security privileges held for the call
// (Win32HoldSecurityPrivileges). Returns how it went.
SecurityResult Win32SetSecurity(const Text& path, const FileSecurity& security);

// The user of the process token as a SID text ("S-1-5-21-..."), read once
// and kept. Returns an empty text when the token cannot be read.
std::string Win32RunningUserSid();

// FileSystem::HoldSecurityPrivileges: the first hold enables the restore
// and take-ownership privileges of the process token, the matching last
// release puts back what was there before; holds in between only count.
// A release without a hold does nothing. For one thread. Returns nothing:
// without the privileges (a user who is no administrator) the calls fall
// back on what the lists grant.
void Win32HoldSecurityPrivileges(bool hold);

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_WIN32_WIN32_SECURITY_H_
