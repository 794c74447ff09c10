// The message boxes of both programs: MessageBoxW with texts in code page
// 936, titled, owned and answered the one way for SetUp.exe and
// Uninstall.exe.
#ifndef QUORIN_UI_MESSAGE_BOXES_H_
#define QUORIN_UI_MESSAGE_BOXES_H_

#include <windows.h>

#include "core/install_ui.h"
#include "core/uninstall.h"
#include "text/text.h"

namespace quorin {

// MessageBoxW with the text and the title converted from code page 936;
// answers what MessageBox answers (IDOK, IDYES, IDABORT, ..., 0 on failure).
int ShowMessageBox(HWND owner, const Text& text, const Text& title, UINT type);

// The program file's name without its extension: the title of the
// program's own standard message boxes. A name with a character that code
// page 936 lacks comes with '?' for it (a title is only shown).
Text ApplicationTitle();

// The answer of an Abort/Retry/Ignore box from MessageBox's result: IDABORT
// is Abort and IDRETRY Retry; IDIGNORE, and every other result, the
// failures 0 and -1 among them, is Ignore, as the payload copy counts it: a
// box that cannot be shown must not end the installation.
BoxAnswer BoxAnswerOfMessageBox(int result);

// The boxes that the installation and the uninstallation ask, owned by
// `owner`: the setup dialog, or no window at all (Uninstall.exe), when the
// box comes in front of whatever started the program. As MessageBoxes and
// UninstallUi say: a plain OK box; Abort/Retry/Ignore; a warning Yes/No
// question whose default is No, true only for Yes; a warning Retry/Cancel
// box, true only for Retry.
void ShowOkBox(HWND owner, const Text& text, const Text& title);
BoxAnswer AskAbortRetryIgnoreBox(HWND owner, const Text& text, const Text& title);
bool AskYesNoBox(HWND owner, const Text& text, const Text& title);
bool AskRetryCancelBox(HWND owner, const Text& text, const Text& title);

// Those boxes as one UninstallUi, for Uninstall.exe; the setup dialog, its
// own InstallUi, calls the functions.
class WindowBoxes final : public UninstallUi {
 public:
  explicit WindowBoxes(HWND owner) : owner_(owner) {}

  void ShowOk(const Text& text, const Text& title) override { ShowOkBox(owner_, text, title); }
  BoxAnswer AskAbortRetryIgnore(const Text& text, const Text& title) override {
    return AskAbortRetryIgnoreBox(owner_, text, title);
  }
  bool AskYesNo(const Text& text, const Text& title) override { return AskYesNoBox(owner_, text, title); }
  bool AskRetryCancel(const Text& text, const Text& title) override {
    return AskRetryCancelBox(owner_, text, title);
  }

 private:
  HWND owner_;
};

}  // namespace quorin

#endif  // QUORIN_UI_MESSAGE_BOXES_H_
