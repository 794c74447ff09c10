// The registry as the installer sees it: the ANSI registry calls of Windows,
// behind an interface so that the same core runs on the Win32 registry and on
// the in-memory host registry.
//
// Every call answers with a Windows error code (kOk = 0) and follows the Win32
// call it is named after: names compare case-insensitively, subkeys enumerate
// in the registry's own order, values keep their type and bytes, data that
// does not fit the caller's buffer is kMoreData.
#ifndef QUORIN_PLATFORM_REGISTRY_H_
#define QUORIN_PLATFORM_REGISTRY_H_

#include <cstdint>
#include <utility>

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

// Size of the subkey-name buffer that every walk of the installer uses.
inline constexpr std::uint32_t kKeyNameBufferSize = 256;

class Registry {
 public:
  virtual ~Registry() = default;

  // RegOpenKeyExA / RegOpenKeyA. An empty path opens a new handle to
  // `parent` itself.
  virtual long OpenKey(KeyHandle parent, const char* path, Access access, KeyHandle* out) = 0;
  // RegCreateKeyA: opens the key, creating it and every missing key above it.
  virtual long CreateKey(KeyHandle parent, const char* path, KeyHandle* out) = 0;
  // RegQueryInfoKeyA asked for the number of subkeys only.
  virtual long QuerySubkeyCount(KeyHandle key, std::uint32_t* count) = 0;
  // RegEnumKeyExA: `*size` is the buffer size in, the name's length out.
  virtual long EnumSubkey(KeyHandle key, std::uint32_t index, char* name, std::uint32_t* size) = 0;
  // RegQueryValueExA. `data` may be null to ask for the size alone.
  virtual long QueryValue(KeyHandle key, const char* name, std::uint32_t* type,
                          unsigned char* data, std::uint32_t* size) = 0;
  // RegSetValueExA.
  virtual long SetValue(KeyHandle key, const char* name, std::uint32_t type,
                        const unsigned char* data, std::uint32_t size) = 0;
  // RegDeleteKeyA: deletes a direct subkey that has no subkeys of its own.
  virtual long DeleteKey(KeyHandle parent, const char* subkey) = 0;
  // RegCloseKey.
  virtual long CloseKey(KeyHandle key) = 0;
};

// The registry of the backend this program was built with.
Registry& SystemRegistry();

// Owns one open key and closes it when it goes. Move-only.
class RegKey {
 public:
  RegKey() = default;
  RegKey(Registry& registry, KeyHandle handle) : registry_(&registry), handle_(handle) {}
  RegKey(RegKey&& other) noexcept
      : registry_(other.registry_), handle_(std::exchange(other.handle_, kNoKey)) {}
  RegKey& operator=(RegKey&& other) noexcept {
    if (this != &other) {
      Close();
      registry_ = other.registry_;
      handle_ = std::exchange(other.handle_, kNoKey);
    }
    return *this;
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey() { Close(); }

  // The key `path` below `parent`; an invalid RegKey when it cannot be opened.
  static RegKey Open(Registry& registry, KeyHandle parent, const Text& path, Access access);
  // The key `path` below `parent`, created with the keys above it if missing.
  static RegKey Create(Registry& registry, KeyHandle parent, const Text& path);

  bool valid() const { return handle_ != kNoKey; }
  KeyHandle get() const { return handle_; }
  Registry& registry() const { return *registry_; }

  // Number of subkeys; 0 when it cannot be read.
  std::uint32_t SubkeyCount() const;
  // Name of subkey `index` read into a 256-byte buffer; false (and `name`
  // untouched) when the registry refuses it or answers an empty name.
  bool SubkeyName(std::uint32_t index, Text* name) const;
  // Size in bytes of a value's data; false when the value cannot be read.
  bool ValueSize(const Text& value_name, std::uint32_t* size) const;
  // Reads a value into `buffer_size` zero-filled bytes and takes its text up
  // to the first NUL (never past the data returned); false when the read
  // fails, which includes data larger than the buffer.
  bool ReadText(const Text& value_name, std::uint32_t buffer_size, Text* text) const;
  // Writes a REG_SZ value with its terminating NUL counted.
  long WriteText(const Text& value_name, const Text& text) const;
  long WriteDword(const Text& value_name, std::uint32_t value) const;

  void Close();

 private:
  Registry* registry_ = nullptr;
  KeyHandle handle_ = kNoKey;
};

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_REGISTRY_H_
