#include "ui/folder_rules.h"

#include <vector>

#include "core/held_folders.h"
#include "core/messages.h"

namespace quorin {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// End of the component that starts at `from`: the next backslash that is a
// character of its own (the trail byte 0x5C of 乗 is not one), or the end.
size_t ComponentEnd(const Text& path, size_t from) {
  for (size_t i = from; i < path.size(); i += path.CharSizeAt(i)) {
    if (path.bytes()[i] == '\\' && path.CharSizeAt(i) == 1) return i;
  }
  return path.size();
}

}  // namespace

int WalkFolderPath(const Text& path, bool create, platform::FileSystem& files) {
  const Text text = path.Left(kPickerPathLimit);
  const std::string& p = text.bytes();
  if (p.size() < 3) return kPathInvalid;
  if (!IsAsciiLetter(p[0]) || p[1] != ':' || p[2] != '\\') return kPathInvalid;
  if (p.size() == 3) {
    if (!create) return kPathUsable;
    return files.Exists(text) ? kPathUsable : kPathCannotCreate;
  }

  std::vector<Text> levels;
  for (size_t start = 3;;) {
    const size_t end = ComponentEnd(text, start);
    levels.push_back(Text(p.substr(start, end - start)));
    if (!IsValidFolderName(levels.back())) return kPathInvalid;
    if (end == p.size()) break;
    start = end + 1;
    if (start == p.size()) return kPathInvalid;  // a trailing backslash
  }
  if (!create) return kPathUsable;

  // Each level is opened, or made, from its parent's handle, never through
  // a link; a level made gets the list of a folder under Program Files
  // from its first moment, since it may become the install folder or lie
  // above it.
  platform::NodeHandle root = platform::kNoNode;
  const platform::NodeResult opened = files.OpenRoot(text.Left(3), &root);
  platform::OpenNode folder(files, root);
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
