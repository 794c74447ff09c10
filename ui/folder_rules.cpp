#include "ui/folder_rules.h"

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

  size_t start = 3;
  for (;;) {
    const size_t end = ComponentEnd(text, start);
    if (!IsValidFolderName(Text(p.substr(start, end - start)))) return kPathInvalid;
    if (create) {
      const Text level = text.Left(end);
      // Made with the list of a folder under Program Files from its first
      // moment, since it may become the install folder or lie above it.
      files.MakeDirectoryWith(level, platform::ProgramFilesSecurity());  // an existing level is fine
      if (!files.Exists(level)) return kPathCannotCreate;
    }
    if (end == p.size()) return kPathUsable;
    start = end + 1;
    if (start == p.size()) return kPathInvalid;  // a trailing backslash
  }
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
