// The folder picker's checks of a typed path, and the creation of its
// missing levels. Portable, so both backends test them.
#ifndef QUORIN_UI_FOLDER_RULES_H_
#define QUORIN_UI_FOLDER_RULES_H_

#include "platform/files.h"
#include "text/path.h"
#include "text/text.h"

namespace quorin {

enum : int {
  kPathUsable = 0,
  kPathDeclined = -1,  // the user did not want the folder created
  kPathInvalid = 1,
  kPathCannotCreate = 2,
};

// The longest path the picker's edit box hands on; longer text is cut.
inline constexpr size_t kPickerPathLimit = 259;

// The questions and warnings of the checks: standard message boxes owned
// by the browse window.
class FolderPrompts {
 public:
  virtual ~FolderPrompts() = default;
  // A Yes/No question box; true for Yes.
  virtual bool AskYesNo(const Text& text) = 0;
  // An OK box with the warning icon.
  virtual void Warn(const Text& text) = 0;
};

// Checks "X:\a\b" level by level (create = false), or also makes every
// missing level (create = true), each from its parent's open handle with
// the list of a folder under Program Files (owned by Administrators,
// protected). A link on the way is never followed: it makes the path
// invalid. Returns kPathUsable, kPathInvalid or kPathCannotCreate.
int WalkFolderPath(const Text& path, bool create, platform::FileSystem& files);

// Accepts an existing path, or asks and creates a missing one; warns about a
// path that is invalid or cannot be created. Returns kPathUsable,
// kPathDeclined, kPathInvalid or kPathCannotCreate.
int ValidateOrCreatePath(const Text& path, platform::FileSystem& files, FolderPrompts& prompts);

}  // namespace quorin

#endif  // QUORIN_UI_FOLDER_RULES_H_
