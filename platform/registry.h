// The registry as the installer sees it: the registry calls of Windows with
// every key path, name and string in code page 936, behind an interface so
// that the same core runs on the Win32 registry and on the in-memory host
// registry.
//
// Every call answers with a Windows error code (kOk = 0) and follows the Win32
// call it is named after: names compare case-insensitively, subkeys enumerate
// in the registry's own order, values keep their type and bytes, data that
// does not fit the caller's buffer is kMoreData. Sizes are in bytes of code
// page 936: a name or a string fits a buffer when its code page 936 form
// does.
//
// The registry keeps names and strings in UTF-16. One that has no exact code
// page 936 form (a character the code page lacks) is never handed on in
// another form: the call answers kNoUnicodeTranslation, and so does a call
// given bytes that are no code page 936 text; nothing is read or written
// then.
#ifndef QUORIN_PLATFORM_REGISTRY_H_
#define QUORIN_PLATFORM_REGISTRY_H_

#include <cstdint>
#include <string>
#include <utility>

#include "platform/scoped_handle.h"
#include "text/text.h"

namespace quorin::platform {

using KeyHandle = std::uintptr_t;

// The predefined roots, with the same handle values as on Windows.
inline const KeyHandle kCurrentUser =
    static_cast<KeyHandle>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000001u)));
inline const KeyHandle kLocalMachine =
    static_cast<KeyHandle>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000002u)));
inline constexpr KeyHandle kNoKey = 0;

// Windows error codes that the registry calls answer with.
enum : long {
  kOk = 0,
  kFileNotFound = 2,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidParameter = 87,
  kMoreData = 234,
  kNoMoreItems = 259,
  kKeyDeleted = 1018,
  // ERROR_NO_UNICODE_TRANSLATION: a name, path or string with no exact form
  // in code page 936 (or, given to a call, in UTF-16).
  kNoUnicodeTranslation = 1113,
};

// Value types.
enum : std::uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
  kRegQword = 11,
};

enum class Access {
  kRead,     // KEY_READ, as RegOpenKeyExA is called with
  kDefault,  // what RegOpenKeyA gives: reading and writing
};

// Size of the subkey-name buffer that every walk of the installer uses, in
// bytes of code page 936.
inline constexpr std::uint32_t kKeyNameBufferSize = 256;

class Registry {
 public:
  virtual ~Registry() = default;

  // RegOpenKeyEx / RegOpenKey. An empty path opens a new handle to `parent`
  // itself.
  virtual long OpenKey(KeyHandle parent, const char* path, Access access, KeyHandle* out) = 0;
  // RegCreateKey: opens the key, creating it and every missing key above it.
  virtual long CreateKey(KeyHandle parent, const char* path, KeyHandle* out) = 0;
  // RegQueryInfoKey asked for the number of subkeys only.
  virtual long QuerySubkeyCount(KeyHandle key, std::uint32_t* count) = 0;
  // RegEnumKeyEx: `*size` is the buffer size in, the name's length out
  // (bytes of code page 936, the NUL not counted); kNoUnicodeTranslation for
  // a subkey whose name the code page lacks.
  virtual long EnumSubkey(KeyHandle key, std::uint32_t index, char* name, std::uint32_t* size) = 0;
  // RegQueryValueEx. `data` may be null to ask for the size alone. A string
  // (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) is answered in code page 936, or
  // with kNoUnicodeTranslation when it holds a character the code page
  // lacks; other types come as stored.
  virtual long QueryValue(KeyHandle key, const char* name, std::uint32_t* type, unsigned char* data,
                          std::uint32_t* size) = 0;
  // RegSetValueEx; a string is stored in UTF-16.
  virtual long SetValue(KeyHandle key, const char* name, std::uint32_t type, const unsigned char* data,
                        std::uint32_t size) = 0;
  // RegDeleteKey: deletes a direct subkey that has no subkeys of its own.
  virtual long DeleteKey(KeyHandle parent, const char* subkey) = 0;
  // RegDeleteValue; kFileNotFound when there is no such value.
  virtual long DeleteValue(KeyHandle key, const char* name) = 0;
  // RegCloseKey.
  virtual long CloseKey(KeyHandle key) = 0;
};

// The registry of the backend this program was built with.
Registry& SystemRegistry();

// A key is closed through the registry that opened it.
struct RegKeyTraits {
  using Handle = KeyHandle;
  static Handle None() { return kNoKey; }
  static bool IsValid(Handle key) { return key != kNoKey; }
  void Close(Handle key) const { registry->CloseKey(key); }
  Registry* registry = nullptr;
};

// Owns one open key and closes it when it goes. Move-only.
class RegKey : public ScopedHandle<RegKeyTraits> {
 public:
  RegKey() = default;
  RegKey(Registry& registry, KeyHandle handle) : ScopedHandle(handle, RegKeyTraits{&registry}) {}

  // The key `path` below `parent`; an invalid RegKey when it cannot be opened.
  static RegKey Open(Registry& registry, KeyHandle parent, const Text& path, Access access);
  // The same, answering the registry's error code (kOk when `*key` holds
  // the key), for callers to whom a missing key and a refused one differ.
  static long Open(Registry& registry, KeyHandle parent, const Text& path, Access access, RegKey* key);
  // The key `path` below `parent`, created with the keys above it if missing.
  static RegKey Create(Registry& registry, KeyHandle parent, const Text& path);

  Registry& registry() const { return *traits().registry; }

  // Number of subkeys; 0 when it cannot be read.
  std::uint32_t SubkeyCount() const;
  // Name of subkey `index` read into a 256-byte buffer; false (and `name`
  // untouched) when the registry refuses it or answers an empty name.
  bool SubkeyName(std::uint32_t index, Text* name) const;
  // Size in bytes of a value's data: kOk with `*size` set, or the error
  // code of the read (kFileNotFound for a missing value,
  // kNoUnicodeTranslation for a string the code page cannot hold).
  long QueryValueSize(const Text& value_name, std::uint32_t* size) const;
  // Reads a value into `buffer_size` zero-filled bytes and takes its text up
  // to the first NUL (never past the data returned); false when the read
  // fails, which includes data larger than the buffer and a string with no
  // code page 936 form.
  bool ReadText(const Text& value_name, std::uint32_t buffer_size, Text* text) const;
  // Reads a value into `buffer_size` zero-filled bytes: kOk with its type
  // and the data returned (at most `buffer_size` bytes), or the error code
  // of the read (kMoreData for data larger than the buffer).
  long ReadValue(const Text& value_name, std::uint32_t buffer_size, std::uint32_t* type,
                 std::string* data) const;
  // Writes a string value (REG_SZ unless `type` says REG_EXPAND_SZ) with its
  // terminating NUL counted.
  long WriteText(const Text& value_name, const Text& text, std::uint32_t type = kRegSz) const;
  long WriteDword(const Text& value_name, std::uint32_t value) const;
};

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_REGISTRY_H_
