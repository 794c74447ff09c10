// What the install actions ask of a window: message boxes and the progress
// bar's step. The setup dialog implements both; tests script the answers.
#ifndef QUORIN_CORE_INSTALL_UI_H_
#define QUORIN_CORE_INSTALL_UI_H_

#include "text/text.h"

namespace quorin {

enum class BoxAnswer { kOk, kAbort, kRetry, kIgnore, kYes, kNo };

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // A plain OK box (MB_OK, no icon), owned by the active window of the
  // program; returns when the user closes it.
  virtual void ShowOk(const Text& text, const Text& title) = 0;
  // An Abort/Retry/Ignore box (MB_ABORTRETRYIGNORE, no icon), owned by the
  // setup dialog; the answer is kAbort, kRetry or kIgnore, and kIgnore too
  // when the box could not be shown.
  virtual BoxAnswer AskAbortRetryIgnore(const Text& text, const Text& title) = 0;
  // A Yes/No question with the warning icon whose default button is No,
  // owned by the setup dialog; true only for Yes (false too when the box
  // could not be shown).
  virtual bool AskYesNo(const Text& text, const Text& title) = 0;
};

class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  // PBM_STEPIT: one step forward; the bar starts over past its end.
  virtual void StepIt() = 0;
};

}  // namespace quorin

#endif  // QUORIN_CORE_INSTALL_UI_H_
