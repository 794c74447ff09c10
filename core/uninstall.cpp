#include "core/uninstall.h"

#include <vector>

#include "core/discovery.h"
#include "core/held_folders.h"
#include "core/install_run.h"
#include "core/messages.h"
#include "core/preinstall_checks.h"
#include "core/trusted_paths.h"
#include "core/uninstall_entry.h"
#include "text/path.h"

namespace quorin {

using platform::Access;
using platform::DirEntry;
using platform::FileSystem;
using platform::NodeHandle;
using platform::NodeResult;
using platform::OpenNode;
using platform::RegKey;

namespace {

// Where the running uninstaller goes until Windows restarts: the first of
// "Quorin.uninstall", "Quorin.uninstall2", ... that can be made new in the
// drive's root.
constexpr char kAsideFolderName[] = "Quorin.uninstall";
constexpr int kAsideFolderTries = 99;

// The subkeys of "Applications" that the demand-load registration writes.
TextList ApplicationNames() {
  TextList names;
  for (int year = kFirstRelease; year <= kLastRelease; ++year)
    names.push_back(Text::Format("Quorin%d", year));
  names.push_back("Quorin2010_32");
  return names;
}

// How much of a folder went.
enum class Emptied {
  kYes,      // all of it
  kLeft,     // the user chose to leave something
  kAborted,  // the user chose Abort
};

// The deletion of one tree: its boxes and the file system it goes through.
class TreeRemoval {
 public:
  TreeRemoval(FileSystem& files, MessageBoxes& boxes) : files_(files), boxes_(boxes) {}

  // Deletes the entry `name` of the open folder `folder` (`path`); a folder
  // that is no link loses everything it holds first. Asks when it cannot:
  // Retry tries the whole entry again.
  Emptied RemoveEntry(const OpenNode& folder, const Text& name, const Text& path, bool is_folder) {
    for (;;) {
      if (is_folder) {
        OpenNode child;
        // A link put in the folder's place since the listing is not
        // entered: it goes as a link below. One that is gone is gone.
        if (OpenSubfolder(files_, folder, name, &child) == Reached::kOpened) {
          const Emptied inside = RemoveContents(child, path);
          if (inside != Emptied::kYes) return inside;
        }
        // `child` is closed here: a folder held open cannot be deleted.
      }
      const NodeResult deleted = files_.DeleteChild(folder.get(), name);
      if (deleted == NodeResult::kDone || deleted == NodeResult::kMissing) return Emptied::kYes;
      const Emptied answer = Ask(path);
      if (answer != Emptied::kYes) return answer;
    }
  }

  // Deletes everything in the open folder `folder` (`path`), deepest first.
  Emptied RemoveContents(const OpenNode& folder, const Text& path) {
    std::vector<DirEntry> entries;
    while (!files_.ListChildren(folder.get(), &entries)) {
      const Emptied answer = Ask(path);
      if (answer != Emptied::kYes) return answer;
    }
    Emptied result = Emptied::kYes;
    for (const DirEntry& entry : entries) {
      // A name the code page cannot hold names nothing here: its deletion
      // fails and the box shows it as it reads.
      const bool is_folder =
          (entry.attributes & platform::kAttrDirectory) != 0 && !platform::IsLinkEntry(entry);
      const Emptied removed = RemoveEntry(folder, entry.name, JoinPath(path, entry.name), is_folder);
      if (removed == Emptied::kAborted) return removed;
      if (removed == Emptied::kLeft) result = Emptied::kLeft;
    }
    return result;
  }

  // The box of a deletion that failed: kYes to try again, kLeft to leave
  // it (Ignore, and a box that could not be shown), kAborted.
  Emptied Ask(const Text& path) {
    const BoxAnswer answer =
        boxes_.AskAbortRetryIgnore(Text::Format(kDeleteFailedFormat, path.c_str()), kUninstallBoxTitle);
    if (answer == BoxAnswer::kAbort) return Emptied::kAborted;
    return answer == BoxAnswer::kRetry ? Emptied::kYes : Emptied::kLeft;
  }

