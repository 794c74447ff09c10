// What only the uninstaller asks of Windows beyond its file calls: whether a
// folder is one that Windows or the shell keeps, and a deletion at the next
// restart. Apart from FileSystem, so that SetUp.exe, which asks neither,
// links neither (the known folders come from shell32 and ole32).
#ifndef QUORIN_PLATFORM_SYSTEM_FOLDERS_H_
#define QUORIN_PLATFORM_SYSTEM_FOLDERS_H_

#include "platform/files.h"
#include "text/text.h"

namespace quorin::platform {

class SystemFolders {
 public:
  virtual ~SystemFolders() = default;

  // True when the open folder `folder` (whose parent is the open folder
  // `parent`) is one that Windows or the shell keeps: the Windows folder, a
  // Program Files folder, ProgramData, the folder of the user profiles, a
  // user's profile (a folder in that one) or one of the known folders of
  // the user; true too when that cannot be told. Compared as objects, not
  // as paths. Both nodes come from SystemFileSystem().
  virtual bool IsSystemKeptFolder(NodeHandle folder, NodeHandle parent) = 0;
  // Has Windows delete `path` when it next starts (MoveFileEx with
  // MOVEFILE_DELAY_UNTIL_REBOOT, for administrators only, never on a
  // share): a folder goes then only if it is empty. A path, so only for an
  // object in a folder that nobody but administrators may change. False
  // when refused.
  virtual bool DeleteAtRestart(const Text& path) = 0;
  // The path that the open node `node` has now, as the file system names
  // it (GetFinalPathNameByHandle: the volume's drive letter, long names,
  // no "\\?\"): the same text for every spelling it was reached by (a
  // subst drive, a share of the same disk, a short name). Empty when it
  // cannot be told or has no code page 936 form.
  virtual Text FinalPathOf(NodeHandle node) = 0;
  // True when the open node lies on a fixed disk of this machine, where a
  // deletion at the next restart finds it again; false on a removable or
  // network volume, and when it cannot be told.
  virtual bool OnFixedDisk(NodeHandle node) = 0;
};

// The calls of the backend this program was built with.
SystemFolders& SystemFolderCalls();

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_SYSTEM_FOLDERS_H_
