/*
 * Walks a folder path down one level at a time, opening each name relative to the handle of the
 * level above it. OpenHeldFolder is the shared walk: it keeps the whole chain open, while
 * OpenFolderFromRoot and OpenOrMakeFolder use a local chain and hand out just the last node.
 * Outcomes travel back as Reached values, so a caller can tell a missing level from a link or a
 * refusal.
 */
#include "core/held_folders.h"

#include <vector>

#include "text/path.h"

namespace quorin {

using platform::FileSystem;
using platform::NodeHandle;
using platform::NodeInfo;
using platform::NodeResult;
using platform::OpenNode;

// An invalid `folder` ends as kRefused without a call to the file system. `*child` takes over the
// handle before the result is judged, so each early return leaves its ownership settled.
Reached OpenSubfolder(FileSystem& files, const OpenNode& folder, const Text& name, OpenNode* child) {
  NodeHandle handle = platform::kNoNode;
  NodeInfo info;
  const NodeResult result =
      folder.valid() ? files.OpenChild(folder.get(), name, &handle, &info) : NodeResult::kFailed;
  *child = OpenNode(files, handle);
  if (result == NodeResult::kMissing) return Reached::kMissing;
  if (result != NodeResult::kDone) return Reached::kRefused;
  // Tested before the directory bit, so that a link to a file is reported as kLink and not as
  // kRefused.
  if (platform::IsLinkAttributes(info.attributes, info.reparse_tag)) {
    child->Close();
    return Reached::kLink;
  }
  if ((info.attributes & platform::kAttrDirectory) == 0) {
    child->Close();
    return Reached::kRefused;
  }
  return Reached::kOpened;
}

Reached OpenOrMakeSubfolder(FileSystem& files, const OpenNode& folder, const Text& name,
                            const platform::FileSecurity* security, OpenNode* child) {
  NodeHandle made = platform::kNoNode;
  const NodeResult result =
      folder.valid() ? files.MakeChildFolder(folder.get(), name, security, &made) : NodeResult::kFailed;
  *child = OpenNode(files, made);
  if (result == NodeResult::kDone) return Reached::kOpened;
  // An existing entry goes through the link and folder checks of OpenSubfolder; `security` is not
  // applied to it.
  return result == NodeResult::kExists ? OpenSubfolder(files, folder, name, child) : Reached::kRefused;
}

// The empty node is static because a reference to it is returned.
const OpenNode& HeldFolder::node() const {
  static const OpenNode kNone;
  return complete() ? chain.back() : kNone;
}

// For "C:\Quorin\Q-Velmarix" a full chain has three nodes: the root and two levels. If "Quorin" is
// missing, the chain keeps the root alone and complete() is false.
Reached OpenHeldFolder(FileSystem& files, const FolderPath& path, HeldFolder* held) {
  held->folder = path.ToText();
  held->root = path.root;
  held->levels = path.levels;
  held->chain.clear();
  NodeHandle handle = platform::kNoNode;
  const NodeResult opened = files.OpenRoot(path.root, &handle);
  OpenNode root(files, handle);
  if (opened != NodeResult::kDone)
    return opened == NodeResult::kMissing ? Reached::kMissing : Reached::kRefused;
  held->chain.push_back(std::move(root));
  for (const Text& level : path.levels) {
    OpenNode child;
    const Reached reached = OpenSubfolder(files, held->chain.back(), level, &child);
    if (reached != Reached::kOpened) return reached;
    held->chain.push_back(std::move(child));
  }
  return Reached::kOpened;
}

namespace {

// `path` as an absolute folder; false for any other text.
bool ReadAbsolute(const Text& path, FolderPath* folder) {
  return SplitAbsoluteFolder(WithoutTrailingBackslash(path), &folder->root, &folder->levels);
}

// Takes the folder of a held chain into `*folder` when it opened.
Reached TakeFolder(HeldFolder& held, Reached reached, OpenNode* folder) {
  // Only the last node is moved out; the levels above it stay with `held` and go when the caller's
  // local chain does.
  if (reached == Reached::kOpened) *folder = std::move(held.chain.back());
  return reached;
}

}  // namespace

Reached OpenFolderFromRoot(FileSystem& files, const Text& path, OpenNode* folder) {
  folder->Close();
  FolderPath parsed;
  if (!ReadAbsolute(path, &parsed)) return Reached::kRefused;
  HeldFolder held;
  return TakeFolder(held, OpenHeldFolder(files, parsed, &held), folder);
}

Reached OpenOrMakeFolder(FileSystem& files, const Text& path, OpenNode* folder) {
  folder->Close();
  FolderPath parsed;
  if (!ReadAbsolute(path, &parsed)) return Reached::kRefused;
  // A bare root has no last level to split off, and pop_back() on an empty vector would be
  // undefined.
  if (parsed.levels.empty()) return OpenFolderFromRoot(files, path, folder);
  const Text last = parsed.levels.back();
  parsed.levels.pop_back();
  HeldFolder held;
  // For "C:\a\b" this opens "C:\" and "a"; a missing "a" is returned as kMissing, so only "b" is
  // ever made.
  const Reached reached = OpenHeldFolder(files, parsed, &held);
  if (reached != Reached::kOpened) return reached;
  return OpenOrMakeSubfolder(files, held.chain.back(), last, nullptr, folder);
}

Reached OpenSingleFile(FileSystem& files, const OpenNode& folder, const Text& name,
                       platform::FileAccess access, OpenNode* file, NodeInfo* info) {
  NodeHandle handle = platform::kNoNode;
  *info = NodeInfo();
  const NodeResult result =
      folder.valid() ? files.OpenFile(folder.get(), name, access, &handle, info) : NodeResult::kFailed;
  *file = OpenNode(files, handle);
  if (result == NodeResult::kDone && info->link_count <= 1) return Reached::kOpened;
  file->Close();
  if (result == NodeResult::kDone) return Reached::kHardLink;
  // `*info` was reset above, so a failed open is not taken for a link because of what the caller's
  // struct held before.
  if (platform::IsLinkAttributes(info->attributes, info->reparse_tag)) return Reached::kLink;
  return result == NodeResult::kMissing ? Reached::kMissing : Reached::kRefused;
}

void ClearFileAttributes(FileSystem& files, const OpenNode& folder, const Text& name, std::uint32_t bits) {
  OpenNode file;
  NodeInfo info;
  // A file with more names keeps its bits: they are the other names' too.
  if (OpenSingleFile(files, folder, name, platform::FileAccess::kAttributes, &file, &info) ==
          Reached::kOpened &&
      (info.attributes & bits) != 0) {
    // Bits outside `bits` are kept: attributes 0x23 with `bits` 0x01 become 0x22.
    files.SetFileAttributesOf(file.get(), info.attributes & ~bits);
  }
}

}  // namespace quorin
