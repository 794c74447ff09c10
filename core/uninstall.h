// Takes Quorin away again, as Uninstall.exe does from the install folder:
// what the setup program wrote into the registry, and the install folder
// with everything in it. The fonts and the 2008 plot driver in AutoCAD's
// folders stay (drawings may use the fonts). It knows no window: the
// uninstaller's boxes go through UninstallUi.
#ifndef QUORIN_CORE_UNINSTALL_H_
#define QUORIN_CORE_UNINSTALL_H_

#include "core/install_ui.h"
#include "platform/platform.h"
#include "platform/system_folders.h"
#include "text/text.h"

namespace quorin {

// What the uninstaller asks of the user besides the boxes of MessageBoxes.
class UninstallUi : public MessageBoxes {
 public:
  // A Retry/Cancel box with the warning icon; true only for Retry (false
  // too when the box could not be shown).
  virtual bool AskRetryCancel(const Text& text, const Text& title) = 0;
};

// The install folder that the program file `program_path` lies in: its
// folder when that is an absolute folder whose last level is "Q-Velmarix"
// in any letter case; empty otherwise.
Text InstallFolderOfProgram(const Text& program_path);

// Deletes, below every installation key of every release that discovery
// finds (both views), each "Applications\Quorin<year>" (2007..2027) and
// "Applications\Quorin2010_32" whose LOADER names a file directly in
// `install_folder` (NamesEntryIn). An entry of another folder stays, and so
// does "Applications". One that has subkeys of its own, which the setup
// program could not replace, loses only LOADER and LOADCTRLS.
void RemoveDemandLoadEntries(const Text& install_folder, platform::Registry& registry);

// The list `current` of "TRUSTEDPATHS" without its entries equal to
// `folder` (letter case ignored, with or without one trailing backslash);
// the other entries, empty ones too, byte for byte and in order. `*removed`
// says whether any went.
Text TrustedPathsWithoutFolder(const Text& current, const Text& folder, bool* removed);

// Takes `install_folder` out of "TRUSTEDPATHS" of every profile of the
// current user (TrustedPathsWithoutFolder), keeping the value's type; a
// value left empty is deleted. A list that the setup program leaves alone
// (ReadTrustedPaths: no string, more after its NUL, unreadable) is left
// alone here too; one without the folder is not written.
void RemoveTrustedPath(const Text& install_folder, platform::Registry& registry);

enum class RemovalOutcome {
  kDone,     // everything went, but what the user chose to leave
  kAborted,  // the user chose Abort: what was left stays
};

// Deletes `install_folder` and everything in it, through handles: every
// level opened from the drive's root without following a link, each entry
// deleted by its name from its folder's handle, deepest first. A link goes
// as a link, never followed; a file with more names loses only this one;
// a folder that became a link meanwhile goes as a link. An entry that
// cannot be deleted asks Abort/Retry/Ignore with its path; Ignore leaves
// it, and the folders holding it stay without another box.
//
// The program file `program_name` of the folder (the running uninstaller,
// which Windows does not delete) is first moved, by handle, into a fresh
// folder made in the drive's root that only administrators may change,
// and that file and folder are given to Windows to delete at the next
// restart.
//
// Then the chosen folder above the install folder goes when it is empty
// now and is neither a drive's root nor a folder that Windows or the shell
// keeps (IsSystemKeptFolder); otherwise, or when it cannot be told, it
// stays, silently.
RemovalOutcome RemoveInstallFolder(const Text& install_folder, const Text& program_name,
                                   platform::FileSystem& files, platform::SystemFolders& folders,
                                   MessageBoxes& boxes);

enum class UninstallOutcome {
  kNotInstallFolder,  // started from another folder: its box shown, nothing changed
  kDeclined,          // the user answered No: nothing changed
  kAcadRunning,       // AutoCAD runs and the user chose Cancel: nothing changed
  kAborted,           // the registry is clean, the user aborted the deletion of files
  kCompleted,         // everything went and the completion box was shown
};

// Runs Uninstall.exe whose file is `program_path`: the install folder
// check, the question (default No), the AutoCAD check (Retry/Cancel as long
// as it runs), then the registry (demand-load entries, trusted paths, the
// entry in the list of installed programs), then the files, then the
// completion box. Returns how it ended.
UninstallOutcome RunUninstall(const Text& program_path, const platform::Platform& system,
                              platform::SystemFolders& folders, UninstallUi& ui);

}  // namespace quorin

#endif  // QUORIN_CORE_UNINSTALL_H_
