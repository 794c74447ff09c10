// Registries for tests that pass every call through but a few:
// - FaultyRegistry: keys opened by a path ending in `enum_fault_path` (or
//   opened again from such a key with an empty path) refuse to name their
//   subkey `enum_fault_index`, as when the registry changes between counting
//   and enumerating; and a key named `unopenable`, if given, does not open.
// - RefusingRegistry: keys named by their whole path do not open, or cannot
//   be made, as when their permissions shut the program out.
// - GrowingValueRegistry: another program appends to one value between the
//   program's asking its size and reading it.
#ifndef QUORIN_TESTS_SUPPORT_FAULTY_REGISTRY_H_
#define QUORIN_TESTS_SUPPORT_FAULTY_REGISTRY_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// Knows the whole path of every key opened or made through it: "HKCU" or
// "HKLM", then each part upper-cased, empty parts (a trailing backslash)
// left out, so "HKLM\SOFTWARE\AUTODESK". Parts are split at backslashes
// between characters, never at the trail byte 5C of a double-byte one.
class KeyPathRegistry : public platform::ForwardingRegistry {
 public:
  explicit KeyPathRegistry(platform::Registry& real) : ForwardingRegistry(real) {}

  long OpenKey(platform::KeyHandle parent, const char* path, platform::Access access,
               platform::KeyHandle* out) override {
    const std::string whole = PathBelow(parent, path);
    const long result = real().OpenKey(parent, path, access, out);
    if (result == platform::kOk) Remember(*out, whole);
    return result;
  }
  long CreateKey(platform::KeyHandle parent, const char* path, platform::KeyHandle* out) override {
    const std::string whole = PathBelow(parent, path);
    const long result = real().CreateKey(parent, path, out);
    if (result == platform::kOk) Remember(*out, whole);
    return result;
  }
  long CloseKey(platform::KeyHandle key) override {
    paths_.erase(key);
    return real().CloseKey(key);
  }

  // Keys opened or made through here and not closed yet: what a program
  // leaves open, on either backend (Wine counts no handles of a process).
  size_t open_keys() const { return paths_.size(); }

  // The whole path of an open key; "?" for one not opened through here.
  std::string PathOf(platform::KeyHandle key) const {
    if (key == platform::kCurrentUser) return "HKCU";
    if (key == platform::kLocalMachine) return "HKLM";
    const auto found = paths_.find(key);
    return found == paths_.end() ? "?" : found->second;
  }
  // The whole path of `path` below the open key `parent`.
  std::string PathBelow(platform::KeyHandle parent, const char* path) const {
    const std::string below = Normalized(path);
    return below.empty() ? PathOf(parent) : PathOf(parent) + "\\" + below;
  }
  // `path` upper-cased, without empty parts.
  static std::string Normalized(const char* path) {
    const Text upper = Text(path ? path : "").Upper();
    std::string normalized, part;
    for (size_t i = 0; i <= upper.size(); i += i < upper.size() ? upper.CharSizeAt(i) : 1) {
      if (i == upper.size() || (upper.bytes()[i] == '\\' && upper.CharSizeAt(i) == 1)) {
        if (!part.empty()) normalized += (normalized.empty() ? "" : "\\") + part;
        part.clear();
      } else {
        part += upper.bytes().substr(i, upper.CharSizeAt(i));
      }
    }
    return normalized;
  }

 private:
  void Remember(platform::KeyHandle key, const std::string& path) {
    // Under Wine RegOpenKey answers the root itself for an empty path: a
    // root is never a key to close.
    if (key != platform::kCurrentUser && key != platform::kLocalMachine) paths_[key] = path;
  }

  std::map<platform::KeyHandle, std::string> paths_;
};

// Keys that do not open (`unopenable`) or cannot be made (`uncreatable`),
// each given by its whole path in any case ("HKCU" for the root itself):
// OpenKey or CreateKey answers kAccessDenied for them. A key whose
// permissions shut the program out is in both lists.
class RefusingRegistry : public KeyPathRegistry {
 public:
  RefusingRegistry(platform::Registry& real, const std::vector<Text>& unopenable,
                   const std::vector<Text>& uncreatable = {})
      : KeyPathRegistry(real) {
    for (const Text& path : unopenable) unopenable_.insert(Normalized(path.c_str()));
    for (const Text& path : uncreatable) uncreatable_.insert(Normalized(path.c_str()));
  }

  long OpenKey(platform::KeyHandle parent, const char* path, platform::Access access,
               platform::KeyHandle* out) override {
    if (unopenable_.count(PathBelow(parent, path))) return Refuse(out);
    return KeyPathRegistry::OpenKey(parent, path, access, out);
  }
  long CreateKey(platform::KeyHandle parent, const char* path, platform::KeyHandle* out) override {
    if (uncreatable_.count(PathBelow(parent, path))) return Refuse(out);
    return KeyPathRegistry::CreateKey(parent, path, out);
  }

  // How many opens and creations were refused: a test that expects none
  // checks that its fault was met at all.
  int refused() const { return refused_; }

 private:
  long Refuse(platform::KeyHandle* out) {
    *out = platform::kNoKey;
    ++refused_;
    return platform::kAccessDenied;
  }

  std::set<std::string> unopenable_;
  std::set<std::string> uncreatable_;
  int refused_ = 0;
};

// The string value `value_name` of the key `key_path` below
// HKEY_CURRENT_USER, which another program lengthens by `addition` between
// the asking of its size and the read after it, for the first `growths`
// reads of it through here: each of them finds more data than the size
// answered just before. Other values and keys pass through.
class GrowingValueRegistry : public KeyPathRegistry {
 public:
  GrowingValueRegistry(platform::Registry& real, const Text& key_path, const Text& value_name, int growths,
                       const Text& addition)
      : KeyPathRegistry(real),
        key_path_(key_path),
        watched_(PathBelow(platform::kCurrentUser, key_path.c_str())),
        value_name_(value_name.Upper()),
        growths_left_(growths),
        addition_(addition) {}

  long QueryValue(platform::KeyHandle key, const char* name, std::uint32_t* type, unsigned char* data,
                  std::uint32_t* size) override {
    if (data != nullptr && growths_left_ > 0 && PathOf(key) == watched_ &&
        Text(name ? name : "").Upper() == value_name_) {
      --growths_left_;
      ++grown_;
      Grow();
    }
    return real().QueryValue(key, name, type, data, size);
  }

  // How many reads found the value lengthened.
  int grown() const { return grown_; }

 private:
  // What the other program does: reads the value whole and writes it back
  // with the addition, of the type it had.
  void Grow() {
    const platform::RegKey key =
        platform::RegKey::Open(real(), platform::kCurrentUser, key_path_, platform::Access::kDefault);
    std::uint32_t size = 0;
    std::uint32_t type = platform::kRegNone;
    std::string data;
    if (key.QueryValueSize(value_name_, &size) != platform::kOk ||
        key.ReadValue(value_name_, size + 1, &type, &data) != platform::kOk) {
      ADD_FAILURE() << "the value to lengthen cannot be read";
      return;
    }
    const Text longer = Text::FromBuffer(data.data(), data.size()) + addition_;
    if (real().SetValue(key.get(), value_name_.c_str(), type,
                        reinterpret_cast<const unsigned char*>(longer.c_str()),
                        static_cast<std::uint32_t>(longer.size() + 1)) != platform::kOk) {
      ADD_FAILURE() << "the value cannot be lengthened";
    }
  }

  Text key_path_;
  std::string watched_;
  Text value_name_;
  int growths_left_;
  Text addition_;
  int grown_ = 0;
};

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_FAULTY_REGISTRY_H_