 private:
  FileSystem& files_;
  MessageBoxes& boxes_;
};

// Moves the file `name` of the open install folder into a folder made new
// in the drive's root (`root_node`, `root`) with the list of a folder under
// Program Files, and has Windows delete both at the next restart. Windows
// renames a running program's file within its volume, but does not delete
// it; the path given for the restart leads into a folder that only
// administrators may change, so it names what was put there. Nothing when
// there is no such file; the folder made goes again when the move fails.
void MoveProgramAside(FileSystem& files, platform::SystemFolders& folders, const OpenNode& root_node,
                      const Text& root, const OpenNode& install, const Text& name) {
  if (name.empty()) return;
  const platform::FileSecurity admins_only = platform::ProgramFilesSecurity();
  OpenNode aside;
  Text aside_name;
  for (int n = 1; n <= kAsideFolderTries && !aside.valid(); ++n) {
    aside_name = n == 1 ? Text(kAsideFolderName) : Text::Format("%s%d", kAsideFolderName, n);
    NodeHandle made = platform::kNoNode;
    const NodeResult result = files.MakeChildFolder(root_node.get(), aside_name, &admins_only, &made);
    aside = OpenNode(files, made);
    if (result != NodeResult::kDone && result != NodeResult::kExists) return;
  }
  if (!aside.valid()) return;
  if (files.MoveChild(install.get(), name, aside.get(), name) != NodeResult::kDone) {
    aside.Close();
    files.DeleteChild(root_node.get(), aside_name);
    return;
  }
  // The file first: a folder goes at the restart only when it is empty.
  const Text aside_path = JoinPath(WithoutTrailingBackslash(root), aside_name);
  folders.DeleteAtRestart(JoinPath(aside_path, name));
  folders.DeleteAtRestart(aside_path);
}

}  // namespace

Text InstallFolderOfProgram(const Text& program_path) {
  const size_t last = program_path.ReverseFindChar('\\');
  if (last == Text::npos) return Text();
  const Text folder = program_path.Left(last);
  Text root;
  std::vector<Text> levels;
  if (!SplitAbsoluteFolder(folder, &root, &levels) || levels.empty() ||
      !levels.back().EqualsIgnoringAsciiCase(kInstallSubfolder)) {
    return Text();
  }
  return folder;
}

void RemoveDemandLoadEntries(const Text& install_folder, platform::Registry& registry) {
  AcadReleaseTable table;
  DiscoverAcadReleases(table, registry);
  const TextList names = ApplicationNames();
  for (int index = 0; index < kReleaseCount; ++index) {
    for (const Text& key_path : table.InstallationKeys(index)) {
      const RegKey applications =
          RegKey::Open(registry, platform::kLocalMachine, key_path + "Applications", Access::kDefault);
      if (!applications.valid()) continue;
      for (const Text& name : names) {
        Text loader;
        {
          const RegKey application = RegKey::Open(registry, applications.get(), name, Access::kRead);
          std::uint32_t size = 0;
          if (!application.valid() || application.QueryValueSize("LOADER", &size) != platform::kOk ||
              !application.ReadText("LOADER", size + 1, &loader) || !NamesEntryIn(loader, install_folder)) {
            continue;
          }
        }
        if (registry.DeleteKey(applications.get(), name.c_str()) == platform::kOk) continue;
        // Subkeys of its own, which the registration kept too: only its
        // two values were the setup program's.
        const RegKey application = RegKey::Open(registry, applications.get(), name, Access::kDefault);
        if (!application.valid()) continue;
        registry.DeleteValue(application.get(), "LOADER");
        registry.DeleteValue(application.get(), "LOADCTRLS");
      }
    }
  }
}

Text TrustedPathsWithoutFolder(const Text& current, const Text& folder, bool* removed) {
  *removed = false;
  Text kept;
  bool first = true;
  for (size_t start = 0;;) {
    // ';' is never a trail byte; Find walks characters all the same.
    const size_t end = current.Find(";", start);
    const Text entry(current.bytes().substr(start, end == Text::npos ? Text::npos : end - start));
    if (SameFolderText(entry, folder)) {
      *removed = true;
    } else {
      if (!first) kept += ';';
      kept += entry;
      first = false;
    }
    if (end == Text::npos) break;
    start = end + 1;
  }
  return kept;
}

void RemoveTrustedPath(const Text& install_folder, platform::Registry& registry) {
  for (const Text& path : ProfileVariablesKeys(registry)) {
    Text current;
    std::uint32_t type = platform::kRegSz;
    if (!ReadTrustedPaths(registry, path, &current, &type)) continue;
    bool removed = false;
    const Text updated = TrustedPathsWithoutFolder(current, install_folder, &removed);
    if (!removed) continue;
    const RegKey variables = RegKey::Open(registry, platform::kCurrentUser, path, Access::kDefault);
    if (!variables.valid()) continue;
    if (updated.empty()) {
      registry.DeleteValue(variables.get(), kTrustedPathsValue);
    } else {
      variables.WriteText(kTrustedPathsValue, updated, type);
    }
  }
}

RemovalOutcome RemoveInstallFolder(const Text& install_folder, const Text& program_name, FileSystem& files,
                                   platform::SystemFolders& folders, MessageBoxes& boxes) {
  Text root;
  std::vector<Text> levels;
  if (!SplitAbsoluteFolder(WithoutTrailingBackslash(install_folder), &root, &levels) || levels.empty()) {
    return RemovalOutcome::kDone;
  }
  // The rights of an administrator over files whose lists leave them out.
  const platform::SecurityPrivileges privileges(files);
  TreeRemoval removal(files, boxes);

  // Every level from the root down, held open: chain[0] is the root,
  // chain[k] the k-th level, the last one the install folder.
  std::vector<OpenNode> chain;
  for (bool reached = false; !reached;) {
    chain.clear();
    NodeHandle handle = platform::kNoNode;
    const NodeResult opened = files.OpenRoot(root, &handle);
    chain.emplace_back(files, handle);
    if (opened == NodeResult::kMissing) return RemovalOutcome::kDone;
    Reached level = opened == NodeResult::kDone ? Reached::kOpened : Reached::kRefused;
    for (size_t k = 0; level == Reached::kOpened && k < levels.size(); ++k) {
      OpenNode child;
      level = OpenSubfolder(files, chain.back(), levels[k], &child);
      chain.push_back(std::move(child));
    }
    if (level == Reached::kMissing) return RemovalOutcome::kDone;  // nothing there to delete
    reached = level == Reached::kOpened;
    // A level that is a link, or that does not open: nothing below it is
    // touched unless it opens on Retry.
    if (!reached) {
      const Emptied answer = removal.Ask(install_folder);
      if (answer == Emptied::kAborted) return RemovalOutcome::kAborted;
      if (answer == Emptied::kLeft) return RemovalOutcome::kDone;
    }
  }

  MoveProgramAside(files, folders, chain.front(), root, chain.back(), program_name);
  chain.pop_back();  // the install folder's own handle goes before its name
  const Emptied removed =
      removal.RemoveEntry(chain.back(), levels.back(), install_folder, /*is_folder=*/true);
  if (removed == Emptied::kAborted) return RemovalOutcome::kAborted;
  if (removed == Emptied::kLeft || levels.size() < 2) return RemovalOutcome::kDone;

  // The chosen folder, when it is empty now and nobody else keeps it; a
  // drive's root (levels.size() < 2 above) always stays.
  OpenNode chosen = std::move(chain.back());
  chain.pop_back();
  std::vector<DirEntry> left;
  if (files.ListChildren(chosen.get(), &left) && left.empty() &&
      !folders.IsSystemKeptFolder(chosen.get(), chain.back().get())) {
    chosen.Close();
    files.DeleteChild(chain.back().get(), levels[levels.size() - 2]);
  }
  return RemovalOutcome::kDone;
}

UninstallOutcome RunUninstall(const Text& program_path, const platform::Platform& system,
                              platform::SystemFolders& folders, UninstallUi& ui) {
  const Text install_folder = InstallFolderOfProgram(program_path);
  if (install_folder.empty()) {
    const size_t last = program_path.ReverseFindChar('\\');
    const Text folder = last == Text::npos ? Text() : program_path.Left(last);
    ui.ShowOk(Text::Format(kNotInstallFolderFormat, folder.c_str()), kUninstallBoxTitle);
    return UninstallOutcome::kNotInstallFolder;
  }
  if (!ui.AskYesNo(Text::Format(kUninstallQuestionFormat, install_folder.c_str()), kUninstallBoxTitle)) {
    return UninstallOutcome::kDeclined;
  }
  while (IsAcadRunning(system.processes)) {
    if (!ui.AskRetryCancel(kCloseAcadBeforeUninstallMessage, kUninstallBoxTitle)) {
      return UninstallOutcome::kAcadRunning;
    }
  }
  RemoveDemandLoadEntries(install_folder, system.registry);
  RemoveTrustedPath(install_folder, system.registry);
  RemoveUninstallEntry(system.registry, install_folder);
  const Text program_name = program_path.Mid(install_folder.size() + 1);
  if (RemoveInstallFolder(install_folder, program_name, system.files, folders, ui) ==
      RemovalOutcome::kAborted) {
    return UninstallOutcome::kAborted;
  }
  ui.ShowOk(kUninstallDoneMessage, kUninstallBoxTitle);
  return UninstallOutcome::kCompleted;
}

}  // namespace quorin
