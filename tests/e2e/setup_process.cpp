/*
 * Starts a program, finds its top-level windows by process id, class and title, and works their
 * controls with window messages. The process handle in info_ is the shared state: it stays null
 * when the start failed and is otherwise kept open until the destructor, so a wait on it can tell
 * whether the program has ended. Window handles come from TopLevelWindows, which Find narrows to
 * one window and Showing turns into the text of failure reports. A box goes from WaitForWindow to
 * Answer, which waits for it to go before the next box of the same title is looked for.
 */
#include "tests/e2e/setup_process.h"

#include <gtest/gtest.h>

#include "tests/support/wide_text.h"

namespace quorin::e2e {

using testing::Narrow;
using testing::Wide;

std::string TextOf(HWND window) {
  // The buffer starts as zeros, so a window that does not answer within 5 seconds gives an empty
  // string. A text of more than 2047 characters is cut.
  wchar_t text[2048] = {};
  // Across processes WM_GETTEXT is marshalled; GetWindowText would not be.
  // Read in UTF-16 and given in code page 936, whatever the system's.
  SendMessageTimeoutW(window, WM_GETTEXT, sizeof text / sizeof text[0], reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  return Narrow(text).bytes();
}

std::string ClassOf(HWND window) {
  char name[128] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

SetupProcess::SetupProcess(const Text& exe) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // The quotes keep a path with spaces in one piece. CreateProcessW may write into the command
  // line, so it needs a buffer of its own.
  std::wstring command = L"\"" + Wide(exe) + L"\"";
  const std::wstring folder = Wide(exe.Left(exe.ReverseFindChar('\\')));
  // Wine now and then fails a start with ERROR_INTERNAL_ERROR while the
  // machine is busy, before the program runs at all; that start is made
  // again. Any other failure is the test's.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                             &startup, &info_);
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  if (started) {
    CloseHandle(info_.hThread);
  } else {
    ADD_FAILURE() << "cannot start " << exe.bytes() << ": error " << GetLastError();
  }
}

SetupProcess::~SetupProcess() {
  if (!info_.hProcess) return;
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
    ADD_FAILURE() << "SetUp.exe still runs at the end of the test; it showed:\n" << Showing();
    TerminateProcess(info_.hProcess, 99);
    WaitForSingleObject(info_.hProcess, kWaitMs);
  }
  CloseHandle(info_.hProcess);
}

HWND SetupProcess::WaitForWindow(const char* title, const char* window_class) {
  const DWORD deadline = GetTickCount() + kWaitMs;
  while (GetTickCount() < deadline) {
    if (HWND found = Find(title, window_class)) return found;
    // Waiting on the process doubles as the 50 ms pause between looks, and ends the search early
    // when the program exits.
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, 50) == WAIT_OBJECT_0) break;
  }
  ADD_FAILURE() << "no window \"" << title << "\"; the program showed:\n" << Showing();
  return nullptr;
}

// False comes back both for a window found and for a program that does not answer; only the second
// records a failure here, so the caller has to check the result.
bool SetupProcess::NoWindowAfterward(HWND dialog, const char* title) {
  DWORD_PTR ignored = 0;
  if (!SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &ignored)) {
    ADD_FAILURE() << "the program does not wait for messages again; it showed:\n" << Showing();
    return false;
  }
  for (HWND window : TopLevelWindows(false)) {
    if (ClassOf(window) == "#32770" && TextOf(window) == title) return false;
  }
  return true;
}

long SetupProcess::WaitForExit() {
  // A program that never started gives -1 as well.
  if (!info_.hProcess || WaitForSingleObject(info_.hProcess, kWaitMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "SetUp.exe did not end; it showed:\n" << Showing();
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return static_cast<long>(code);
}

void SetupProcess::End() {
  if (!info_.hProcess) return;
  // The handle stays open, so the destructor finds the process already ended and records no
  // failure.
  TerminateProcess(info_.hProcess, 1);
  EXPECT_EQ(WaitForSingleObject(info_.hProcess, kWaitMs), WAIT_OBJECT_0) << "SetUp.exe was not ended";
}

std::string SetupProcess::Showing() {
  std::string out;
  for (HWND window : TopLevelWindows()) {
    out += "  [" + ClassOf(window) + "] \"" + TextOf(window) + "\"\n";
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (IsWindowVisible(child) && !TextOf(child).empty()) {
        out += "      " + std::to_string(GetDlgCtrlID(child)) + " \"" + TextOf(child) + "\"\n";
      }
    }
  }
  return out.empty() ? "  (no window)\n" : out;
}

std::vector<HWND> SetupProcess::TopLevelWindows(bool shown_only) {
  struct Search {
    DWORD pid;
    bool shown_only;
    std::vector<HWND> found;
  } search{info_.dwProcessId, shown_only, {}};
  // EnumWindows takes a plain function pointer, so the lambda captures nothing and reaches the
  // search through its LPARAM.
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid == s->pid && (!s->shown_only || IsWindowVisible(window))) {
          s->found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND SetupProcess::Find(const char* title, const char* window_class) {
  for (HWND window : TopLevelWindows()) {
    if (ClassOf(window) == window_class && TextOf(window) == title) return window;
  }
  return nullptr;
}

void Press(HWND window, int id) {
  const HWND button = GetDlgItem(window, id);
  if (button == nullptr) {
    ADD_FAILURE() << "no button " << id;
    return;
  }
  // Posted, not sent: a click that opens a modal box would hold a sent message until that box
  // closes, and the test itself has to close it.
  PostMessageA(button, BM_CLICK, 0, 0);
}

std::string Answer(HWND box, int button) {
  if (!box) return std::string();
  // Read before the press, because the controls are destroyed with the box.
  const std::string text = TextOf(GetDlgItem(box, 0xFFFF));
  Press(box, button);
  // Destroyed before the caller looks for the next window, which could
  // otherwise find this box again: the box is destroyed when the call that
  // showed it returns, so the program has gone on past it.
  const DWORD deadline = GetTickCount() + kWaitMs;
  while (IsWindow(box) && GetTickCount() < deadline) Sleep(20);
  if (IsWindow(box)) ADD_FAILURE() << "the box \"" << text << "\" stays";
  return text;
}

void SetText(HWND control, const std::string& text) {
  const std::wstring wide = Wide(Text(text));
  SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG, 5000,
                      nullptr);
}

bool Checked(HWND dialog, int id) {
  return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

}  // namespace quorin::e2e
