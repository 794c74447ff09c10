#include <vector>

#include "platform/registry.h"

namespace quorin::platform {

RegKey RegKey::Open(Registry& registry, KeyHandle parent, const Text& path, Access access) {
  RegKey key;
  Open(registry, parent, path, access, &key);
  return key;
}

long RegKey::Open(Registry& registry, KeyHandle parent, const Text& path, Access access, RegKey* key) {
  KeyHandle handle = kNoKey;
  const long result = registry.OpenKey(parent, path.c_str(), access, &handle);
  *key = result == kOk ? RegKey(registry, handle) : RegKey();
  return result;
}

RegKey RegKey::Create(Registry& registry, KeyHandle parent, const Text& path) {
  KeyHandle handle = kNoKey;
  if (registry.CreateKey(parent, path.c_str(), &handle) != kOk) return RegKey();
  return RegKey(registry, handle);
}

std::uint32_t RegKey::SubkeyCount() const {
  std::uint32_t count = 0;
  if (!valid() || registry().QuerySubkeyCount(get(), &count) != kOk) return 0;
  return count;
}

bool RegKey::SubkeyName(std::uint32_t index, Text* name) const {
  if (!valid()) return false;
  char buffer[kKeyNameBufferSize] = {};
  std::uint32_t size = kKeyNameBufferSize;
  if (registry().EnumSubkey(get(), index, buffer, &size) != kOk) return false;
  const Text read = Text::FromBuffer(buffer, size < kKeyNameBufferSize ? size : kKeyNameBufferSize);
  if (read.empty()) return false;
  *name = read;
  return true;
}

long RegKey::QueryValueSize(const Text& value_name, std::uint32_t* size) const {
  *size = 0;
  if (!valid()) return kInvalidHandle;
  std::uint32_t type = kRegNone;
  return registry().QueryValue(get(), value_name.c_str(), &type, nullptr, size);
}

bool RegKey::ReadText(const Text& value_name, std::uint32_t buffer_size, Text* text) const {
  std::uint32_t type = kRegNone;
  std::string data;
  if (ReadValue(value_name, buffer_size, &type, &data) != kOk) return false;
  *text = Text::FromBuffer(data.data(), data.size());
  return true;
}

long RegKey::ReadValue(const Text& value_name, std::uint32_t buffer_size, std::uint32_t* type,
                       std::string* data) const {
  data->clear();
  *type = kRegNone;
  if (!valid()) return kInvalidHandle;
  std::vector<unsigned char> buffer(buffer_size, 0);
  std::uint32_t size = buffer_size;
  const long result = registry().QueryValue(get(), value_name.c_str(), type, buffer.data(), &size);
  if (result != kOk) return result;
  if (size > buffer_size) size = buffer_size;
  data->assign(reinterpret_cast<const char*>(buffer.data()), size);
  return kOk;
}

long RegKey::WriteText(const Text& value_name, const Text& text, std::uint32_t type) const {
  if (!valid()) return kInvalidHandle;
  return registry().SetValue(get(), value_name.c_str(), type,
                             reinterpret_cast<const unsigned char*>(text.c_str()),
                             static_cast<std::uint32_t>(text.size() + 1));
}

long RegKey::WriteDword(const Text& value_name, std::uint32_t value) const {
  if (!valid()) return kInvalidHandle;
  const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                  static_cast<unsigned char>(value >> 16),
                                  static_cast<unsigned char>(value >> 24)};
  return registry().SetValue(get(), value_name.c_str(), kRegDword, bytes, 4);
}

}  // namespace quorin::platform
