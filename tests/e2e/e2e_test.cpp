// SetUp.exe driven the way a user drives it, inside a fresh Wine prefix: a
// machine laid out from a registry fixture, AutoCAD folders and a payload,
// then the real program started and its windows found by class, title and
// id, read, and pressed with window messages. The registry and the files
// are checked afterwards.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/text.h"
#include "tests/e2e/machine_layout.h"
#include "tests/test_machine.h"
#include "ui/control_ids.h"

namespace quorin::e2e {
namespace {

// Texts of the program, in code page 936.
const char kDialogTitle[] = "Q-Velmarix\xB0\xB2\xD7\xB0";                 // Q-Velmarix安装
const char kSetupTitle[] = "Q-\xC8\xED\xBC\xFE\xB0\xB2\xD7\xB0";            // Q-软件安装
const char kDoneTitle[] = "Q-\xB9\xA4\xBE\xDF\xCF\xE4\xB0\xB2\xD7\xB0";     // Q-工具箱安装
const char kDoneText[] =                                                       // 安装完成，重启CAD即可使用 !
    "\xB0\xB2\xD7\xB0\xCD\xEA\xB3\xC9\xA3\xAC\xD6\xD8\xC6\xF4" "CAD" "\xBC\xB4\xBF\xC9\xCA\xB9\xD3\xC3 !";
const char kCloseAcadText[] =                                                  // 请关闭AutoCAD后再进行安装 !
    "\xC7\xEB\xB9\xD8\xB1\xD5" "AutoCAD" "\xBA\xF3\xD4\xD9\xBD\xF8\xD0\xD0\xB0\xB2\xD7\xB0 !";
const char kPickerTitle[] = "\xC7\xEB\xD1\xA1\xD4\xF1\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC\xA3\xBA";  // 请选择安装目录：
const char kNoPayloadText[] =  // 未找到安装所需的Data文件夹 !\n\n可能安装文件下载后没有解压，\n\n请解压后再执行SetUp.exe !
    "\xCE\xB4\xD5\xD2\xB5\xBD\xB0\xB2\xD7\xB0\xCB\xF9\xD0\xE8\xB5\xC4" "Data" "\xCE\xC4\xBC\xFE\xBC\xD0 !\n\n"
    "\xBF\xC9\xC4\xDC\xB0\xB2\xD7\xB0\xCE\xC4\xBC\xFE\xCF\xC2\xD4\xD8\xBA\xF3\xC3\xBB\xD3\xD0\xBD\xE2\xD1\xB9\xA3\xAC\n\n"
    "\xC7\xEB\xBD\xE2\xD1\xB9\xBA\xF3\xD4\xD9\xD6\xB4\xD0\xD0" "SetUp.exe !";

constexpr DWORD kWaitMs = 20000;  // every wait is bounded

std::string TextOf(HWND window) {
  char text[2048] = {};
  // Across processes WM_GETTEXT is marshalled; GetWindowText would not be.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

std::string ClassOf(HWND window) {
  char name[128] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The program under test: SetUp.exe started from the package folder.
class SetupProcess {
 public:
  explicit SetupProcess(const Text& exe) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string command = "\"" + exe.bytes() + "\"";
    const Text folder = exe.Left(exe.ReverseFindChar('\\'));
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                       &startup, &info_)) {
      CloseHandle(info_.hThread);
    } else {
      ADD_FAILURE() << "cannot start " << exe.bytes() << ": error " << GetLastError();
    }
  }
  ~SetupProcess() {
    if (info_.hProcess) {
      if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        ADD_FAILURE() << "SetUp.exe still runs at the end of the test; it showed:\n" << Showing();
        TerminateProcess(info_.hProcess, 99);
        WaitForSingleObject(info_.hProcess, kWaitMs);
      }
      CloseHandle(info_.hProcess);
    }
  }

  // The first visible top-level window of the program with this class and
  // title, waited for; nullptr (and a failure saying what was shown) when
  // it does not come.
  HWND WaitForWindow(const char* title, const char* window_class = "#32770") {
    const DWORD deadline = GetTickCount() + kWaitMs;
    while (GetTickCount() < deadline) {
      if (HWND found = Find(title, window_class)) return found;
      if (WaitForSingleObject(info_.hProcess, 50) == WAIT_OBJECT_0) break;
    }
    ADD_FAILURE() << "no window \"" << title << "\"; the program showed:\n" << Showing();
    return nullptr;
  }

