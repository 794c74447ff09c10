#include "core/uninstall.h"

#include "core/demand_load.h"
#include "core/install_run.h"
#include "core/messages.h"
#include "core/preinstall_checks.h"
#include "core/trusted_paths.h"
#include "core/uninstall_entry.h"
#include "core/uninstall_files.h"
#include "text/path.h"

namespace quorin {

using platform::Access;
using platform::RegKey;

Text InstallFolderOfProgram(const Text& program_path) {
  const Text folder = ParentOf(program_path);
  Text root;
  std::vector<Text> levels;
  if (!SplitAbsoluteFolder(folder, &root, &levels) || levels.empty() ||
      !levels.back().EqualsIgnoringAsciiCase(kInstallSubfolder)) {
    return Text();
  }
  return folder;
}

namespace {

// True when the registry still records `install_folder`, which is gone: the
// entry in the list of installed programs or a demand-load LOADER names it
// as text (a folder that is gone has no final path).
bool RecordsGoneFolder(const Text& install_folder, const std::vector<QuorinLoader>& loaders,
                       platform::Registry& registry) {
  Text location;
  if (ReadUninstallLocation(registry, &location) && SameFolderText(location, install_folder)) return true;
  for (const QuorinLoader& entry : loaders) {
    if (NamesEntryIn(entry.loader, install_folder)) return true;
  }
  return false;
}

// Asks the question and waits while AutoCAD runs: kCompleted to go on.
UninstallOutcome Confirm(const Text& install_folder, const platform::Platform& system, UninstallUi& ui) {
  if (!ui.AskYesNo(Text::Format(kUninstallQuestionFormat, install_folder.c_str()), kUninstallBoxTitle)) {
    return UninstallOutcome::kDeclined;
  }
  while (IsAcadRunning(system.processes)) {
    if (!ui.AskRetryCancel(kCloseAcadBeforeUninstallMessage, kUninstallBoxTitle)) {
      return UninstallOutcome::kAcadRunning;
    }
  }
  return UninstallOutcome::kCompleted;
}

}  // namespace

UninstallOutcome RunUninstall(const Text& program_path, const platform::Platform& system,
                              platform::SystemFolders& folders, UninstallUi& ui) {
  // Nothing is asked or changed before the folder is known to be an
  // install of the setup program's, held open from here on.
  const Text install_folder = InstallFolderOfProgram(program_path);
  HeldInstallFolder held;
  const std::vector<QuorinLoader> loaders = FindQuorinLoaders(system.registry);
  InstallRecord record;
  const Reached opened =
      install_folder.empty() ? Reached::kRefused : OpenInstallFolder(install_folder, system.files, &held);
  // An uninstallation stopped after the install folder went: what is left
  // to do is the registry's, and the chosen folder above it. Removing
  // entries that name a folder that is gone can only close a way in.
  const bool gone = opened == Reached::kMissing && !held.chain.empty() &&
                    RecordsGoneFolder(install_folder, loaders, system.registry);
  if (!gone && (opened != Reached::kOpened || !IsTrustedInstallFolder(held, system.files) ||
                !FindInstallRecord(held, loaders, system.files, folders, system.registry, &record))) {
    ui.ShowOk(Text::Format(kNotInstallFolderFormat, ParentOf(program_path).c_str()), kUninstallBoxTitle);
    return UninstallOutcome::kNotInstallFolder;
  }
  const UninstallOutcome confirmed = Confirm(install_folder, system, ui);
  if (confirmed != UninstallOutcome::kCompleted) return confirmed;
  if (gone) {
    record.folders = {install_folder};
    record.entry_names_it = true;
    record.entry_location = install_folder;
  }
  RemoveDemandLoadEntries(loaders, record.folders, system.registry);
  RemoveTrustedPath(record.folders, system.registry);
  if (gone) {
    RemoveChosenFolder(held, system.files, folders);
  } else {
    const Text program_name = program_path.Mid(install_folder.size() + 1);
    switch (RemoveInstallFolder(held, program_name, system.files, folders, ui)) {
      case RemovalOutcome::kAborted:
        return UninstallOutcome::kAborted;
      case RemovalOutcome::kLeft:
        ui.ShowOk(Text::Format(kUninstallLeftFormat, install_folder.c_str()), kUninstallBoxTitle);
        return UninstallOutcome::kLeft;
      case RemovalOutcome::kDone:
        break;
    }
  }
  // Last: until here the entry's command runs this program again.
  if (record.entry_names_it) RemoveUninstallEntry(system.registry, record.entry_location);
  ui.ShowOk(kUninstallDoneMessage, kUninstallBoxTitle);
  return UninstallOutcome::kCompleted;
}

}  // namespace quorin
