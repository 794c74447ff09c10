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

bool ReadInstallFolder(const Text& folder_text, FolderPath* install_folder) {
  if (!ReadFolderText(folder_text, install_folder)) return false;
  install_folder->levels.push_back(kInstallSubfolder);
  return true;
}

InstallOutcome RunInstallation(const InstallChoices& choices, bool* acad_check_pending,
                               AcadReleaseTable& table, const platform::Platform& system, InstallUi& ui) {
  if (*acad_check_pending && IsAcadRunning(system.processes)) {
    ui.ShowOk(kCloseAcadMessage, kInstallBoxTitle);
    *acad_check_pending = false;  // the next click installs, AutoCAD or not
    return InstallOutcome::kAcadWarned;
  }
  if (choices.folder_text.empty()) return InstallOutcome::kEmptyFolderText;
  // Read once: every step after this one names the folder as read here.
  FolderPath install_path;
  if (!ReadInstallFolder(choices.folder_text, &install_path)) return InstallOutcome::kInvalidFolderText;
  const Text install_folder = install_path.ToText();

  // A folder that others could replace is refused before anything is made;
  // the folders stay held from the checks to the end of the install.
  HeldFolder held;
  const FolderPreparation prepared = PrepareInstallFolders(install_path, system.files, ui, &held);
  if (prepared == FolderPreparation::kRefused) return InstallOutcome::kFolderRefused;

  ui.ShowProgressBar();
  ui.SetRange(0, kProgressRange);
  ui.SetStep(1);
  ui.SetPos(0);

  bool uninstaller_copied = false;
  const PayloadCopyJob job{install_folder, ui, &uninstaller_copied, &held.node()};
  if (!CopyPayloadFiles(job, system.files, ui)) return InstallOutcome::kCancelled;
  CopyExtensionLibrary(job, system.files, ui);
  ui.StepIt();
  table.installFolder = install_folder;
  RegisterSelectedReleases(table, choices.selection, system.registry);
  // Windows' list of installed programs runs its command elevated: never
  // one in a folder that every user may replace.
  if (uninstaller_copied && prepared == FolderPreparation::kReady) {
    WriteUninstallEntry(system.registry, install_folder, choices.display_version,
                        InstalledSizeKb(system.files, held.node()));
  }
  ui.StepIt();
  InstallSupportFiles(table, choices.selection, system.files, ui);
  ui.StepIt();
  ui.SetPos(kProgressRange);
  ui.ShowOk(kDoneMessage, kDoneTitle);
  return InstallOutcome::kCompleted;
}

}  // namespace quorin
