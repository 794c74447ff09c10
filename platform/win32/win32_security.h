// Owners and access lists of files and folders on Windows, for the Win32
// file system. Wide calls, the paths converted from code page 936.
#ifndef QUORIN_PLATFORM_WIN32_WIN32_SECURITY_H_
#define QUORIN_PLATFORM_WIN32_WIN32_SECURITY_H_

#include "platform/file_security.h"
#include "text/text.h"

namespace quorin::platform {

// FileSystem::GetSecurity: the descriptor of `path` itself, links not
// followed. Returns false when it cannot be read or the volume keeps none.
bool Win32GetSecurity(const Text& path, FileSecurity* security);

// FileSystem::SetSecurity: opens `path` itself (a link is not followed and
// is answered kLink unchanged) with the restore and take-ownership
// privileges an elevated administrator holds, and writes owner and list
// in one call that touches nothing below. Returns how it went.
SecurityResult Win32SetSecurity(const Text& path, const FileSecurity& security);

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_WIN32_WIN32_SECURITY_H_
