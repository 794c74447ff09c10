#include "core/held_folders.h"

#include <vector>

#include "text/path.h"

namespace quorin {

using platform::FileSystem;
using platform::NodeHandle;
using platform::NodeInfo;
using platform::NodeResult;
using platform::OpenNode;

Reached OpenSubfolder(FileSystem& files, const OpenNode& folder, const Text& name, OpenNode* child) {
  NodeHandle handle = platform::kNoNode;
  NodeInfo info;
  const NodeResult result =
      folder.valid() ? files.OpenChild(folder.get(), name, &handle, &info) : NodeResult::kFailed;
  *child = OpenNode(files, handle);
  if (result == NodeResult::kMissing) return Reached::kMissing;
  if (result != NodeResult::kDone) return Reached::kRefused;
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
  return result == NodeResult::kExists ? OpenSubfolder(files, folder, name, child) : Reached::kRefused;
}

namespace {

// Opens the root of `path` and every level but the last `keep` ones.
Reached OpenLevels(FileSystem& files, const Text& path, size_t keep, OpenNode* folder,
                   std::vector<Text>* levels) {
  Text root;
  if (!SplitAbsoluteFolder(WithoutTrailingBackslash(path), &root, levels) || levels->size() < keep) {
    return Reached::kRefused;
  }
  NodeHandle handle = platform::kNoNode;
  const NodeResult opened = files.OpenRoot(root, &handle);
  *folder = OpenNode(files, handle);
  if (opened == NodeResult::kMissing) return Reached::kMissing;
  if (opened != NodeResult::kDone) return Reached::kRefused;
  for (size_t level = 0; level + keep < levels->size(); ++level) {
    OpenNode child;
    const Reached reached = OpenSubfolder(files, *folder, (*levels)[level], &child);
    if (reached != Reached::kOpened) {
      folder->Close();
      return reached;
    }
    *folder = std::move(child);
  }
  return Reached::kOpened;
}

}  // namespace

Reached OpenFolderFromRoot(FileSystem& files, const Text& path, OpenNode* folder) {
  std::vector<Text> levels;
  return OpenLevels(files, path, 0, folder, &levels);
}

Reached OpenOrMakeFolder(FileSystem& files, const Text& path, OpenNode* folder) {
  Text root;
  std::vector<Text> levels;
  OpenNode parent;
  if (SplitAbsoluteFolder(WithoutTrailingBackslash(path), &root, &levels) && levels.empty()) {
    return OpenFolderFromRoot(files, path, folder);
  }
  const Reached reached = OpenLevels(files, path, 1, &parent, &levels);
  if (reached != Reached::kOpened) return reached;
  return OpenOrMakeSubfolder(files, parent, levels.back(), nullptr, folder);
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
    files.SetFileAttributesOf(file.get(), info.attributes & ~bits);
  }
}

}  // namespace quorin
