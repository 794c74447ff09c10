// The install folder's owner and permissions. What AutoCAD's demand-load
// entry and trusted paths point to must be changeable by Administrators and
// SYSTEM only: the sub-folder "Q-Velmarix" always gets the list of a folder
// under Program Files, and so does the chosen folder above it when it is
// evidently the add-in's own. Links where a folder is expected are refused.
#ifndef QUORIN_CORE_INSTALL_FOLDER_H_
#define QUORIN_CORE_INSTALL_FOLDER_H_

#include "core/install_ui.h"
#include "platform/files.h"
#include "text/text.h"

namespace quorin {

enum class FolderPreparation {
  kReady,    // the folders are made (as far as they can be) and protected where they can be
  kRefused,  // a link was found and shown in a box; nothing else happened
};

// True for a folder text that names a drive's root or a share's: "D:",
// "D:\", "\\server\share", "\" or nothing.
bool IsDriveRoot(const Text& folder);

// Makes and protects `chosen_folder` (no trailing backslash) and
// `install_folder` (its "Q-Velmarix"), before anything is copied:
// - Refused, with the link box naming it and before anything is made or
//   changed: the chosen folder or the install folder is a junction or
//   symbolic link, or the install folder holds one at any depth.
// - Both folders are made, one level each; failures show up in the copies.
// - The install folder gets the Program Files list, owned by
//   Administrators, and everything already in it the list inherited from
//   there (links inside it are never followed).
// - The chosen folder gets the same when this call made it, or when it
//   holds nothing but the install folder, unless it is a drive root. One
//   the user filled with other things keeps its owner and list.
// - Where the volume keeps no permissions or refuses them (FAT, a share),
//   the folders are used as they are, after one box that says so.
// A link that turns up while protecting (put there meanwhile) is refused
// too, the protection made so far staying. Returns kRefused or kReady.
FolderPreparation PrepareInstallFolders(const Text& chosen_folder, const Text& install_folder,
                                        platform::FileSystem& files, MessageBoxes& boxes);

}  // namespace quorin

#endif  // QUORIN_CORE_INSTALL_FOLDER_H_