  // True when no window of that title shows for a while.
  bool Absent(const char* title, DWORD ms = 700) {
    const DWORD deadline = GetTickCount() + ms;
    while (GetTickCount() < deadline) {
      if (Find(title, "#32770")) return false;
      Sleep(50);
    }
    return true;
  }

  // Waits for the program to end; its exit code, or -1 when it hangs.
  long WaitForExit() {
    if (WaitForSingleObject(info_.hProcess, kWaitMs) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "SetUp.exe did not end; it showed:\n" << Showing();
      return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<long>(code);
  }

  // Every visible window of the program, with the texts of its controls.
  std::string Showing() {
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

 private:
  std::vector<HWND> TopLevelWindows() {
    struct Search {
      DWORD pid;
      std::vector<HWND> found;
    } search{info_.dwProcessId, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          if (pid == s->pid && IsWindowVisible(window)) s->found.push_back(window);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  HWND Find(const char* title, const char* window_class) {
    for (HWND window : TopLevelWindows()) {
      if (ClassOf(window) == window_class && TextOf(window) == title) return window;
    }
    return nullptr;
  }

  PROCESS_INFORMATION info_ = {};
};

// Presses a button the way a click does: the button tells its parent.
void Press(HWND window, int id) {
  const HWND button = GetDlgItem(window, id);
  ASSERT_NE(button, nullptr) << "no button " << id;
  PostMessageA(button, BM_CLICK, 0, 0);
}

// The text of a message box, and the box answered with `button`.
std::string Answer(HWND box, int button) {
  const std::string text = box ? TextOf(GetDlgItem(box, 0xFFFF)) : std::string();
  if (box) Press(box, button);
  return text;
}

void SetText(HWND control, const std::string& text) {
  SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
}

bool Checked(HWND dialog, int id) {
  return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

class EndToEnd : public ::testing::Test {
 protected:
  Layout layout_;
};

TEST_F(EndToEnd, NoAutoCad) {
  ASSERT_TRUE(layout_.Prepare("no_acad", PayloadKind::kStandard));
  SetupProcess setup(layout_.SetupExe());
  const HWND dialog = setup.WaitForWindow(kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  for (int id : kReleaseBoxIds) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    EXPECT_FALSE(Checked(dialog, id)) << id;
  }
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_INSTALL)));
  PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
  EXPECT_EQ(setup.WaitForExit(), 0);
  EXPECT_TRUE(layout_.NothingInstalled());
}

TEST_F(EndToEnd, FullInstallationOnTwoReleasesAndA32Bit2008) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  SetupProcess setup(layout_.SetupExe());
  const HWND dialog = setup.WaitForWindow(kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  for (int index = 0; index < 21; ++index) {
    const int year = 2007 + index;
    const bool found = year == 2008 || year == 2010 || year == 2021;
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, kReleaseBoxIds[index])) != FALSE, found) << year;
    EXPECT_EQ(Checked(dialog, kReleaseBoxIds[index]), found) << year;
  }
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_INSTALL)));
  EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_INSTALL_DIR)), "C:\\Quorin");
  CheckScreenshot(dialog, layout_);

  SetText(GetDlgItem(dialog, IDC_INSTALL_DIR), "C:\\Quorin Test\\");
  Press(dialog, IDC_INSTALL);
  const HWND done = setup.WaitForWindow(kDoneTitle);
  ASSERT_NE(done, nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_PROGRESS)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_INSTALL_DIR)));
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_PROGRESS), PBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(Answer(done, IDOK), kDoneText);
  EXPECT_EQ(setup.WaitForExit(), 0);
  EXPECT_FALSE(IsWindow(dialog));

  layout_.ExpectInstalled("C:\\Quorin Test\\Q-Velmarix", {2008, 2010, 2021});
}

