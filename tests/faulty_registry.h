// A registry for tests that passes every call through, except that keys
// opened by a path ending in `enum_fault_path` (or opened again from such a
// key with an empty path) refuse to name their subkey `enum_fault_index`, as
// when the registry changes between counting and enumerating; and that a
// key named `unopenable`, if given, does not open.
#ifndef QUORIN_TESTS_FAULTY_REGISTRY_H_
#define QUORIN_TESTS_FAULTY_REGISTRY_H_

#include <set>
#include <string>

#include "text/text.h"
#include "platform/forwarding_registry.h"

namespace quorin::testing {

class FaultyRegistry : public platform::ForwardingRegistry {
 public:
  FaultyRegistry(platform::Registry& real, const Text& enum_fault_path, std::uint32_t enum_fault_index,
                 const Text& unopenable = Text())
      : ForwardingRegistry(real),
        enum_fault_path_(enum_fault_path.Upper().bytes()),
        enum_fault_index_(enum_fault_index),
        unopenable_(unopenable.Upper().bytes()) {}

  long OpenKey(platform::KeyHandle parent, const char* path, platform::Access access,
               platform::KeyHandle* out) override {
    const std::string name = Text(path ? path : "").Upper().bytes();
    if (!unopenable_.empty() && name == unopenable_) {
      *out = platform::kNoKey;
      return platform::kAccessDenied;
    }
    const long result = real().OpenKey(parent, path, access, out);
    if (result != platform::kOk) return result;
    const bool ends_in_fault_path =
        name.size() >= enum_fault_path_.size() &&
        name.compare(name.size() - enum_fault_path_.size(), std::string::npos, enum_fault_path_) == 0;
    if (ends_in_fault_path || (name.empty() && faulty_.count(parent))) faulty_.insert(*out);
    return result;
  }
  long EnumSubkey(platform::KeyHandle key, std::uint32_t index, char* name, std::uint32_t* size) override {
    if (faulty_.count(key) && index == enum_fault_index_) {
      name[0] = '\0';
      *size = 0;
      return platform::kKeyDeleted;
    }
    return real().EnumSubkey(key, index, name, size);
  }
  long CloseKey(platform::KeyHandle key) override {
    faulty_.erase(key);
    return real().CloseKey(key);
  }

 private:
  std::string enum_fault_path_;
  std::uint32_t enum_fault_index_;
  std::string unopenable_;
  std::set<platform::KeyHandle> faulty_;
};

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_FAULTY_REGISTRY_H_
