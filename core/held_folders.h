// Folders and files reached through handles: each level opened from its
// parent's open handle, from a drive's or share's root down, never
// following a link, so that the object checked is the object used.
#ifndef QUORIN_CORE_HELD_FOLDERS_H_
#define QUORIN_CORE_HELD_FOLDERS_H_

#include <cstdint>
#include <vector>

#include "platform/files.h"
#include "text/path.h"
#include "text/text.h"

namespace quorin {

enum class Reached {
  kOpened,
  kMissing,   // a level is not there
  kLink,      // a level, or the file, is a link (junction, symbolic link, mount point)
  kHardLink,  // the file has more than one name
  kRefused,   // a level is no folder, or it cannot be opened
};

// Opens the subfolder `name` of the open folder `folder` into `*child`:
// kLink for a link, kRefused for a file or anything that does not open.
Reached OpenSubfolder(platform::FileSystem& files, const platform::OpenNode& folder, const Text& name,
                      platform::OpenNode* child);

// Opens the subfolder `name` of `folder`, making it first when it is
// missing: with the owner and list of `*security` from its first moment
// (the list `folder` passes on when null). One that is there already, or
// that someone made meanwhile, is opened as OpenSubfolder opens it.
Reached OpenOrMakeSubfolder(platform::FileSystem& files, const platform::OpenNode& folder, const Text& name,
                            const platform::FileSecurity* security, platform::OpenNode* child);

// A folder held open with every folder above it: each level was opened
// from its parent's open handle, from the drive's or share's root down,
// never following a link, and none can be renamed while it is held.
struct HeldFolder {
  Text folder;               // its path, "C:\Quorin\Q-Velmarix"
  Text root;                 // its drive's or share's root, "C:\"
  std::vector<Text> levels;  // "Quorin", "Q-Velmarix"
  // The root first, then each level that opened: when all did, back() is
  // the folder itself.
  std::vector<platform::OpenNode> chain;

  bool complete() const { return !chain.empty() && chain.size() == levels.size() + 1; }
  // The folder itself; an invalid node unless complete().
  const platform::OpenNode& node() const;
};

// Opens `path` into `*held`, level by level from its root: kOpened, or
// how the first level that did not open failed (kMissing, kLink,
// kRefused), the levels above it held open. Every walk down to a folder
// is this one.
Reached OpenHeldFolder(platform::FileSystem& files, const FolderPath& path, HeldFolder* held);

// Opens the absolute folder `path` ("C:\a\b", "\\server\share\a") level by
// level from its root.
Reached OpenFolderFromRoot(platform::FileSystem& files, const Text& path, platform::OpenNode* folder);

// Opens the absolute folder `path` from its root, making its last level
// first when it is missing (with the list its folder passes on; one that
// is there already is fine).
Reached OpenOrMakeFolder(platform::FileSystem& files, const Text& path, platform::OpenNode* folder);

// Opens the file `name` of the open folder `folder` for `access` into
// `*file`; `*info` says what it is. kLink for a link; kHardLink for a file
// with more than one name (writing it writes elsewhere too, reading it may
// read what another name was made to hold); kMissing for a missing file;
// kRefused for anything else that does not open. `*file` is left closed
// unless kOpened.
Reached OpenSingleFile(platform::FileSystem& files, const platform::OpenNode& folder, const Text& name,
                       platform::FileAccess access, platform::OpenNode* file, platform::NodeInfo* info);

// Clears `bits` of the attributes of the file `name` in `folder`, through
// a handle of its own, when it is there and has any of them. Nothing for a
// link, a file with more than one name, or a missing file.
void ClearFileAttributes(platform::FileSystem& files, const platform::OpenNode& folder, const Text& name,
                         std::uint32_t bits);

}  // namespace quorin

#endif  // QUORIN_CORE_HELD_FOLDERS_H_
