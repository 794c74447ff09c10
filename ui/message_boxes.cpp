#include "ui/message_boxes.h"

#include <string>

#include "platform/win32/cp936.h"
#include "platform/win32/module_path.h"

namespace quorin {

using platform::cp936::ToWideForDisplay;

int ShowMessageBox(HWND owner, const Text& text, const Text& title, UINT type) {
  return MessageBoxW(owner, ToWideForDisplay(text).c_str(), ToWideForDisplay(title).c_str(), type);
}

Text ApplicationTitle() {
  std::wstring path = platform::ModulePath();
  const size_t slash = path.rfind(L'\\');
  if (slash != std::wstring::npos) path.erase(0, slash + 1);
  const size_t dot = path.rfind(L'.');
  if (dot != std::wstring::npos) path.erase(dot);
  // Only ever shown: a name the code page lacks is shown with '?' for it.
  Text name;
  platform::cp936::FromWide(path, &name);
  return name;
}

BoxAnswer BoxAnswerOfMessageBox(int result) {
  switch (result) {
    case IDABORT:
      return BoxAnswer::kAbort;
    case IDRETRY:
      return BoxAnswer::kRetry;
    default:
      return BoxAnswer::kIgnore;
  }
}

namespace {

int ShowOwned(HWND owner, const Text& text, const Text& title, UINT type) {
  // A box of no window would open behind the list of installed programs
  // that started the uninstaller.
  return ShowMessageBox(owner, text, title, owner != nullptr ? type : type | MB_SETFOREGROUND);
}

}  // namespace

void ShowOkBox(HWND owner, const Text& text, const Text& title) { ShowOwned(owner, text, title, MB_OK); }

BoxAnswer AskAbortRetryIgnoreBox(HWND owner, const Text& text, const Text& title) {
  return BoxAnswerOfMessageBox(ShowOwned(owner, text, title, MB_ABORTRETRYIGNORE));
}

bool AskYesNoBox(HWND owner, const Text& text, const Text& title) {
  return ShowOwned(owner, text, title, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

bool AskRetryCancelBox(HWND owner, const Text& text, const Text& title) {
  return ShowOwned(owner, text, title, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY;
}

}  // namespace quorin
