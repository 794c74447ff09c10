// The registry backend of the Windows program: the ANSI registry calls, with
// no registry-view flag (the 32-bit view is reached by its path).
#include <windows.h>

#include "platform/registry.h"

namespace quorin::platform {
namespace {

HKEY ToHkey(KeyHandle key) { return reinterpret_cast<HKEY>(key); }
KeyHandle FromHkey(HKEY key) { return reinterpret_cast<KeyHandle>(key); }

class Win32Registry final : public Registry {
 public:
  long OpenKey(KeyHandle parent, const char* path, Access access, KeyHandle* out) override {
    HKEY key = nullptr;
    // RegOpenKeyA hands back the parent itself for an empty path; asking for
    // the same rights by RegOpenKeyExA gives a handle of our own to close.
    const LONG result =
        access == Access::kRead
            ? RegOpenKeyExA(ToHkey(parent), path, 0, KEY_READ, &key)
            : (path && *path) ? RegOpenKeyA(ToHkey(parent), path, &key)
                              : RegOpenKeyExA(ToHkey(parent), nullptr, 0, MAXIMUM_ALLOWED, &key);
    *out = result == ERROR_SUCCESS ? FromHkey(key) : kNoKey;
    return result;
  }

  long CreateKey(KeyHandle parent, const char* path, KeyHandle* out) override {
    HKEY key = nullptr;
    const LONG result = RegCreateKeyA(ToHkey(parent), path, &key);
    *out = result == ERROR_SUCCESS ? FromHkey(key) : kNoKey;
    return result;
  }

  long QuerySubkeyCount(KeyHandle key, std::uint32_t* count) override {
    DWORD subkeys = 0;
    const LONG result = RegQueryInfoKeyA(ToHkey(key), nullptr, nullptr, nullptr, &subkeys,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr);
    *count = result == ERROR_SUCCESS ? subkeys : 0;
    return result;
  }

  long EnumSubkey(KeyHandle key, std::uint32_t index, char* name, std::uint32_t* size) override {
    DWORD length = *size;
    const LONG result =
        RegEnumKeyExA(ToHkey(key), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    *size = length;
    return result;
  }

  long QueryValue(KeyHandle key, const char* name, std::uint32_t* type, unsigned char* data,
                  std::uint32_t* size) override {
    DWORD value_type = *type;
    DWORD value_size = *size;
    const LONG result = RegQueryValueExA(ToHkey(key), name, nullptr, &value_type, data, &value_size);
    *type = value_type;
    *size = value_size;
    return result;
  }

  long SetValue(KeyHandle key, const char* name, std::uint32_t type, const unsigned char* data,
                std::uint32_t size) override {
    return RegSetValueExA(ToHkey(key), name, 0, type, data, size);
  }

  long DeleteKey(KeyHandle parent, const char* subkey) override {
    return RegDeleteKeyA(ToHkey(parent), subkey);
  }

  long CloseKey(KeyHandle key) override { return RegCloseKey(ToHkey(key)); }
};

}  // namespace

Registry& SystemRegistry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace quorin::platform
