// The install folder as Uninstall.exe holds it, and its deletion: every
// level opened once from the drive's root without following a link and
// held open until the uninstaller ends, so that what was checked is what
// goes, and nothing above it can be renamed meanwhile.
#ifndef QUORIN_CORE_UNINSTALL_FILES_H_
#define QUORIN_CORE_UNINSTALL_FILES_H_

#include <vector>

#include "core/held_folders.h"
#include "core/install_ui.h"
#include "platform/files.h"
#include "platform/system_folders.h"
#include "text/text.h"

namespace quorin {

// The install folder and every folder above it, open: `levels` holds at
// least the install folder's name, and chain[chain.size() - 2] is the
// chosen folder (or the root).
struct HeldInstallFolder : HeldFolder {
  bool judged = false;  // its volume keeps permissions
};

// Opens the absolute folder `install_folder` into `*held`, level by level
// from its root, never following a link: kOpened, or how the first level
// that did not open failed (kMissing, kLink, kRefused), the levels above it
// held open.
Reached OpenInstallFolder(const Text& install_folder, platform::FileSystem& files, HeldInstallFolder* held);

enum class RemovalOutcome {
  kDone,     // everything went but what is kept on purpose (see RemoveInstallFolder)
  kLeft,     // the user chose Ignore for something: it and the program stay
  kAborted,  // the user chose Abort: what was left stays
};

// Deletes what the held install folder holds, and then the folder, in an
// order that running the uninstaller again can always finish:
// 1. Everything in it but the program file `program_name` (the running
//    uninstaller; empty for none), through handles, deepest first: a link
//    goes as a link, never followed; a file with more names loses only this
//    one. An entry that cannot be deleted asks Abort/Retry/Ignore with its
//    path; Ignore leaves it, and then the program and the folders stay too
//    (kLeft), Abort stops (kAborted).
// 2. The program file is moved, by handle, into a new folder in the drive's
//    root ("Quorin.uninstall-" and eight random hex digits, made new, with
//    the list of a folder under Program Files): Windows renames a running
//    program's file but does not delete it. On a fixed disk that keeps
//    permissions, that file and folder are given to Windows to delete at
//    the next restart, by their final paths; elsewhere the path could lead
//    to what another user put there, so they stay for hand removal. A move that fails asks as a
//    deletion does, and nothing is scheduled.
// 3. The install folder goes, and then the chosen folder above it when it
//    is empty, was made by the setup program (its list is exactly the one
//    the setup program gives), and is neither a drive's root nor a folder
//    Windows or the shell keeps. Each goes only when the folder holding it
//    lets nobody but trusted accounts make a folder there; otherwise it
//    stays, empty and protected, so that nobody else can make the path that
//    an entry left elsewhere (another account's trusted paths) names. On a
//    volume that keeps no permissions both go when empty.
// The last step of 3 on its own, for an install folder that is gone
// already (an uninstallation stopped after deleting it): deletes the
// chosen folder held as the last level of `held` (whose install folder is
// missing) by the same rule. Nothing when it holds anything.
void RemoveChosenFolder(HeldInstallFolder& held, platform::FileSystem& files,
                        platform::SystemFolders& folders);

RemovalOutcome RemoveInstallFolder(HeldInstallFolder& held, const Text& program_name,
                                   platform::FileSystem& files, platform::SystemFolders& folders,
                                   MessageBoxes& boxes);

}  // namespace quorin

#endif  // QUORIN_CORE_UNINSTALL_FILES_H_