TEST_F(EndToEnd, RunningAutoCadIsWarnedAboutOnce) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  testing::OtherProcess acad = testing::OtherProcess::Named("acad.exe");
  ASSERT_TRUE(acad.valid());
  SetupProcess setup(layout_.SetupExe());
  const HWND dialog = setup.WaitForWindow(kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup.WaitForWindow(kSetupTitle), IDOK), kCloseAcadText);
  EXPECT_TRUE(setup.Absent(kDoneTitle));
  EXPECT_TRUE(layout_.NothingInstalled());

  Press(dialog, IDC_INSTALL);  // AutoCAD still runs: no second warning
  EXPECT_EQ(Answer(setup.WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup.WaitForExit(), 0);
  layout_.ExpectInstalled("C:\\Quorin\\Q-Velmarix", {2008, 2010, 2021});
}

// A payload target that another process holds open, answered three ways.
class HeldTarget : public EndToEnd {
 protected:
  // Presses "安  装" and waits for the box about the held file, checking its
  // text and buttons; nullptr when the box does not come.
  HWND StartAndMeetTheBox(SetupProcess& setup) {
    const HWND dialog = setup.WaitForWindow(kDialogTitle);
    if (!dialog) return nullptr;
    Press(dialog, IDC_INSTALL);
    const HWND box = setup.WaitForWindow(kSetupTitle);
    if (box) {
      const std::string text = TextOf(GetDlgItem(box, 0xFFFF));
      EXPECT_NE(text.find(layout_.HeldTarget().bytes()), std::string::npos) << text;
      EXPECT_NE(GetDlgItem(box, IDABORT), nullptr);
      EXPECT_NE(GetDlgItem(box, IDRETRY), nullptr);
      EXPECT_NE(GetDlgItem(box, IDIGNORE), nullptr);
    }
    return box;
  }
};

TEST_F(HeldTarget, RetryAfterReleaseSucceeds) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(layout_.HeldTarget());
  ASSERT_TRUE(holder.valid());
  SetupProcess setup(layout_.SetupExe());
  const HWND box = StartAndMeetTheBox(setup);
  ASSERT_NE(box, nullptr);
  holder.Stop();
  Answer(box, IDRETRY);
  EXPECT_EQ(Answer(setup.WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup.WaitForExit(), 0);
  layout_.ExpectInstalled("C:\\Quorin\\Q-Velmarix", {2008, 2010, 2021});
}

TEST_F(HeldTarget, IgnoreGoesOnAndCompletes) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(layout_.HeldTarget());
  ASSERT_TRUE(holder.valid());
  SetupProcess setup(layout_.SetupExe());
  const HWND box = StartAndMeetTheBox(setup);
  ASSERT_NE(box, nullptr);
  Answer(box, IDIGNORE);
  EXPECT_EQ(Answer(setup.WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup.WaitForExit(), 0);
  holder.Stop();
  layout_.ExpectInstalled("C:\\Quorin\\Q-Velmarix", {2008, 2010, 2021}, /*held_file_copied=*/false);
}

TEST_F(HeldTarget, AbortEndsWithoutRegistering) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(layout_.HeldTarget());
  ASSERT_TRUE(holder.valid());
  SetupProcess setup(layout_.SetupExe());
  const HWND box = StartAndMeetTheBox(setup);
  ASSERT_NE(box, nullptr);
  Answer(box, IDABORT);
  EXPECT_EQ(setup.WaitForExit(), 0);
  EXPECT_TRUE(setup.Absent(kDoneTitle, 0));
  holder.Stop();
  EXPECT_FALSE(layout_.AnyDemandLoadEntry());
  EXPECT_FALSE(layout_.AnySupportFile());
}

TEST_F(EndToEnd, NoPayload) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kNone));
  SetupProcess setup(layout_.SetupExe());
  const HWND dialog = setup.WaitForWindow(kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup.WaitForWindow(kSetupTitle), IDOK), kNoPayloadText);
  EXPECT_EQ(setup.WaitForExit(), 0);
  // The two folders were made, and nothing else.
  EXPECT_TRUE(layout_.IsEmptyFolder("C:\\Quorin\\Q-Velmarix"));
  EXPECT_FALSE(layout_.AnyDemandLoadEntry());
  EXPECT_FALSE(layout_.AnySupportFile());
}

TEST_F(EndToEnd, EmptyFolderText) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  SetupProcess setup(layout_.SetupExe());
  const HWND dialog = setup.WaitForWindow(kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  SetText(GetDlgItem(dialog, IDC_INSTALL_DIR), "");
  Press(dialog, IDC_INSTALL);
  const HWND error = setup.WaitForWindow("SetUp");
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(Answer(error, IDOK).empty());
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_INSTALL_DIR)));
  EXPECT_TRUE(layout_.NothingInstalled());
  Press(dialog, IDCANCEL);
  EXPECT_EQ(setup.WaitForExit(), 0);
}

