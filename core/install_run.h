// One installation, from the user's click on "安  装" to the completion
// message: the AutoCAD check, the install folder, the payload copy, the
// registration and the support files, in that order. It knows no window:
// the setup dialog hands it the user's choices and shows what it asks for.
#ifndef QUORIN_CORE_INSTALL_RUN_H_
#define QUORIN_CORE_INSTALL_RUN_H_

#include "core/install_ui.h"
#include "core/release_table.h"
#include "platform/platform.h"
#include "text/path.h"
#include "text/text.h"

namespace quorin {

// The sub-folder of the chosen folder that the add-in is installed into.
inline const char kInstallSubfolder[] = "Q-Velmarix";

// What the user chose in the setup dialog when "安  装" was clicked.
struct InstallChoices {
  // The folder text as the user left it, perhaps with a trailing backslash.
  Text folder_text;
  ReleaseSelection selection;
  // The version as the dialog shows it ("2026.07.15"), for the entry in
  // the list of installed programs.
  Text display_version;
};

// What an installation asks of the setup dialog besides its boxes and the
// bar's step: the bar in place of the folder controls, and its set-up.
class InstallUi : public MessageBoxes, public ProgressBar {
 public:
  // The folder label, edit box and browse button give way to the bar.
  virtual void ShowProgressBar() = 0;
  // PBM_SETRANGE with `low`..`high`, PBM_SETSTEP, PBM_SETPOS.
  virtual void SetRange(int low, int high) = 0;
  virtual void SetStep(int step) = 0;
  virtual void SetPos(int position) = 0;
};

enum class InstallOutcome {
  kAcadWarned,         // AutoCAD runs: warned once, nothing else done
  kEmptyFolderText,    // nothing done; the dialog shows its error box
  kInvalidFolderText,  // nothing done; the dialog shows the picker's invalid-folder box
  kFolderRefused,      // the install folder is not safe: its box shown, nothing done
  kCancelled,          // the payload is missing or the user aborted its copy
  kCompleted,          // every step ran and the completion message was shown
};

// The install folder of a folder text, read as Win32 reads it
// (ReadFolderText), then "\Q-Velmarix": "D:\Tools\", "D:/Tools" and
// "D:\Tools\\" give "D:\Tools\Q-Velmarix", "D:" gives "D:\Q-Velmarix". False
// for a text ReadFolderText refuses.
bool ReadInstallFolder(const Text& folder_text, FolderPath* install_folder);

// Runs one click of "安  装":
// - While `*acad_check_pending` is set, a running AutoCAD is warned about
//   (the flag is then cleared) and the click ends there.
// - An empty folder text, or one that ReadInstallFolder refuses, ends it
//   with nothing done (the dialog shows the box). Every later step names
//   the install folder as ReadInstallFolder read it.
// - PrepareInstallFolders makes and protects the chosen folder and the
//   install folder; a refusal ends the click after its box, with nothing
//   made or written. The folders it hands on, open, are the ones the
//   copies and the size of the entry below go through.
// - The bar is shown (range 0..50, step 1, position 0); the payload and its
//   library are copied into the install folder; the folder is recorded as
//   the table's installFolder; the selected releases are registered
//   (demand loading, then the trusted paths); the support files are
//   copied. The bar steps after each of the three and is filled at the
//   end, then the completion message is shown. When the payload copy
//   installed Uninstall.exe into a folder on a volume that keeps
//   permissions, the program's entry in the list of installed programs is
//   written after the registration (WriteUninstallEntry); otherwise nothing
//   more than that is written.
// - A failed payload copy ends the run before anything is registered; what
//   was copied stays.
// Returns how the click ended.
InstallOutcome RunInstallation(const InstallChoices& choices, bool* acad_check_pending,
                               AcadReleaseTable& table, const platform::Platform& system, InstallUi& ui);

}  // namespace quorin

#endif  // QUORIN_CORE_INSTALL_RUN_H_
