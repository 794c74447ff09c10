// Takes Quorin away again, as Uninstall.exe does from the install folder:
// what the setup program wrote into the registry, and the install folder
// with everything in it (uninstall_files.h), once it is sure that the
// folder is an install of the setup program's (uninstall_check.h). The
// fonts and the 2008 plot driver in AutoCAD's folders stay (drawings may
// use the fonts). It knows no window: the uninstaller's boxes go through
// UninstallUi.
#ifndef QUORIN_CORE_UNINSTALL_H_
#define QUORIN_CORE_UNINSTALL_H_

#include <vector>

#include "core/install_ui.h"
#include "core/uninstall_check.h"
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

enum class UninstallOutcome {
  kNotInstallFolder,  // no install folder it may take away: its box shown, nothing changed
  kDeclined,          // the user answered No: nothing changed
  kAcadRunning,       // AutoCAD runs and the user chose Cancel: nothing changed
  kAborted,           // the user aborted the deletion of files: running it again finishes
  kLeft,              // the user chose Ignore for a file: said so; running it again finishes
  kCompleted,         // everything went and the completion box was shown
};

// Runs Uninstall.exe whose file is `program_path`.
// First, before it asks anything, its folder is opened from the drive's
// root without following links and held open; it goes on only when that is
// a trusted install folder (IsTrustedInstallFolder) that the registry
// records as installed (FindInstallRecord). Otherwise the "not an install
// folder" box, and nothing changed.
// Then the question (default No) and the AutoCAD check (Retry/Cancel as
// long as it runs), and then, in an order that running the entry's command
// again can always finish: the demand-load entries and the trusted paths
// of the folder in every spelling recorded; the folder's files, the
// program moved aside, the folders (RemoveInstallFolder); and last the
// entry in the list of installed programs. "卸载完成 !" only when all of
// it went; when the user left a file, a box names the folder that still
// holds it and the entry stays. Returns how it ended.
UninstallOutcome RunUninstall(const Text& program_path, const platform::Platform& system,
                              platform::SystemFolders& folders, UninstallUi& ui);

}  // namespace quorin

#endif  // QUORIN_CORE_UNINSTALL_H_
