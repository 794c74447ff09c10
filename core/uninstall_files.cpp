#include "core/uninstall_files.h"

#include "core/held_folders.h"
#include "core/install_folder.h"
#include "core/messages.h"
#include "text/path.h"

namespace quorin {

using platform::DirEntry;
using platform::FileSecurity;
using platform::FileSystem;
using platform::NodeHandle;
using platform::NodeResult;
using platform::OpenNode;

namespace {

// Where the running uninstaller goes until Windows restarts: this, a dash
// and eight hex digits nobody can make beforehand, in the drive's root.
constexpr char kAsideFolderPrefix[] = "Quorin.uninstall";
// Draws before the folder counts as not made: a second draw taken already
// would be a broken generator.
constexpr int kAsideFolderTries = 8;

// How much of a folder went.
enum class Emptied {
  kYes,      // all of it
  kLeft,     // the user chose to leave something
  kAborted,  // the user chose Abort
};

RemovalOutcome OutcomeOf(Emptied emptied) {
  return emptied == Emptied::kAborted ? RemovalOutcome::kAborted : RemovalOutcome::kLeft;
}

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
          const Emptied inside = RemoveContents(child, path, Text());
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

  // Deletes everything in the open folder `folder` (`path`) but the entry
  // `keep` (any letter case; none when empty), deepest first.
  Emptied RemoveContents(const OpenNode& folder, const Text& path, const Text& keep) {
    std::vector<DirEntry> entries;
    while (!files_.ListChildren(folder.get(), &entries)) {
      const Emptied answer = Ask(path);
      if (answer != Emptied::kYes) return answer;
    }
    Emptied result = Emptied::kYes;
    for (const DirEntry& entry : entries) {
      if (!keep.empty() && entry.name.Upper() == keep.Upper()) continue;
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

// Moves the file `name` of the held install folder into a folder made new
// in the drive's root with the list of a folder under Program Files, and,
// where the path given for the restart can only lead there (a fixed disk
// that keeps permissions), has Windows delete both at the next restart.
// False, with nothing scheduled and the folder made gone again, when the
// file cannot be moved; true when it is not there.
bool MoveProgramAside(FileSystem& files, platform::SystemFolders& folders, const HeldInstallFolder& held,
                      const Text& name) {
  const OpenNode& root = held.chain.front();
  const FileSecurity admins_only = platform::ProgramFilesSecurity();
  OpenNode aside;
  Text aside_name;
  for (int tries = 0; tries < kAsideFolderTries && !aside.valid(); ++tries) {
    aside_name = Text::Format("%s-%08x", kAsideFolderPrefix, files.UnguessableNumber());
    NodeHandle made = platform::kNoNode;
    const NodeResult result = files.MakeChildFolder(root.get(), aside_name, &admins_only, &made);
    aside = OpenNode(files, made);
    // Someone else's folder of that name is never used: another number.
    if (result == NodeResult::kExists) aside.Close();
    if (result != NodeResult::kDone && result != NodeResult::kExists) return false;
  }
  if (!aside.valid()) return false;
  const NodeResult moved = files.MoveChild(held.chain.back().get(), name, aside.get(), name);
  if (moved != NodeResult::kDone) {
    aside.Close();
    files.DeleteChild(root.get(), aside_name);
    return moved == NodeResult::kMissing;  // nothing there to move
  }
  // By its final path: a drive letter of this session (subst) is gone at
  // the restart.
  const Text aside_path = folders.FinalPathOf(aside);
  if (held.judged && folders.OnFixedDisk(aside) && !aside_path.empty()) {
    // The file first: a folder goes at the restart only when it is empty.
    folders.DeleteAtRestart(JoinPath(aside_path, name));
    folders.DeleteAtRestart(aside_path);
  }
  return true;
}

// True when nobody but a trusted account may make a folder in the open
// folder `parent`, so that a name deleted there cannot be taken by another
// user; always on a volume that keeps no permissions, where every name can
// be taken anyway.
bool OnlyTrustedMayAdd(FileSystem& files, const HeldInstallFolder& held, const OpenNode& parent) {
  if (!held.judged) return true;
  FileSecurity security;
  return files.ReadNodeSecurity(parent.get(), &security) &&
         !GrantsOthers(security, kAddFolderRights, files.RunningUserSid());
}

// True when the open folder holds nothing.
bool IsEmpty(FileSystem& files, const OpenNode& folder) {
  std::vector<DirEntry> left;
  return files.ListChildren(folder.get(), &left) && left.empty();
}

// True when the open folder has the very list the setup program gives the
// folders it makes; any folder on a volume that keeps no permissions.
bool MadeBySetup(FileSystem& files, const HeldInstallFolder& held, const OpenNode& folder) {
  if (!held.judged) return true;
  FileSecurity security;
  return files.ReadNodeSecurity(folder.get(), &security) && security == platform::ProgramFilesSecurity();
}

}  // namespace

Reached OpenInstallFolder(const Text& install_folder, FileSystem& files, HeldInstallFolder* held) {
  FolderPath path;
  held->folder = install_folder;
  held->chain.clear();
  if (!SplitAbsoluteFolder(WithoutTrailingBackslash(install_folder), &path.root, &path.levels) ||
      path.levels.empty()) {
    return Reached::kRefused;
  }
  const Reached reached = OpenHeldFolder(files, path, held);
  held->folder = install_folder;  // as the program was started from it
  if (!held->chain.empty()) held->judged = files.KeepsPermissions(held->chain.front().get());
  return reached;
}

void RemoveChosenFolder(HeldInstallFolder& held, FileSystem& files, platform::SystemFolders& folders) {
  const size_t levels = held.levels.size();
  // The chosen folder is the last level held, below the drive's root.
  if (levels < 2 || held.chain.size() != levels) return;
  OpenNode& chosen = held.chain.back();
  const OpenNode& above = held.chain[levels - 2];
  if (IsEmpty(files, chosen) && MadeBySetup(files, held, chosen) && OnlyTrustedMayAdd(files, held, above) &&
      !folders.IsSystemKeptFolder(chosen, above)) {
    chosen.Close();
    held.chain.pop_back();
    files.DeleteChild(above.get(), held.levels[levels - 2]);
  }
}

RemovalOutcome RemoveInstallFolder(HeldInstallFolder& held, const Text& program_name, FileSystem& files,
                                   platform::SystemFolders& folders, MessageBoxes& boxes) {
  // The rights of an administrator over files whose lists leave them out.
  const platform::SecurityPrivileges privileges(files);
  TreeRemoval removal(files, boxes);

  const Emptied emptied = removal.RemoveContents(held.chain.back(), held.folder, program_name);
  if (emptied != Emptied::kYes) return OutcomeOf(emptied);
  if (!program_name.empty()) {
    while (!MoveProgramAside(files, folders, held, program_name)) {
      const Emptied answer = removal.Ask(JoinPath(held.folder, program_name));
      if (answer != Emptied::kYes) return OutcomeOf(answer);
    }
  }

  // The install folder, and then the chosen folder, each only where its
  // name cannot be taken by someone else once it is gone.
  const size_t levels = held.levels.size();
  if (!OnlyTrustedMayAdd(files, held, held.chain[levels - 1])) return RemovalOutcome::kDone;
  held.chain.back().Close();  // a folder held open cannot be deleted
  held.chain.pop_back();
  const Emptied removed =
      removal.RemoveEntry(held.chain.back(), held.levels.back(), held.folder, /*is_folder=*/true);
  if (removed != Emptied::kYes) return OutcomeOf(removed);
  RemoveChosenFolder(held, files, folders);  // a drive's root always stays
  return RemovalOutcome::kDone;
}

}  // namespace quorin
