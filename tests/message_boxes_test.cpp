// The programs' one message-box adapter, shown for real under Wine: each
// box's buttons, default button, owner and title, and what each button
// answers; and the answer an Abort/Retry/Ignore box's result stands for.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/expected_texts.h"
#include "tests/support/wide_text.h"
#include "ui/message_boxes.h"

namespace quorin {
namespace {

// What a box looked like when it came up.
struct SeenBox {
  std::vector<int> buttons;  // of IDOK .. IDNO, in that order
  int default_button = 0;
  HWND owner = nullptr;
  std::wstring title;
};

// Answers the next message box of this thread with the button `press`,
// noting what it was like: a hook that sees the box's WM_INITDIALOG
// answered, when its buttons are made and marked, so nothing waits on a
// clock.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int press) : press_(press) {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROCRET, &BoxAnswerer::OnAnswered, nullptr, GetCurrentThreadId());
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;
  ~BoxAnswerer() {
    if (hook_) UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }

  bool hooked() const { return hook_ != nullptr; }
  int boxes() const { return boxes_; }
  const SeenBox& seen() const { return seen_; }

 private:
  static LRESULT CALLBACK OnAnswered(int code, WPARAM wparam, LPARAM lparam) {
    BoxAnswerer* self = current_;
    const auto* answered = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
    if (code == HC_ACTION && self != nullptr && self->boxes_ == 0 && answered->message == WM_INITDIALOG) {
      const HWND box = answered->hwnd;
      ++self->boxes_;
      for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        const HWND button = GetDlgItem(box, id);
        if (button == nullptr) continue;
        self->seen_.buttons.push_back(id);
        // Marked by its style: Wine's box answers DM_GETDEFID with IDOK.
        if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
          self->seen_.default_button = id;
        }
      }
      self->seen_.owner = GetWindow(box, GW_OWNER);
      wchar_t title[256] = {};
      GetWindowTextW(box, title, 256);
      self->seen_.title = title;
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(self->press_, BN_CLICKED), 0);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }

  static BoxAnswerer* current_;
  int press_;
  HHOOK hook_ = nullptr;
  int boxes_ = 0;
  SeenBox seen_;
};
BoxAnswerer* BoxAnswerer::current_ = nullptr;

enum class Ask { kOk, kAbortRetryIgnore, kYesNo, kRetryCancel };

// Asks `ask` of `boxes` and answers it with `press`: the answer as an
// integer (true as 1; ShowOk's as 0), and the box as it was.
int AskAndPress(WindowBoxes& boxes, Ask ask, int press, SeenBox* seen) {
  BoxAnswerer answerer(press);
  EXPECT_TRUE(answerer.hooked());
  const Text text = "text";
  const Text title = testing::kSetupTitle;
  int answer = 0;
  switch (ask) {
    case Ask::kOk:
      boxes.ShowOk(text, title);
      break;
    case Ask::kAbortRetryIgnore:
      answer = static_cast<int>(boxes.AskAbortRetryIgnore(text, title));
      break;
    case Ask::kYesNo:
      answer = boxes.AskYesNo(text, title);
      break;
    case Ask::kRetryCancel:
      answer = boxes.AskRetryCancel(text, title);
      break;
  }
  EXPECT_EQ(answerer.boxes(), 1);
  *seen = answerer.seen();
  return answer;
}

TEST(WindowBoxes, EachBoxHasItsButtonsAndAnswersAsPressed) {
  struct Case {
    Ask ask;
    std::vector<int> buttons;
    int default_button;
    int press;
    int answer;
  };
  const int abort = static_cast<int>(BoxAnswer::kAbort);
  const int retry = static_cast<int>(BoxAnswer::kRetry);
  const int ignore = static_cast<int>(BoxAnswer::kIgnore);
  const Case cases[] = {
      {Ask::kOk, {IDOK}, IDOK, IDOK, 0},
      {Ask::kAbortRetryIgnore, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, IDABORT, abort},
      {Ask::kAbortRetryIgnore, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, IDRETRY, retry},
      {Ask::kAbortRetryIgnore, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, IDIGNORE, ignore},
      // The question's default is No: Enter changes nothing.
      {Ask::kYesNo, {IDYES, IDNO}, IDNO, IDYES, 1},
      {Ask::kYesNo, {IDYES, IDNO}, IDNO, IDNO, 0},
      {Ask::kRetryCancel, {IDCANCEL, IDRETRY}, IDRETRY, IDRETRY, 1},
      {Ask::kRetryCancel, {IDCANCEL, IDRETRY}, IDRETRY, IDCANCEL, 0},
  };
  const HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  WindowBoxes boxes(owner);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "box " << static_cast<int>(c.ask) << ", pressed " << c.press);
    SeenBox seen;
    EXPECT_EQ(AskAndPress(boxes, c.ask, c.press, &seen), c.answer);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.default_button, c.default_button);
    EXPECT_EQ(seen.owner, owner);
    EXPECT_EQ(seen.title, testing::Wide(testing::kSetupTitle));
  }
  DestroyWindow(owner);

  // The uninstaller's boxes have no owner.
  WindowBoxes unowned(nullptr);
  SeenBox seen;
  EXPECT_EQ(AskAndPress(unowned, Ask::kRetryCancel, IDCANCEL, &seen), 0);
  EXPECT_EQ(seen.owner, nullptr);
  EXPECT_EQ(seen.buttons, (std::vector<int>{IDCANCEL, IDRETRY}));
}

// A box that could not be shown must not end the installation: only Abort
// aborts, and every failure counts as Ignore, as in the payload copy.
TEST(WindowBoxes, OnlyAbortAbortsAndFailuresCountAsIgnore) {
  struct Case {
    int result;
    BoxAnswer answer;
  };
  const Case cases[] = {
      {IDABORT, BoxAnswer::kAbort}, {IDRETRY, BoxAnswer::kRetry}, {IDIGNORE, BoxAnswer::kIgnore},
      {0, BoxAnswer::kIgnore},  // the box could not be made
      {-1, BoxAnswer::kIgnore},     {IDOK, BoxAnswer::kIgnore},   {IDCANCEL, BoxAnswer::kIgnore},
  };
  for (const Case& c : cases) EXPECT_EQ(BoxAnswerOfMessageBox(c.result), c.answer) << c.result;
}

}  // namespace
}  // namespace quorin
