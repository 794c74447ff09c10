// SetUp.exe as the end-to-end scenarios drive it: the program started from
// its package folder, its windows found by class and title, read, and
// pressed with window messages. Every wait is bounded; a program that hangs
// fails the test with what it showed.
#ifndef QUORIN_TESTS_E2E_SETUP_PROCESS_H_
#define QUORIN_TESTS_E2E_SETUP_PROCESS_H_

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/expected_texts.h"
#include "text/text.h"

namespace quorin::e2e {

// The longest any scenario waits for a state it needs.
constexpr DWORD kWaitMs = 20000;

// The setup dialog's title, what a scenario waits for first.
using testing::kDialogTitle;

// A window's text and class, read across processes; the text in code page
// 936, with '?' for what the code page lacks.
std::string TextOf(HWND window);
std::string ClassOf(HWND window);

class SetupProcess {
 public:
  // Starts `exe` with its own folder as the current one; a failure to start
  // fails the test.
  explicit SetupProcess(const Text& exe);
  // A program still running at the end fails the test and is ended.
  ~SetupProcess();
  SetupProcess(const SetupProcess&) = delete;
  SetupProcess& operator=(const SetupProcess&) = delete;

  // The first visible top-level window of the program with this class and
  // title, waited for; nullptr (and a failure saying what was shown) when
  // it does not come.
  HWND WaitForWindow(const char* title, const char* window_class = "#32770");
  // True when no window of that title is open, shown or not, once the
  // program has finished what it was doing: a message sent to `dialog` is
  // handled only when the program's thread waits for messages again, back
  // in the dialog or in a new box (which by then exists). Call it after the
  // last box has gone (Answer waits for that).
  bool NoWindowAfterward(HWND dialog, const char* title);
  // True when a window of that title is shown now.
  bool Shows(const char* title) { return Find(title, "#32770") != nullptr; }
  // Waits for the program to end; its exit code, or -1 when it hangs.
  long WaitForExit();
  // Ends the program from outside, as Task Manager does, and waits until
  // it has gone: it finishes nothing it was doing.
  void End();
  // Every visible window of the program, with the texts of its controls.
  std::string Showing();

 private:
  std::vector<HWND> TopLevelWindows(bool shown_only = true);
  HWND Find(const char* title, const char* window_class);

  PROCESS_INFORMATION info_ = {};
};

// Presses a button the way a click does: the button tells its parent.
void Press(HWND window, int id);
// The text of a message box, after the box was answered with `button` and
// has gone (destroyed, so the program has gone on past it).
std::string Answer(HWND box, int button);
// Sets a control's text, given in code page 936.
void SetText(HWND control, const std::string& text);
bool Checked(HWND dialog, int id);

}  // namespace quorin::e2e

#endif  // QUORIN_TESTS_E2E_SETUP_PROCESS_H_
