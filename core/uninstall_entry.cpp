/*
 * Writes, measures, reads and deletes the program's key in the list of installed programs, and
 * holds the text comparison of folders that the other uninstall code relies on. InstallLocation
 * ties the two ends together: WriteUninstallEntry stores it, ReadUninstallLocation reads it back,
 * and RemoveUninstallEntry deletes the key only when it matches the caller's folder. The
 * comparison works on text alone and opens no folder.
 */
#include "core/uninstall_entry.h"

#include <vector>

#include "core/held_folders.h"
#include "text/path.h"

namespace quorin {

using platform::RegKey;

Text FolderTextKey(const Text& folder) { return WithoutTrailingBackslash(folder).Upper(); }

bool SameFolderText(const Text& a, const Text& b) { return FolderTextKey(a) == FolderTextKey(b); }

bool NamesEntryIn(const Text& path, const Text& folder) {
  // Character by character: a trail byte 0x5C is no backslash.
  return !LastLevelOf(path).empty() && !ParentOf(path).empty() && !folder.empty() &&
         ParentOf(path).Upper() == WithoutTrailingBackslash(folder).Upper();
}

bool WriteUninstallEntry(platform::Registry& registry, const Text& install_folder,
                         const Text& display_version, std::uint32_t size_kb) {
  // Whole: values of an earlier entry go with it.
  const RegKey list =
      RegKey::Open(registry, platform::kLocalMachine, kUninstallListKey, platform::Access::kDefault);
  // The result is not looked at: on a first installation there is no key to delete.
  if (list.valid()) registry.DeleteKey(list.get(), kUninstallEntryName);
  const RegKey entry =
      RegKey::Create(registry, platform::kLocalMachine, JoinPath(kUninstallListKey, kUninstallEntryName));
  if (!entry.valid()) return false;
  const Text program = JoinPath(install_folder, kUninstallerName);
  // Stops at the first value that fails; the values written before it stay in the key.
  return entry.WriteText("DisplayName", kEntryDisplayName) == platform::kOk &&
         entry.WriteText("DisplayVersion", display_version) == platform::kOk &&
         entry.WriteText("Publisher", kEntryPublisher) == platform::kOk &&
         entry.WriteText("InstallLocation", install_folder) == platform::kOk &&
         entry.WriteText("UninstallString", "\"" + program + "\"") == platform::kOk &&
         entry.WriteText("DisplayIcon", program) == platform::kOk &&
         entry.WriteDword("NoModify", 1) == platform::kOk &&
         entry.WriteDword("NoRepair", 1) == platform::kOk &&
         entry.WriteDword("EstimatedSize", size_kb) == platform::kOk;
}

namespace {

// The bytes of the files in the open folder `folder`, and, `depth` levels
// down, of its folders' files.
std::uint64_t FolderBytes(platform::FileSystem& files, const platform::OpenNode& folder, int depth) {
  std::vector<platform::DirEntry> entries;
  // A folder that cannot be listed adds nothing, as the total is only an estimate for display.
  if (!files.ListChildren(folder.get(), &entries)) return 0;
  std::uint64_t bytes = 0;
  for (const platform::DirEntry& entry : entries) {
    if (platform::IsLinkEntry(entry)) continue;
    if ((entry.attributes & platform::kAttrDirectory) == 0) {
      bytes += entry.size;
    } else if (depth > 0) {
      // With depth 1 at the install folder, its subfolders are read with depth 0, and folders
      // inside those are skipped.
      platform::OpenNode child;
      if (OpenSubfolder(files, folder, entry.name, &child) == Reached::kOpened) {
        bytes += FolderBytes(files, child, depth - 1);
      }
    }
  }
  return bytes;
}

}  // namespace

std::uint32_t InstalledSizeKb(platform::FileSystem& files, const platform::OpenNode& install_folder) {
  if (!install_folder.valid()) return 0;
  // Rounds up: 1 byte gives 1 KB, 1025 bytes give 2, and no bytes give 0.
  const std::uint64_t kb = (FolderBytes(files, install_folder, 1) + 1023) / 1024;
  // EstimatedSize is a 32-bit value, so a larger total is held at the maximum instead of wrapping
  // to a small number.
  return kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kb);
}

bool ReadUninstallLocation(platform::Registry& registry, Text* location) {
  const RegKey entry =
      RegKey::Open(registry, platform::kLocalMachine, JoinPath(kUninstallListKey, kUninstallEntryName),
                   platform::Access::kRead);
  std::uint32_t size = 0;
  // The stored size is asked first and sets the limit for the read, so a long path is not cut to a
  // fixed length.
  return entry.valid() && entry.QueryValueSize("InstallLocation", &size) == platform::kOk &&
         entry.ReadText("InstallLocation", size + 1, location);
}

bool RemoveUninstallEntry(platform::Registry& registry, const Text& install_folder) {
  // Read whole, whatever its length: a longer folder is another folder.
  Text location;
  // An entry that cannot be read is left alone too, since nothing shows which folder it belongs
  // to.
  if (!ReadUninstallLocation(registry, &location) || !SameFolderText(location, install_folder)) return false;
  const RegKey list =
      RegKey::Open(registry, platform::kLocalMachine, kUninstallListKey, platform::Access::kDefault);
  return list.valid() && registry.DeleteKey(list.get(), kUninstallEntryName) == platform::kOk;
}

}  // namespace quorin
