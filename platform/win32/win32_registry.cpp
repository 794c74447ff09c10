// The registry backend of the Windows program: the wide registry calls, with
// every path, name and string converted at this seam from and to code page
// 936 (never the system's ANSI code page), and no registry-view flag (the
// 32-bit view is reached by its path).
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/registry.h"
#include "platform/win32/cp936.h"

namespace quorin::platform {
namespace {

HKEY ToHkey(KeyHandle key) { return reinterpret_cast<HKEY>(key); }
KeyHandle FromHkey(HKEY key) { return reinterpret_cast<KeyHandle>(key); }

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The UTF-16 form of a name or path the caller gave (null stays null).
// False when the bytes are no code page 936 text.
bool WideName(const char* name, std::wstring* wide, const wchar_t** pointer) {
  if (name == nullptr) {
    *pointer = nullptr;
    return true;
  }
  if (!cp936::ToWide(name, std::strlen(name), wide)) return false;
  *pointer = wide->c_str();
  return true;
}

// Attempts at reading a value whose size grows between two reads.
constexpr int kReadAttempts = 4;

class Win32Registry final : public Registry {
 public:
  long OpenKey(KeyHandle parent, const char* path, Access access, KeyHandle* out) override {
    *out = kNoKey;
    std::wstring wide;
    const wchar_t* name = nullptr;
    if (!WideName(path, &wide, &name)) return kNoUnicodeTranslation;
    HKEY key = nullptr;
    // RegOpenKey hands back the parent itself for an empty path; asking for
    // the same rights by RegOpenKeyEx gives a handle of our own to close.
    const LONG result = access == Access::kRead ? RegOpenKeyExW(ToHkey(parent), name, 0, KEY_READ, &key)
                        : (name && *name)       ? RegOpenKeyW(ToHkey(parent), name, &key)
                                          : RegOpenKeyExW(ToHkey(parent), nullptr, 0, MAXIMUM_ALLOWED, &key);
    if (result == ERROR_SUCCESS) *out = FromHkey(key);
    return result;
  }

  long CreateKey(KeyHandle parent, const char* path, KeyHandle* out) override {
    *out = kNoKey;
    std::wstring wide;
    const wchar_t* name = nullptr;
    if (!WideName(path, &wide, &name)) return kNoUnicodeTranslation;
    HKEY key = nullptr;
    const LONG result = RegCreateKeyW(ToHkey(parent), name, &key);
    if (result == ERROR_SUCCESS) *out = FromHkey(key);
    return result;
  }

  long QuerySubkeyCount(KeyHandle key, std::uint32_t* count) override {
    DWORD subkeys = 0;
    const LONG result = RegQueryInfoKeyW(ToHkey(key), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr);
    *count = result == ERROR_SUCCESS ? subkeys : 0;
    return result;
  }

  long EnumSubkey(KeyHandle key, std::uint32_t index, char* name, std::uint32_t* size) override {
    // A key name has at most 255 characters.
    wchar_t wide[256];
    DWORD length = 256;
    const LONG result = RegEnumKeyExW(ToHkey(key), index, wide, &length, nullptr, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS) return result;
    Text text;
    if (!cp936::FromWide(wide, length, &text)) return kNoUnicodeTranslation;
    // The caller's buffer holds code page 936: the name and its NUL must fit.
    if (text.size() >= *size) return kMoreData;
    std::memcpy(name, text.c_str(), text.size() + 1);
    *size = static_cast<std::uint32_t>(text.size());
    return kOk;
  }

  long QueryValue(KeyHandle key, const char* name, std::uint32_t* type, unsigned char* data,
                  std::uint32_t* size) override {
    std::wstring wide_name;
    const wchar_t* value_name = nullptr;
    if (!WideName(name, &wide_name, &value_name)) return kNoUnicodeTranslation;

    // The stored value, whole: its code page 936 form is only known once
    // all of it is read. UTF-16 takes at most two bytes per byte of it.
    std::vector<BYTE> stored(data != nullptr ? 2 * static_cast<std::size_t>(*size) + 2 : 512);
    DWORD value_type = REG_NONE;
    DWORD stored_size = 0;
    LONG result = ERROR_MORE_DATA;
    for (int attempt = 0; attempt < kReadAttempts && result == ERROR_MORE_DATA; ++attempt) {
      stored_size = static_cast<DWORD>(stored.size());
      result = RegQueryValueExW(ToHkey(key), value_name, nullptr, &value_type, stored.data(), &stored_size);
      if (result == ERROR_MORE_DATA) stored.resize(stored_size);
    }
    *type = value_type;
    if (result != ERROR_SUCCESS) return result;

    const BYTE* answer = stored.data();
    std::size_t answer_size = stored_size;
    Text text;
    if (IsStringType(value_type)) {
      // An odd last byte is no UTF-16 unit and no part of the text.
      if (!cp936::FromWide(reinterpret_cast<const wchar_t*>(stored.data()), stored_size / 2, &text)) {
        return kNoUnicodeTranslation;
      }
      answer = reinterpret_cast<const BYTE*>(text.c_str());
      answer_size = text.size();
    }
    if (data != nullptr) {
      if (answer_size > *size) {
        *size = static_cast<std::uint32_t>(answer_size);
        return kMoreData;
      }
      if (answer_size > 0) std::memcpy(data, answer, answer_size);
      // A string stored without its NUL still reads as a terminated text
      // when the buffer has room, as RegQueryValueExA gives it.
      if (IsStringType(value_type) && answer_size > 0 && answer_size < *size && data[answer_size - 1] != 0) {
        data[answer_size] = 0;
      }
    }
    *size = static_cast<std::uint32_t>(answer_size);
    return kOk;
  }

  long SetValue(KeyHandle key, const char* name, std::uint32_t type, const unsigned char* data,
                std::uint32_t size) override {
    std::wstring wide_name;
    const wchar_t* value_name = nullptr;
    if (!WideName(name, &wide_name, &value_name)) return kNoUnicodeTranslation;
    if (!IsStringType(type)) return RegSetValueExW(ToHkey(key), value_name, 0, type, data, size);
    // Like RegSetValueExA: a string whose count leaves out the NUL that
    // follows it is stored with that NUL.
    if (size > 0 && data[size - 1] != 0 && data[size] == 0) ++size;
    std::wstring wide;
    if (!cp936::ToWide(reinterpret_cast<const char*>(data), size, &wide)) {
      return kNoUnicodeTranslation;
    }
    return RegSetValueExW(ToHkey(key), value_name, 0, type, reinterpret_cast<const BYTE*>(wide.data()),
                          static_cast<DWORD>(wide.size() * sizeof(wchar_t)));
  }

  long DeleteKey(KeyHandle parent, const char* subkey) override {
    std::wstring wide;
    const wchar_t* name = nullptr;
    if (!WideName(subkey, &wide, &name)) return kNoUnicodeTranslation;
    return RegDeleteKeyW(ToHkey(parent), name);
  }

  long DeleteValue(KeyHandle key, const char* name) override {
    std::wstring wide;
    const wchar_t* value_name = nullptr;
    if (!WideName(name, &wide, &value_name)) return kNoUnicodeTranslation;
    return RegDeleteValueW(ToHkey(key), value_name);
  }

  long CloseKey(KeyHandle key) override { return RegCloseKey(ToHkey(key)); }
};

}  // namespace

Registry& SystemRegistry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace quorin::platform
