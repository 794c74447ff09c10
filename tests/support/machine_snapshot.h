// The whole host registry as text, to compare a machine before and after
// (the host backend only: it walks the in-memory registry).
#ifndef QUORIN_TESTS_SUPPORT_MACHINE_SNAPSHOT_H_
#define QUORIN_TESTS_SUPPORT_MACHINE_SNAPSHOT_H_

#include <map>
#include <string>
#include <vector>

#include "platform/host/host_registry.h"
#include "platform/registry.h"
#include "text/text.h"

namespace quorin::testing {

// Every key and value of the host registry below `root`: "PATH" for a key,
// "PATH|NAME" for a value, mapped to "TYPE:DATA" (a string in code page
// 936). Names in upper case, as the registry compares them.
using Machine = std::map<std::string, std::string>;

inline void ReadMachine(platform::HostRegistry& registry, platform::KeyHandle key, const std::string& path,
                        Machine* machine) {
  (*machine)[path] = "";
  std::vector<Text> names;
  registry.ValueNames(key, &names);
  for (const Text& name : names) {
    std::uint32_t type = 0, size = 0;
    registry.QueryValue(key, name.c_str(), &type, nullptr, &size);
    std::vector<unsigned char> bytes(size + 1);
    registry.QueryValue(key, name.c_str(), &type, bytes.data(), &size);
    (*machine)[path + "|" + name.Upper().bytes()] =
        std::to_string(type) + ":" + std::string(bytes.begin(), bytes.begin() + size);
  }
  std::uint32_t count = 0;
  registry.QuerySubkeyCount(key, &count);
  for (std::uint32_t i = 0; i < count; ++i) {
    char name[256] = {};
    std::uint32_t size = sizeof name;
    if (registry.EnumSubkey(key, i, name, &size) != platform::kOk) continue;
    const platform::RegKey child = platform::RegKey::Open(registry, key, name, platform::Access::kRead);
    ReadMachine(registry, child.get(), path + "\\" + Text(name).Upper().bytes(), machine);
  }
}

inline Machine WholeMachine() {
  platform::HostRegistry& registry = platform::HostSystemRegistry();
  Machine machine;
  ReadMachine(registry, platform::kLocalMachine, "HKLM", &machine);
  ReadMachine(registry, platform::kCurrentUser, "HKCU", &machine);
  return machine;
}

// The lines of `a` and `b` that differ, for a failure message.
inline std::string Differences(const Machine& a, const Machine& b) {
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

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_MACHINE_SNAPSHOT_H_