TEST_F(EndToEnd, FolderPicker) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  SetupProcess setup(layout_.SetupExe());
  const HWND dialog = setup.WaitForWindow(kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  const HWND folder_box = GetDlgItem(dialog, IDC_INSTALL_DIR);

  Press(dialog, IDC_BROWSE);
  HWND browser = setup.WaitForWindow(kPickerTitle);
  ASSERT_NE(browser, nullptr);
  HWND path_edit = GetDlgItem(browser, IDC_BROWSER_PATH_EDIT);
  ASSERT_NE(path_edit, nullptr);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(browser, IDC_BROWSER_STATUS)));

  // An invalid path: its message, and the browser stays.
  SetText(path_edit, "C:\\a|b");
  Press(browser, IDOK);
  const std::string invalid = Answer(setup.WaitForWindow("SetUp"), IDOK);
  EXPECT_EQ(invalid, "The folder:\n\nC:\\a|b\n\nis invalid. Please reenter.");
  EXPECT_TRUE(IsWindow(browser));

  // A missing path: the question, and Yes makes every level.
  SetText(path_edit, "C:\\Picked\\Two\\Levels");
  Press(browser, IDOK);
  const std::string question = Answer(setup.WaitForWindow("SetUp"), IDYES);
  EXPECT_NE(question.find("does not exist"), std::string::npos) << question;
  const DWORD deadline = GetTickCount() + kWaitMs;
  while (IsWindow(browser) && GetTickCount() < deadline) Sleep(50);
  EXPECT_FALSE(IsWindow(browser));
  EXPECT_EQ(TextOf(folder_box), "C:\\Picked\\Two\\Levels");
  EXPECT_TRUE(layout_.IsFolder("C:\\Picked\\Two\\Levels"));

  // Cancel keeps the old text.
  Press(dialog, IDC_BROWSE);
  browser = setup.WaitForWindow(kPickerTitle);
  ASSERT_NE(browser, nullptr);
  Press(browser, IDCANCEL);
  while (IsWindow(browser) && GetTickCount() < deadline + kWaitMs) Sleep(50);
  EXPECT_EQ(TextOf(folder_box), "C:\\Picked\\Two\\Levels");
  Press(dialog, IDCANCEL);
  EXPECT_EQ(setup.WaitForExit(), 0);
}

TEST_F(EndToEnd, EnterInTheFolderBoxEndsWithoutInstalling) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  SetupProcess setup(layout_.SetupExe());
  const HWND dialog = setup.WaitForWindow(kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  const HWND folder_box = GetDlgItem(dialog, IDC_INSTALL_DIR);
  PostMessageA(folder_box, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageA(folder_box, WM_KEYUP, VK_RETURN, 0xC01C0001);
  EXPECT_EQ(setup.WaitForExit(), 0);
  EXPECT_TRUE(layout_.NothingInstalled());
}

TEST_F(EndToEnd, APayloadOf150FilesIsCopiedWholeAndTheBarEndsFull) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kLarge));
  SetupProcess setup(layout_.SetupExe());
  const HWND dialog = setup.WaitForWindow(kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  const HWND done = setup.WaitForWindow(kDoneTitle);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_PROGRESS), PBM_GETPOS, 0, 0), 50);
  Answer(done, IDOK);
  EXPECT_EQ(setup.WaitForExit(), 0);
  layout_.ExpectInstalled("C:\\Quorin\\Q-Velmarix", {2008, 2010, 2021});
}

TEST_F(EndToEnd, AnInstallFolderWithATrailByte5C) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  SetupProcess setup(layout_.SetupExe());
  const HWND dialog = setup.WaitForWindow(kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  const std::string folder = "C:\\\xC9\xE8\xBC\xC6\x81\x5C";  // C:\设计乗, ending in 0x5C
  SetText(GetDlgItem(dialog, IDC_INSTALL_DIR), folder);
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup.WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup.WaitForExit(), 0);
  layout_.ExpectInstalled(Text(folder + "\\Q-Velmarix"), {2008, 2010, 2021});
}

}  // namespace
}  // namespace quorin::e2e
