#include "core/install_run.h"

#include "core/demand_load.h"
#include "core/install_folder.h"
#include "core/messages.h"
#include "core/payload_copy.h"
#include "core/preinstall_checks.h"
#include "core/support_files.h"
#include "core/uninstall_entry.h"
#include "text/path.h"

namespace quorin {

namespace {

// The bar's range: fixed, whatever the number of files; a step past its end
// starts it over.
constexpr int kProgressRange = 50;

}  // namespace

Text InstallFolderOf(const Text& folder_text) {
  return JoinPath(WithoutTrailingBackslash(folder_text), kInstallSubfolder);
}

InstallOutcome RunInstallation(const InstallChoices& choices, bool* acad_check_pending,
                               AcadReleaseTable& table, const platform::Platform& system, InstallUi& ui) {
  if (*acad_check_pending && IsAcadRunning(system.processes)) {
    ui.ShowOk(kCloseAcadMessage, kInstallBoxTitle);
    *acad_check_pending = false;  // the next click installs, AutoCAD or not
    return InstallOutcome::kAcadWarned;
  }
  if (choices.folder_text.empty()) return InstallOutcome::kEmptyFolderText;
  if (!IsUsableFolderText(choices.folder_text)) return InstallOutcome::kInvalidFolderText;

  // A folder that others could replace is refused before anything is made.
  const Text install_folder = InstallFolderOf(choices.folder_text);
  const FolderPreparation prepared =
      PrepareInstallFolders(WithoutTrailingBackslash(choices.folder_text), install_folder, system.files, ui);
  if (prepared == FolderPreparation::kRefused) return InstallOutcome::kFolderRefused;

  ui.ShowProgressBar();
  ui.SetRange(0, kProgressRange);
  ui.SetStep(1);
  ui.SetPos(0);

  bool uninstaller_copied = false;
  const PayloadCopyJob job{install_folder, ui, &uninstaller_copied};
  if (!CopyPayloadFiles(job, system.files, ui)) return InstallOutcome::kCancelled;
  CopyExtensionLibrary(job, system.files, ui);
  ui.StepIt();
  table.installFolder = install_folder;
  RegisterSelectedReleases(table, choices.selection, system.registry);
  // Windows' list of installed programs runs its command elevated: never
  // one in a folder that every user may replace.
  if (uninstaller_copied && prepared == FolderPreparation::kReady) {
    WriteUninstallEntry(system.registry, install_folder, choices.display_version,
                        InstalledSizeKb(system.files, install_folder));
  }
  ui.StepIt();
  InstallSupportFiles(table, choices.selection, system.files, ui);
  ui.StepIt();
  ui.SetPos(kProgressRange);
  ui.ShowOk(kDoneMessage, kDoneTitle);
  return InstallOutcome::kCompleted;
}

}  // namespace quorin
