#include "core/trusted_paths.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/uninstall_entry.h"
#include "text/path.h"

namespace quorin {

using platform::Access;
using platform::RegKey;

namespace {

// Attempts at reading a value whose size changes between asking its size and
// reading it; past them the profile is left alone rather than cut or lost.
constexpr int kReadAttempts = 3;

// "parent\name\last", made whole at once: one trailing backslash of `name`
// goes before a part is appended. Names read from the registry never end in
// one, so the paths are used as built; a name ending in 乗 (trail byte 0x5C)
// keeps it.
Text PathBelow(const Text& parent, const Text& name, const char* last) {
  const size_t name_size = name.EndsWithChar('\\') ? name.size() - 1 : name.size();
  std::string path;
  path.reserve(parent.size() + name_size + std::strlen(last) + 2);
  path.append(parent.bytes()).append(1, '\\').append(name.bytes(), 0, name_size).append(1, '\\').append(last);
  return Text(std::move(path));
}

}  // namespace

bool ReadTrustedPaths(platform::Registry& registry, const Text& path, Text* current, std::uint32_t* type) {
  *current = Text();
  *type = platform::kRegSz;
  // Only a key or a value that is not there is an empty list: one that is
  // there but cannot be read could still be written, and would be lost.
  RegKey key;
  const long opened = RegKey::Open(registry, platform::kCurrentUser, path, Access::kDefault, &key);
  if (opened == platform::kFileNotFound) return true;
  if (opened != platform::kOk) return false;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    std::uint32_t size = 0;
    const long result = key.QueryValueSize(kTrustedPathsValue, &size);
    if (result == platform::kFileNotFound) return true;
    if (result != platform::kOk) return false;
    // One byte more than the data, so that data stored without its NUL
    // still comes back as a terminated text.
    std::string data;
    std::uint32_t read_type = platform::kRegNone;
    if (key.ReadValue(kTrustedPathsValue, size + 1, &read_type, &data) != platform::kOk) continue;
    if (read_type != platform::kRegSz && read_type != platform::kRegExpandSz) return false;
    const size_t nul = data.find('\0');
    if (nul != std::string::npos && data.find_first_not_of('\0', nul) != std::string::npos) return false;
    *current = Text(data.substr(0, nul));
    *type = read_type;
    return true;
  }
  return false;
}

void ListSubkeys(const RegKey& key, TextList& names) {
  const std::uint32_t count = key.SubkeyCount();
  names.reserve(names.size() + count);
  for (std::uint32_t i = 0; i < count; ++i) {
    Text name;
    // An empty name would make the key itself pass for its own subkey.
    if (!key.SubkeyName(i, &name)) continue;
    const RegKey subkey = RegKey::Open(key.registry(), key.get(), name, Access::kRead);
    if (subkey.valid()) names.push_back(name);
  }
}

Text TrustedPathsWithFolder(const Text& current, const Text& folder) {
  // Two bytes cannot hold a folder: such a value is replaced, not extended.
  if (current.size() <= 2) return folder;
  const Text list = current.Upper();
  const Text upper_folder = folder.Upper();
  if (list.Contains(upper_folder)) return list;
  return list + ";" + upper_folder;
}

TextList ProfileVariablesKeys(platform::Registry& registry) {
  // Every installation of every release key of the user, whether or not
  // discovery found it on the machine or the user selected it.
  TextList variables_keys;
  const RegKey user = RegKey::Open(registry, platform::kCurrentUser, Text(), Access::kDefault);
  if (!user.valid()) return variables_keys;
  const Text acad_root(kUserAcadRoot);
  const RegKey root = RegKey::Open(registry, user.get(), acad_root, Access::kRead);
  const std::uint32_t count = root.SubkeyCount();
  TextList installations;  // of one release, then of the next
  TextList profiles;       // of one installation, then of the next
  for (std::uint32_t i = 0; i < count; ++i) {
    Text release_name;
    if (!root.SubkeyName(i, &release_name)) continue;
    const RegKey release_key = RegKey::Open(registry, root.get(), release_name, Access::kRead);
    if (!release_key.valid()) continue;
    installations.clear();
    ListSubkeys(release_key, installations);
    const Text release_path = JoinPath(acad_root, release_name);
    for (const Text& installation : installations) {
      const Text profiles_path = PathBelow(release_path, installation, "Profiles");
      const RegKey profiles_key = RegKey::Open(registry, user.get(), profiles_path, Access::kRead);
      if (!profiles_key.valid()) continue;
      profiles.clear();
      ListSubkeys(profiles_key, profiles);
      for (const Text& profile : profiles) {
        // Whether or not the profile has one yet: it is created below.
        variables_keys.push_back(PathBelow(profiles_path, profile, "Variables"));
      }
    }
  }
  return variables_keys;
}

void AddTrustedPath(const AcadReleaseTable& table, platform::Registry& registry) {
  const TextList variables_keys = ProfileVariablesKeys(registry);
  for (const Text& path : variables_keys) {
    Text current;
    std::uint32_t type = platform::kRegSz;
    if (!ReadTrustedPaths(registry, path, &current, &type)) continue;
    const Text updated = TrustedPathsWithFolder(current, table.installFolder);
    const RegKey variables = RegKey::Create(registry, platform::kCurrentUser, path);
    // Written back even when unchanged: the list is stored upper-cased. A
    // list of REG_EXPAND_SZ stays one, so that its %variables% still expand.
    if (variables.valid()) variables.WriteText(kTrustedPathsValue, updated, type);
  }
}

Text TrustedPathsWithoutFolder(const Text& current, const Text& folder, bool* removed) {
  *removed = false;
  const Text folder_key = FolderTextKey(folder);
  Text kept;
  bool first = true;
  for (size_t start = 0;;) {
    // ';' (0x3B) is never the trail byte of a character, which is 0x40 or
    // more: a search of the bytes finds only separators, in one pass over
    // the list.
    const size_t end = current.bytes().find(';', start);
    const Text entry(
        current.bytes().substr(start, end == std::string::npos ? std::string::npos : end - start));
    // The key is as long as the text less a trailing backslash: an entry of
    // another length names another folder, and needs no key of its own.
    const bool may_name = entry.size() == folder_key.size() || entry.size() == folder_key.size() + 1;
    if (may_name && FolderTextKey(entry) == folder_key) {
      *removed = true;
    } else {
      if (!first) kept += ';';
      kept += entry;
      first = false;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return kept;
}

void RemoveTrustedPath(const TextList& folders, platform::Registry& registry) {
  for (const Text& path : ProfileVariablesKeys(registry)) {
    Text current;
    std::uint32_t type = platform::kRegSz;
    if (!ReadTrustedPaths(registry, path, &current, &type)) continue;
    bool changed = false;
    for (const Text& folder : folders) {
      bool removed = false;
      current = TrustedPathsWithoutFolder(current, folder, &removed);
      changed = changed || removed;
    }
    if (!changed) continue;
    const RegKey variables = RegKey::Open(registry, platform::kCurrentUser, path, Access::kDefault);
    if (!variables.valid()) continue;
    if (current.empty()) {
      registry.DeleteValue(variables.get(), kTrustedPathsValue);
    } else {
      variables.WriteText(kTrustedPathsValue, current, type);
    }
  }
}

}  // namespace quorin
