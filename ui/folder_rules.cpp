#include "ui/folder_rules.h"

#include <vector>

#include "core/held_folders.h"
#include "core/messages.h"

namespace quorin {

int WalkFolderPath(const Text& path, bool create, platform::FileSystem& files) {
  const Text text = path.Left(kPickerPathLimit);
  // "X:\" and the levels below it; no share, no trailing backslash.
  Text root;
  std::vector<Text> levels;
  if (text.size() < 3 || !SplitAbsoluteFolder(text, &root, &levels) || root.size() != 3) return kPathInvalid;
  for (const Text& level : levels) {
    if (!IsValidFolderName(level)) return kPathInvalid;
  }
  if (levels.empty()) {
    if (!create) return kPathUsable;
    return files.Exists(text) ? kPathUsable : kPathCannotCreate;
  }
  if (!create) return kPathUsable;

  // Each level is opened, or made, from its parent's handle, never through
  // a link; a level made gets the list of a folder under Program Files
  // from its first moment, since it may become the install folder or lie
  // above it.
  platform::NodeHandle root_node = platform::kNoNode;
  const platform::NodeResult opened = files.OpenRoot(root, &root_node);
  platform::OpenNode folder(files, root_node);
  if (opened != platform::NodeResult::kDone) return kPathCannotCreate;
  const platform::FileSecurity protected_list = platform::ProgramFilesSecurity();
  for (const Text& level : levels) {
    platform::OpenNode child;
    Reached reached = OpenSubfolder(files, folder, level, &child);
    if (reached == Reached::kMissing)
      reached = OpenOrMakeSubfolder(files, folder, level, &protected_list, &child);
    if (reached == Reached::kLink) return kPathInvalid;
    if (reached != Reached::kOpened) return kPathCannotCreate;
    folder = std::move(child);
  }
  return kPathUsable;
}

int ValidateOrCreatePath(const Text& path, platform::FileSystem& files, FolderPrompts& prompts) {
  int result = WalkFolderPath(path, false, files);
  if (result == kPathUsable) {
    if (files.Exists(path)) return kPathUsable;  // an existing file is accepted too
    if (!prompts.AskYesNo(Text::Format(kCreateFolderQuestionFormat, path.c_str()))) {
      return kPathDeclined;
    }
    result = WalkFolderPath(path, true, files);
    if (result == kPathUsable) return kPathUsable;
  }
  prompts.Warn(result == kPathInvalid ? Text::Format(kInvalidFolderFormat, path.c_str())
                                      : Text::Format(kCannotCreateFolderFormat, path.c_str()));
  return result;
}

}  // namespace quorin
