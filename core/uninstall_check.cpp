/*
 * Answers two questions about an install folder already held open: whether the permissions down
 * its chain can be trusted, and whether the registry records that very folder. The loaders are
 * gathered first, from discovery and from a walk over both registry views, and then passed to
 * FindInstallRecord, which opens each recorded folder and compares final paths. Spellings that
 * lead to the folder are collected in the record for the caller's registry cleanup. The functions
 * read the registry and change nothing in it, and FindInstallRecord expects the install folder to
 * be the last node of the held chain.
 */
#include "core/uninstall_check.h"

#include "core/demand_load.h"
#include "core/discovery.h"
#include "core/held_folders.h"
#include "core/install_folder.h"
#include "core/release_table.h"
#include "core/uninstall_entry.h"
#include "text/path.h"

namespace quorin {

using platform::Access;
using platform::FileSecurity;
using platform::RegKey;

namespace {

// True when `name` starts with `prefix` in any ASCII letter case.
bool StartsWith(const Text& name, const char* prefix) {
  const Text head = name.Left(Text(prefix).size());
  return head.EqualsIgnoringAsciiCase(prefix);
}

// Adds `text` to `list` unless it holds it already (SameFolderText).
void AddOnce(TextList* list, const Text& text) {
  for (const Text& known : *list) {
    if (SameFolderText(known, text)) return;
  }
  list->push_back(text);
}

// Adds the path of every "ACAD-*" key below every "R*" key of `root_path`.
void AddReleaseInstallationKeys(platform::Registry& registry, const Text& root_path, TextList* keys) {
  const RegKey root = RegKey::Open(registry, platform::kLocalMachine, root_path, Access::kRead);
  if (!root.valid()) return;
  const std::uint32_t releases = root.SubkeyCount();
  for (std::uint32_t r = 0; r < releases; ++r) {
    Text release;
    if (!root.SubkeyName(r, &release) || !StartsWith(release, "R")) continue;
    const RegKey release_key = RegKey::Open(registry, root.get(), release, Access::kRead);
    // A release key that does not open counts as holding no installations, so the walk goes on
    // with the next release.
    const std::uint32_t installations = release_key.valid() ? release_key.SubkeyCount() : 0;
    for (std::uint32_t i = 0; i < installations; ++i) {
      Text installation;
      if (!release_key.SubkeyName(i, &installation) || !StartsWith(installation, "ACAD-")) continue;
      AddOnce(keys, root_path + "\\" + release + "\\" + installation + "\\");
    }
  }
}

// The folder part of a LOADER ("C:\a\Q-Velmarix\Quorin2021.ARX"); empty
// when it names no file in a folder.
Text FolderOfLoader(const Text& loader) { return LastLevelOf(loader).empty() ? Text() : ParentOf(loader); }

}  // namespace

bool IsTrustedInstallFolder(const HeldInstallFolder& held, platform::FileSystem& files) {
  if (!held.judged) return true;
  const std::string user = files.RunningUserSid();
  FileSecurity above;
  if (!files.ReadNodeSecurity(held.chain.front().get(), &above)) return false;
  // Starts at 1 because the root has no folder above it to be judged with: its list serves only as
  // `above` for the first level.
  for (size_t level = 1; level < held.chain.size(); ++level) {
    FileSecurity own;
    if (!files.ReadNodeSecurity(held.chain[level].get(), &own) || !IsTrustedFolder(own, &above, user)) {
      return false;
    }
    above = own;
  }
  return true;
}

std::vector<QuorinLoader> FindQuorinLoaders(platform::Registry& registry) {
  TextList keys;
  AcadReleaseTable table;
  DiscoverAcadReleases(table, registry);
  for (int index = 0; index < kReleaseCount; ++index) {
    for (const Text& key : table.InstallationKeys(index)) AddOnce(&keys, key);
  }
  AddReleaseInstallationKeys(registry, kWow64AcadRoot, &keys);
  AddReleaseInstallationKeys(registry, kNativeAcadRoot, &keys);

  return ReadDemandLoadEntries(registry, keys);
}

bool FindInstallRecord(const HeldInstallFolder& held, const std::vector<QuorinLoader>& loaders,
                       platform::FileSystem& files, platform::SystemFolders& folders,
                       platform::Registry& registry, InstallRecord* record) {
  *record = InstallRecord();
  // Without a final path there is nothing to compare with, and two empty paths would count as
  // equal in leads_here.
  const Text final_path = folders.FinalPathOf(held.chain.back());
  if (final_path.empty()) return false;
  record->folders.push_back(held.folder);
  // Two spellings stay when the program was started through a substituted drive: X:\Q-Velmarix
  // and, say, C:\Apps\Q-Velmarix.
  AddOnce(&record->folders, final_path);

  // Whether the recorded folder text `recorded` leads to the held folder.
  const auto leads_here = [&](const Text& recorded) {
    if (recorded.empty()) return false;
    platform::OpenNode node;
    return OpenFolderFromRoot(files, recorded, &node) == Reached::kOpened &&
           SameFolderText(folders.FinalPathOf(node), final_path);
  };

  Text location;
  if (ReadUninstallLocation(registry, &location) && leads_here(location)) {
    record->entry_names_it = true;
    // Kept as written, since RemoveUninstallEntry later compares it with the text in the registry.
    record->entry_location = location;
    AddOnce(&record->folders, location);
  }
  bool loader_names_it = false;
  // Each folder text is opened at most once, however many releases load from it. The loop does not
  // stop at the first match, because every spelling must reach `folders`.
  TextList looked_at;
  for (const QuorinLoader& entry : loaders) {
    const Text folder = FolderOfLoader(entry.loader);
    bool seen = false;
    for (const Text& known : looked_at) seen = seen || SameFolderText(known, folder);
    if (seen) continue;
    looked_at.push_back(folder);
    if (leads_here(folder)) {
      loader_names_it = true;
      AddOnce(&record->folders, folder);
    }
  }
  return record->entry_names_it || loader_names_it;
}

}  // namespace quorin
