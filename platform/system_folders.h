// What only the uninstaller asks of Windows beyond its file calls: whether a
// folder is one that Windows or the shell keeps, and a deletion at the next
// restart. Apart from FileSystem, so that SetUp.exe, which asks neither,
// links neither (the known folders come from shell32 and ole32).
#ifndef QUORIN_PLATFORM_SYSTEM_FOLDERS_H_
#define QUORIN_PLATFORM_SYSTEM_FOLDERS_H_

#include "platform/files.h"
#include "text/text.h"

namespace quorin::platform {

// The nodes these calls take may come from any FileSystem of the same
// backend, the system's or a decorator over it: what the backend holds for
// each is asked of the file system that opened it (NativeNodeOf below).
class SystemFolders {
 public:
  virtual ~SystemFolders() = default;

  // True when the open folder `folder` (whose parent is the open folder
  // `parent`) is one that Windows or the shell keeps: the Windows folder, a
  // Program Files folder, ProgramData, the folder of the user profiles, a
  // user's profile (a folder in that one) or one of the known folders of
  // the user; true too when that cannot be told. Compared as objects, not
  // as paths.
  virtual bool IsSystemKeptFolder(const OpenNode& folder, const OpenNode& parent) = 0;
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
  virtual Text FinalPathOf(const OpenNode& node) = 0;
  // True when the open node lies on a fixed disk of this machine, where a
  // deletion at the next restart finds it again; false on a removable or
  // network volume, and when it cannot be told.
  virtual bool OnFixedDisk(const OpenNode& node) = 0;
};

// What the backend holds for `node`, asked of the file system that opened
// it; null for no node.
inline void* NativeNodeOf(const OpenNode& node) {
  return node.valid() && node.traits().files != nullptr ? node.traits().files->NativeNodeOf(node.get())
                                                        : nullptr;
}

// The calls of the backend this program was built with.
SystemFolders& SystemFolderCalls();

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_SYSTEM_FOLDERS_H_
