// The program's entry in Windows' list of installed programs ("Apps &
// features", "Programs and Features"): written by the setup program when
// the payload brings Uninstall.exe, taken back by Uninstall.exe.
#ifndef QUORIN_CORE_UNINSTALL_ENTRY_H_
#define QUORIN_CORE_UNINSTALL_ENTRY_H_

#include <cstdint>

#include "platform/files.h"
#include "platform/registry.h"
#include "text/text.h"

namespace quorin {

// Below HKEY_LOCAL_MACHINE, in the native (64-bit) view of this 64-bit
// program: the list of installed programs and the program's own key in it.
inline const char kUninstallListKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline const char kUninstallEntryName[] = "Quorin";

// The uninstaller's file name, as the payload brings it and the list runs it.
inline const char kUninstallerName[] = "Uninstall.exe";

// What the entry says besides the install folder.
inline const char kEntryDisplayName[] = "Quorin";
inline const char kEntryPublisher[] = "Quorin";

// True when `a` and `b` name the same folder as texts: equal but for
// letter case (double-byte letters too) and one trailing backslash each.
bool SameFolderText(const Text& a, const Text& b);
// The form in which the texts of one folder, as SameFolderText sees them,
// are equal: to compare many texts with one folder, made once for it.
Text FolderTextKey(const Text& folder);

// True when `path` names an entry directly in `folder` (no trailing
// backslash): the folder, one backslash and a name without another, the
// folder compared as SameFolderText does, by whole characters.
bool NamesEntryIn(const Text& path, const Text& folder);

// Writes the entry for the install folder `install_folder` (no trailing
// backslash), replacing an earlier one whole: DisplayName, DisplayVersion
// `display_version`, Publisher, InstallLocation, UninstallString (the
// quoted path of Uninstall.exe in the folder), DisplayIcon (that path),
// NoModify and NoRepair 1, EstimatedSize `size_kb` (kilobytes). False when
// the key cannot be made or a value not written.
bool WriteUninstallEntry(platform::Registry& registry, const Text& install_folder,
                         const Text& display_version, std::uint32_t size_kb);

// The size of the files in the open `install_folder` and in its folders
// one level down (the extension drawing library), in kilobytes rounded up,
// for EstimatedSize; links are not counted. 0 for a folder not open.
std::uint32_t InstalledSizeKb(platform::FileSystem& files, const platform::OpenNode& install_folder);

// The InstallLocation of the entry, read whole whatever its length; false
// when there is no entry or no such text.
bool ReadUninstallLocation(platform::Registry& registry, Text* location);

// Deletes the entry when its InstallLocation is `install_folder`
// (SameFolderText); an entry of another folder stays. True when it was
// deleted.
bool RemoveUninstallEntry(platform::Registry& registry, const Text& install_folder);

}  // namespace quorin

#endif  // QUORIN_CORE_UNINSTALL_ENTRY_H_
