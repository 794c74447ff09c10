// Loader of REGEDIT4 files into a registry: how the host backend's tests lay
// out the keys and values of a machine.
//
// A file is the header line "REGEDIT4" (or "Windows Registry Editor Version
// 5.00", in the same 8-bit encoding) followed by lines of these kinds:
//   [HKEY_LOCAL_MACHINE\path]   opens the key, creating it and the keys above
//                               it; also HKEY_CURRENT_USER, HKLM and HKCU
//   [-HKEY_CURRENT_USER\path]   deletes the key with all its subkeys
//   "name"="text"               REG_SZ, stored with its NUL; \\ and \" are
//                               the only escapes
//   @=...                       the default value of the key
//   "name"=dword:0000000a       REG_DWORD, 1 to 8 hex digits
//   "name"=hex:01,02            REG_BINARY
//   "name"=hex(7):61,00,00      a value of the type given in hex, stored with
//                               exactly the bytes listed
//   "name"=-                    deletes the value
//   ; comment
// A hex list goes on over the next line when its line ends in a backslash.
// Lines end in LF or CRLF; blank lines and leading blanks are ignored. Bytes
// are taken as they are, in code page 936: inside quotes, the trail byte 5C
// of a double-byte character is no backslash.
//
// The whole text is read before anything is written, so a malformed line
// leaves the registry as it was.
#ifndef QUORIN_PLATFORM_HOST_REG_FILE_H_
#define QUORIN_PLATFORM_HOST_REG_FILE_H_

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace quorin::platform {

// Applies the text of a .reg file to `registry`. On failure answers false
// with `*error` naming the line ("line 7: ..."); `error` may be null.
bool LoadRegText(Registry& registry, const std::string& text, std::string* error);

// Applies what can be read of `text`, line by line, as the fuzz targets lay
// out machines from whatever bytes they are given: a line that cannot be
// read or applied is skipped, and so are the values after a key line that
// cannot be read or whose key cannot be made, or that deletes its key.
// Header lines may be anywhere or missing. Answers the number of lines that
// took effect.
int LoadRegTextLeniently(Registry& registry, std::string_view text);

// The same for a file of the host file system.
bool LoadRegFile(Registry& registry, const std::string& host_path, std::string* error);

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_HOST_REG_FILE_H_
