#include "fuzz/fuzz_support.h"

#include <utility>

#include "platform/host/reg_file.h"

namespace quorin::fuzz {

using platform::Access;
using platform::HostRegistry;
using platform::KeyHandle;

HostRegistry& FreshRegistry() {
  static HostRegistry* registry = new HostRegistry();
  registry->Clear();
  return *registry;
}

std::string Escaped(const std::string& bytes) {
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

namespace {

std::string Describe(const StoredValue& value) {
  std::string data(value.data.begin(), value.data.end());
  return "type " + std::to_string(value.type) + " \"" + Escaped(data) + "\"";
}

}  // namespace

RegistrySnapshot Snapshot(HostRegistry& registry, KeyHandle root) {
  RegistrySnapshot snapshot;
  // Keys still to visit: their open handle and upper-cased path. Walked
  // with a list, not recursion, as the machines can be deep.
  std::vector<std::pair<KeyHandle, std::string>> pending;
  KeyHandle top = platform::kNoKey;
  if (registry.OpenKey(root, "", Access::kRead, &top) != platform::kOk) return snapshot;
  pending.emplace_back(top, "");
  while (!pending.empty()) {
    const auto [key, path] = pending.back();
    pending.pop_back();
    KeySnapshot& entry = snapshot[path];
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
    for (std::uint32_t i = 0; i < count; ++i) {
      char name[1024] = {};
      std::uint32_t size = sizeof name;
      if (registry.EnumSubkey(key, i, name, &size) != platform::kOk) continue;
      KeyHandle child = platform::kNoKey;
      if (registry.OpenKey(key, name, Access::kRead, &child) != platform::kOk) continue;
      const std::string child_path = (path.empty() ? "" : path + "\\") + Text(name).Upper().bytes();
      pending.emplace_back(child, child_path);
    }
    registry.CloseKey(key);
  }
  return snapshot;
}

std::string Differences(const RegistrySnapshot& before, const RegistrySnapshot& after) {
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
      } else if (!(v->second == value)) {
        out += "value changed: " + Escaped(path) + " " + Escaped(name) + ": " + Describe(value) + " -> " +
               Describe(v->second) + "\n";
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

int LoadRegTextLeniently(HostRegistry& registry, const std::string& text) {
  static const std::string kHeader = "REGEDIT4\n";
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A hex list goes on over the lines that follow a trailing backslash.
    if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\\' &&
        lines.back().find("=hex") != std::string::npos) {
      lines.back() += "\n" + line;
    } else {
      lines.push_back(std::move(line));
    }
    start = end + 1;
  }
  int applied = 0;
  std::string key_line;
  for (const std::string& line : lines) {
    if (line.empty() || line == "REGEDIT4" || line.rfind("Windows Registry Editor", 0) == 0) continue;
    const bool is_key = line.front() == '[';
    const std::string one = kHeader + (is_key ? "" : key_line + "\n") + line + "\n";
    if (platform::LoadRegText(registry, one, nullptr)) ++applied;
    if (is_key) key_line = line;
  }
  return applied;
}

}  // namespace quorin::fuzz
