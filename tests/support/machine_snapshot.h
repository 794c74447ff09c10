// The host registry as data, to compare a machine before and after: whole
// (Snapshot, WholeMachine) or only where a run wrote (RegistryJournal), for
// the tests and the fuzz targets alike. The host backend only: it reads the
// stored bytes of the in-memory registry.
#ifndef QUORIN_TESTS_SUPPORT_MACHINE_SNAPSHOT_H_
#define QUORIN_TESTS_SUPPORT_MACHINE_SNAPSHOT_H_

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/forwarding_registry.h"
#include "platform/host/host_cp936.h"
#include "platform/host/host_registry.h"
#include "platform/registry.h"
#include "text/path.h"
#include "text/text.h"

namespace quorin::testing {

// Bytes made readable for a message: printable ASCII as it is, the rest as \xNN.
inline std::string Escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

struct StoredValue {
  std::uint32_t type = 0;
  std::vector<unsigned char> data;  // as stored: UTF-16 for a string
  bool operator==(const StoredValue& other) const { return type == other.type && data == other.data; }
  bool operator!=(const StoredValue& other) const { return !(*this == other); }

  bool IsString() const {
    return type == platform::kRegSz || type == platform::kRegExpandSz || type == platform::kRegMultiSz;
  }
  // What a program reads: a string in code page 936 (a character the code
  // page lacks as '?'), anything else as stored.
  std::string Bytes() const {
    if (!IsString()) return std::string(data.begin(), data.end());
    std::u16string units(data.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    std::string bytes;
    if (platform::host_cp936::FromUtf16(units, &bytes)) return bytes;
    bytes.clear();
    for (char16_t unit : units) {
      std::string one;
      bytes += platform::host_cp936::FromUtf16(std::u16string(1, unit), &one) ? one : "?";
    }
    return bytes;
  }
  // A string type holding `bytes` (code page 936), stored as the registry
  // stores it.
  static StoredValue String(std::uint32_t type, const std::string& bytes) {
    StoredValue value;
    value.type = type;
    std::u16string units;
    platform::host_cp936::ToUtf16(bytes.data(), bytes.size(), &units);
    for (char16_t unit : units) {
      value.data.push_back(static_cast<unsigned char>(unit & 0xFF));
      value.data.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return value;
  }
};

// One key: its values by upper-cased name, and how many subkeys it has.
struct KeySnapshot {
  std::map<std::string, StoredValue> values;
  size_t subkeys = 0;
  bool operator==(const KeySnapshot& other) const {
    return values == other.values && subkeys == other.subkeys;
  }
};

// Keys by their upper-cased path: below a root ("" for the root itself), or
// with the root's name in front ("HKLM\\SOFTWARE").
using RegistrySnapshot = std::map<std::string, KeySnapshot>;
using Machine = RegistrySnapshot;

// The values and subkey count of the open key `key`.
inline KeySnapshot ReadKey(platform::HostRegistry& registry, platform::KeyHandle key) {
  KeySnapshot entry;
  std::vector<Text> names;
  registry.ValueNames(key, &names);
  for (const Text& name : names) {
    StoredValue value;
    registry.StoredValue(key, name.c_str(), &value.type, &value.data);
    entry.values[name.Upper().bytes()] = std::move(value);
  }
  std::uint32_t count = 0;
  registry.QuerySubkeyCount(key, &count);
  entry.subkeys = count;
  return entry;
}

// The key `path` below `root` as it is now; none when it is not there.
inline std::optional<KeySnapshot> ReadKeyAt(platform::HostRegistry& registry, platform::KeyHandle root,
                                            const std::string& path) {
  platform::KeyHandle key = platform::kNoKey;
  if (registry.OpenKey(root, path.c_str(), platform::Access::kRead, &key) != platform::kOk)
    return std::nullopt;
  KeySnapshot entry = ReadKey(registry, key);
  registry.CloseKey(key);
  return entry;
}

// Every key below `root`, its path led by `prefix` (the root's own path).
// Walked with a list, not recursion, as the machines can be deep.
inline RegistrySnapshot Snapshot(platform::HostRegistry& registry, platform::KeyHandle root,
                                 const std::string& prefix = "") {
  RegistrySnapshot snapshot;
  std::vector<std::pair<platform::KeyHandle, std::string>> pending;
  platform::KeyHandle top = platform::kNoKey;
  if (registry.OpenKey(root, "", platform::Access::kRead, &top) != platform::kOk) return snapshot;
  pending.emplace_back(top, prefix);
  while (!pending.empty()) {
    const auto [key, path] = pending.back();
    pending.pop_back();
    KeySnapshot& entry = snapshot[path] = ReadKey(registry, key);
    for (std::uint32_t i = 0; i < entry.subkeys; ++i) {
      char name[1024] = {};
      std::uint32_t size = sizeof name;
      if (registry.EnumSubkey(key, i, name, &size) != platform::kOk) continue;
      platform::KeyHandle child = platform::kNoKey;
      if (registry.OpenKey(key, name, platform::Access::kRead, &child) != platform::kOk) continue;
      pending.emplace_back(child, (path.empty() ? "" : path + "\\") + Text(name).Upper().bytes());
    }
    registry.CloseKey(key);
  }
  return snapshot;
}

// Both roots of the host backend's system registry, as "HKLM\\…" and "HKCU\\…".
inline Machine WholeMachine() {
  platform::HostRegistry& registry = platform::HostSystemRegistry();
  Machine machine = Snapshot(registry, platform::kLocalMachine, "HKLM");
  machine.merge(Snapshot(registry, platform::kCurrentUser, "HKCU"));
  return machine;
}

// A readable list of what differs between two snapshots (empty: nothing).
inline std::string Differences(const RegistrySnapshot& before, const RegistrySnapshot& after) {
  const auto describe = [](const StoredValue& value) {
    return "type " + std::to_string(value.type) + " \"" + Escaped(value.Bytes()) + "\"";
  };
  std::string out;
  for (const auto& [path, key] : before) {
    const auto it = after.find(path);
    if (it == after.end()) {
      out += "key gone: " + Escaped(path) + "\n";
      continue;
    }
    if (key.subkeys != it->second.subkeys) out += "subkey count changed: " + Escaped(path) + "\n";
    for (const auto& [name, value] : key.values) {
      const auto v = it->second.values.find(name);
      if (v == it->second.values.end()) {
        out += "value gone: " + Escaped(path) + " " + Escaped(name) + "\n";
      } else if (v->second != value) {
        out += "value changed: " + Escaped(path) + " " + Escaped(name) + ": " + describe(value) + " -> " +
               describe(v->second) + "\n";
      }
    }
    for (const auto& [name, value] : it->second.values) {
      if (!key.values.count(name)) out += "value added: " + Escaped(path) + " " + Escaped(name) + "\n";
    }
  }
  for (const auto& [path, key] : after) {
    if (!before.count(path)) out += "key added: " + Escaped(path) + "\n";
  }
  return out;
}

// The lines of two maps of text that differ, for a failure message.
inline std::string Differences(const std::map<std::string, std::string>& a,
                               const std::map<std::string, std::string>& b) {
  std::string out;
  for (const auto& [key, value] : a) {
    const auto other = b.find(key);
    if (other == b.end()) {
      out += "  only before: " + key + " = " + value + "\n";
    } else if (other->second != value) {
      out += "  " + key + ": " + value + " -> " + other->second + "\n";
    }
  }
  for (const auto& [key, value] : b) {
    if (!a.count(key)) out += "  only after: " + key + " = " + value + "\n";
  }
  return out;
}

// Hands every call on to a host registry and keeps each key that a call
// could change as it was before the first such call: a snapshot of only
// what a run touched, taken as it goes, to compare with the machine after
// at those keys alone. Calls that only read pass straight through.
class RegistryJournal : public platform::ForwardingRegistry {
 public:
  explicit RegistryJournal(platform::HostRegistry& host) : ForwardingRegistry(host), host_(host) {}

  long CreateKey(platform::KeyHandle parent, const char* path, platform::KeyHandle* out) override {
    NoteKeysItCanChange(parent, path);
    return real().CreateKey(parent, path, out);
  }
  long SetValue(platform::KeyHandle key, const char* name, std::uint32_t type, const unsigned char* data,
                std::uint32_t size) override {
    NoteKeysItCanChange(key, "");
    return real().SetValue(key, name, type, data, size);
  }
  long DeleteKey(platform::KeyHandle parent, const char* subkey) override {
    NoteKeysItCanChange(parent, subkey);
    return real().DeleteKey(parent, subkey);
  }
  long DeleteValue(platform::KeyHandle key, const char* name) override {
    NoteKeysItCanChange(key, "");
    return real().DeleteValue(key, name);
  }

  // The keys below `root` that a call could have changed, as they were
  // before it (a key that was not there is left out) and as they are now.
  RegistrySnapshot Before(platform::KeyHandle root) const {
    RegistrySnapshot before;
    for (const auto& [where, key] : touched_) {
      if (where.first == root && key) before[where.second] = *key;
    }
    return before;
  }
  RegistrySnapshot After(platform::KeyHandle root) const {
    RegistrySnapshot after;
    for (const auto& [where, key] : touched_) {
      if (where.first != root) continue;
      if (std::optional<KeySnapshot> now = ReadKeyAt(host_, root, where.second)) after[where.second] = *now;
    }
    return after;
  }
  // What changed below `root` (empty: nothing).
  std::string Changes(platform::KeyHandle root) const { return Differences(Before(root), After(root)); }

 private:
  // A key as the registry names it: its root and upper-cased path.
  using Where = std::pair<platform::KeyHandle, std::string>;

  // Keeps, unless kept already, the keys that a call on `path` below the
  // open key `parent` could change: the last key on the way that is there,
  // as the first key made below it changes its count of subkeys, or the
  // last two when all are there, as a key deleted changes its parent's; and
  // every key below it. Empty parts are skipped, as the registry skips them.
  void NoteKeysItCanChange(platform::KeyHandle parent, const char* path) {
    if (host_.KeyPath(parent, &where_.first, &level_path_) != platform::kOk) return;
    size_t count = 0;
    Level(count++).assign(level_path_);
    // Split at backslashes between characters: a trail byte 5C is none.
    const size_t size = path == nullptr ? 0 : std::strlen(path);
    for (size_t start = 0, i = 0; i <= size;) {
      if (i < size && path[i] != '\\') {
        i += IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < size ? 2 : 1;
        continue;
      }
      if (i > start) {
        std::string& level = Level(count);
        level.assign(Level(count - 1));
        if (!level.empty()) level += '\\';
        level += Text(path + start, i - start).Upper().bytes();
        ++count;
      }
      start = ++i;
    }
    // Looked for from the bottom: most calls are on keys that are there.
    size_t there = count - 1;
    while (there > 0 && !IsThere(where_.first, Level(there))) --there;
    for (size_t i = there == 0 || there + 1 < count ? there : there - 1; i < count; ++i) {
      where_.second = Level(i);
      Note(where_);
    }
  }
  // Room for the path of each level, kept from call to call.
  std::string& Level(size_t index) {
    if (levels_.size() <= index) levels_.resize(index + 1);
    return levels_[index];
  }
  bool IsThere(platform::KeyHandle root, const std::string& path) {
    platform::KeyHandle key = platform::kNoKey;
    if (host_.OpenKey(root, path.c_str(), platform::Access::kRead, &key) != platform::kOk) return false;
    host_.CloseKey(key);
    return true;
  }
  void Note(const Where& where) {
    if (!touched_.count(where)) touched_[where] = ReadKeyAt(host_, where.first, where.second);
  }

  platform::HostRegistry& host_;
  std::map<Where, std::optional<KeySnapshot>> touched_;
  std::vector<std::string> levels_;
  Where where_;
  std::string level_path_;
};

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_MACHINE_SNAPSHOT_H_
