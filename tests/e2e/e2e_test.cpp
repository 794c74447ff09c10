// SetUp.exe driven the way a user drives it, inside a fresh Wine prefix: a
// machine laid out from a registry fixture, AutoCAD folders and a payload,
// then the real program started and its windows found by class, title and
// id, read, and pressed with window messages. The registry and the files
// are checked afterwards.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/text.h"
#include "tests/e2e/machine_layout.h"
#include "tests/e2e/scenario.h"
#include "tests/e2e/setup_process.h"
#include "tests/support/expected_texts.h"
#include "tests/support/test_machine.h"
#include "tests/support/wide_text.h"
#include "ui/control_ids.h"

namespace quorin::e2e {
namespace {

using testing::kCloseAcadText;
using testing::kDoneText;
using testing::kDoneTitle;
using testing::kNoPayloadText;
using testing::kPickerTitle;
using testing::kSetupTitle;

class EndToEnd : public Scenario {};

TEST_F(EndToEnd, NoAutoCad) {
  const HWND dialog = Start("no_acad", PayloadKind::kStandard);
  ASSERT_NE(dialog, nullptr);
  for (int id : kReleaseBoxIds) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    EXPECT_FALSE(Checked(dialog, id)) << id;
  }
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_INSTALL)));
  PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
  EXPECT_EQ(setup().WaitForExit(), 0);
  EXPECT_TRUE(layout_.NothingInstalled());
}

// Runs in en_US.UTF-8 too.
TEST_F(EndToEnd, FullInstallationOnTwoReleasesAndA32Bit2008) {
  const HWND dialog = Start("two_releases", PayloadKind::kStandard);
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

  // Read as Windows reads it: C:\Quorin Test, named so from here on.
  SetText(GetDlgItem(dialog, IDC_INSTALL_DIR), "C:/Quorin Test/.\\\\");
  Press(dialog, IDC_INSTALL);
  const HWND done = setup().WaitForWindow(kDoneTitle);
  ASSERT_NE(done, nullptr);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_PROGRESS)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_INSTALL_DIR)));
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_PROGRESS), PBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(Answer(done, IDOK), kDoneText);
  EXPECT_EQ(setup().WaitForExit(), 0);
  EXPECT_FALSE(IsWindow(dialog));

  layout_.ExpectInstalled("C:\\Quorin Test\\Q-Velmarix", {2008, 2010, 2021});
}

// Runs in en_US.UTF-8 too.
TEST_F(EndToEnd, RunningAutoCadIsWarnedAboutOnce) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  testing::OtherProcess acad = testing::OtherProcess::Named("acad.exe");
  ASSERT_TRUE(acad.valid());
  const HWND dialog = StartSetup();
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup().WaitForWindow(kSetupTitle), IDOK), kCloseAcadText);
  EXPECT_TRUE(setup().NoWindowAfterward(dialog, kDoneTitle));
  EXPECT_TRUE(layout_.NothingInstalled());

  Press(dialog, IDC_INSTALL);  // AutoCAD still runs: no second warning
  EXPECT_EQ(Answer(setup().WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup().WaitForExit(), 0);
  layout_.ExpectInstalled("C:\\Quorin\\Q-Velmarix", {2008, 2010, 2021});
}

// A payload target that another process holds open, answered three ways.
class HeldTarget : public EndToEnd {
 protected:
  // Presses "安  装" and waits for the box about the held file, checking its
  // text and buttons; nullptr when the box does not come.
  HWND StartAndMeetTheBox() {
    const HWND dialog = StartSetup();
    if (!dialog) return nullptr;
    Press(dialog, IDC_INSTALL);
    const HWND box = setup().WaitForWindow(kSetupTitle);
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

// The files of `folder` and of its folders, by their paths below it, with
// their bytes.
std::map<std::string, std::string> FilesBelow(const Text& folder, const std::string& below = "") {
  std::map<std::string, std::string> found;
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(testing::Wide(folder + "\\*").c_str(), &entry);
  for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &entry)) {
    const Text name = testing::Narrow(entry.cFileName);
    if (name == "." || name == "..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      for (const auto& [path, bytes] : FilesBelow(folder + "\\" + name, below + name.bytes() + "\\")) {
        found[path] = bytes;
      }
    } else {
      found[below + name.bytes()] = testing::ReadFile(folder + "\\" + name);
    }
  }
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  return found;
}

// SetUp.exe ended from outside half way through an upgrade (at the box
// about a file another program holds), then run again to the end: no file
// was torn when it was ended, and the second run installs everything.
TEST_F(HeldTarget, EndedHalfWayThroughAnUpgradeItTearsNothingAndASecondRunFinishes) {
  const Text installed = "C:\\Quorin\\Q-Velmarix";
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  {
    const HWND dialog = StartSetup();
    ASSERT_NE(dialog, nullptr);
    Press(dialog, IDC_INSTALL);
    EXPECT_EQ(Answer(setup().WaitForWindow(kDoneTitle), IDOK), kDoneText);
    EXPECT_EQ(setup().WaitForExit(), 0);
  }
  // Every installed file an earlier version of itself.
  std::map<std::string, std::string> earlier = FilesBelow(installed);
  ASSERT_FALSE(earlier.empty());
  for (auto& [path, bytes] : earlier) {
    bytes = "an earlier version of " + path;
    ASSERT_TRUE(testing::WriteFile(installed + "\\" + path.c_str(), bytes));
  }
  testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(layout_.HeldTarget());
  ASSERT_TRUE(holder.valid());
  ASSERT_NE(StartAndMeetTheBox(), nullptr);
  setup().End();
  holder.Stop();
  size_t upgraded = 0;
  for (const auto& [path, bytes] : FilesBelow(installed)) {
    const size_t slash = path.rfind('\\');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const bool whole = earlier.count(path) && (bytes == earlier[path] || bytes == Layout::PayloadContents(name));
    EXPECT_TRUE(whole) << path << " holds " << bytes;
    upgraded += bytes == Layout::PayloadContents(name);
  }
  EXPECT_GT(upgraded, 0u);  // half way: some files were new already

  const HWND dialog = StartSetup();
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup().WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup().WaitForExit(), 0);
  // Every file the upgrade's, and no other (no temporary file stays).
  std::map<std::string, std::string> expected;
  for (const auto& [path, bytes] : earlier) {
    const size_t slash = path.rfind('\\');
    expected[path] = Layout::PayloadContents(slash == std::string::npos ? path : path.substr(slash + 1));
  }
  EXPECT_EQ(FilesBelow(installed), expected);
  EXPECT_TRUE(layout_.AnyDemandLoadEntry());
}

// Runs in en_US.UTF-8 too.
TEST_F(HeldTarget, RetryAfterReleaseSucceeds) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(layout_.HeldTarget());
  ASSERT_TRUE(holder.valid());
  const HWND box = StartAndMeetTheBox();
  ASSERT_NE(box, nullptr);
  holder.Stop();
  Answer(box, IDRETRY);
  EXPECT_EQ(Answer(setup().WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup().WaitForExit(), 0);
  layout_.ExpectInstalled("C:\\Quorin\\Q-Velmarix", {2008, 2010, 2021});
}

// Runs in en_US.UTF-8 too.
TEST_F(HeldTarget, IgnoreGoesOnAndCompletes) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(layout_.HeldTarget());
  ASSERT_TRUE(holder.valid());
  const HWND box = StartAndMeetTheBox();
  ASSERT_NE(box, nullptr);
  Answer(box, IDIGNORE);
  EXPECT_EQ(Answer(setup().WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup().WaitForExit(), 0);
  holder.Stop();
  layout_.ExpectInstalled("C:\\Quorin\\Q-Velmarix", {2008, 2010, 2021}, /*held_file_copied=*/false);
}

// Runs in en_US.UTF-8 too.
TEST_F(HeldTarget, AbortEndsWithoutRegistering) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(layout_.HeldTarget());
  ASSERT_TRUE(holder.valid());
  const HWND box = StartAndMeetTheBox();
  ASSERT_NE(box, nullptr);
  Answer(box, IDABORT);
  EXPECT_EQ(setup().WaitForExit(), 0);
  EXPECT_FALSE(setup().Shows(kDoneTitle));
  holder.Stop();
  EXPECT_FALSE(layout_.AnyDemandLoadEntry());
  EXPECT_FALSE(layout_.AnySupportFile());
}

// Runs in en_US.UTF-8 too.
TEST_F(EndToEnd, NoPayload) {
  const HWND dialog = Start("two_releases", PayloadKind::kNone);
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup().WaitForWindow(kSetupTitle), IDOK), kNoPayloadText);
  EXPECT_EQ(setup().WaitForExit(), 0);
  // The two folders were made, and nothing else.
  EXPECT_TRUE(layout_.IsEmptyFolder("C:\\Quorin\\Q-Velmarix"));
  EXPECT_FALSE(layout_.AnyDemandLoadEntry());
  EXPECT_FALSE(layout_.AnySupportFile());
}

// Runs in en_US.UTF-8 too.
TEST_F(EndToEnd, EmptyFolderText) {
  const HWND dialog = Start("two_releases", PayloadKind::kStandard);
  ASSERT_NE(dialog, nullptr);
  SetText(GetDlgItem(dialog, IDC_INSTALL_DIR), "");
  Press(dialog, IDC_INSTALL);
  const HWND error = setup().WaitForWindow("SetUp");
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(Answer(error, IDOK).empty());
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_INSTALL_DIR)));
  EXPECT_TRUE(layout_.NothingInstalled());
  Press(dialog, IDCANCEL);
  EXPECT_EQ(setup().WaitForExit(), 0);
}

// Runs in en_US.UTF-8 too.
TEST_F(EndToEnd, FolderPicker) {
  const HWND dialog = Start("two_releases", PayloadKind::kStandard);
  ASSERT_NE(dialog, nullptr);
  const HWND folder_box = GetDlgItem(dialog, IDC_INSTALL_DIR);

  Press(dialog, IDC_BROWSE);
  HWND browser = setup().WaitForWindow(kPickerTitle);
  ASSERT_NE(browser, nullptr);
  HWND path_edit = GetDlgItem(browser, IDC_BROWSER_PATH_EDIT);
  ASSERT_NE(path_edit, nullptr);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(browser, IDC_BROWSER_STATUS)));

  // An invalid path: its message, and the browser stays.
  SetText(path_edit, "C:\\a|b");
  Press(browser, IDOK);
  const std::string invalid = Answer(setup().WaitForWindow("SetUp"), IDOK);
  EXPECT_EQ(invalid, testing::WithPath(testing::kInvalidFolderFormat, "C:\\a|b"));
  EXPECT_TRUE(IsWindow(browser));

  // A missing path: the question, and Yes makes every level.
  SetText(path_edit, "C:\\Picked\\Two\\Levels");
  Press(browser, IDOK);
  const std::string question = Answer(setup().WaitForWindow("SetUp"), IDYES);
  EXPECT_NE(question.find("does not exist"), std::string::npos) << question;
  const DWORD deadline = GetTickCount() + kWaitMs;
  while (IsWindow(browser) && GetTickCount() < deadline) Sleep(50);
  EXPECT_FALSE(IsWindow(browser));
  EXPECT_EQ(TextOf(folder_box), "C:\\Picked\\Two\\Levels");
  EXPECT_TRUE(layout_.IsFolder("C:\\Picked\\Two\\Levels"));

  // Cancel keeps the old text.
  Press(dialog, IDC_BROWSE);
  browser = setup().WaitForWindow(kPickerTitle);
  ASSERT_NE(browser, nullptr);
  Press(browser, IDCANCEL);
  while (IsWindow(browser) && GetTickCount() < deadline + kWaitMs) Sleep(50);
  EXPECT_EQ(TextOf(folder_box), "C:\\Picked\\Two\\Levels");
  Press(dialog, IDCANCEL);
  EXPECT_EQ(setup().WaitForExit(), 0);
}

TEST_F(EndToEnd, EnterInTheFolderBoxEndsWithoutInstalling) {
  const HWND dialog = Start("two_releases", PayloadKind::kStandard);
  ASSERT_NE(dialog, nullptr);
  const HWND folder_box = GetDlgItem(dialog, IDC_INSTALL_DIR);
  PostMessageA(folder_box, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageA(folder_box, WM_KEYUP, VK_RETURN, 0xC01C0001);
  EXPECT_EQ(setup().WaitForExit(), 0);
  EXPECT_TRUE(layout_.NothingInstalled());
}

TEST_F(EndToEnd, APayloadOf150FilesIsCopiedWholeAndTheBarEndsFull) {
  const HWND dialog = Start("two_releases", PayloadKind::kLarge);
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  const HWND done = setup().WaitForWindow(kDoneTitle);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_PROGRESS), PBM_GETPOS, 0, 0), 50);
  Answer(done, IDOK);
  EXPECT_EQ(setup().WaitForExit(), 0);
  layout_.ExpectInstalled("C:\\Quorin\\Q-Velmarix", {2008, 2010, 2021});
}

// Runs in en_US.UTF-8 too.
TEST_F(EndToEnd, AnInstallFolderWithATrailByte5C) {
  const HWND dialog = Start("two_releases", PayloadKind::kStandard);
  ASSERT_NE(dialog, nullptr);
  const std::string folder = "C:\\\xC9\xE8\xBC\xC6\x81\x5C";  // C:\设计乗, ending in 0x5C
  SetText(GetDlgItem(dialog, IDC_INSTALL_DIR), folder);
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup().WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup().WaitForExit(), 0);
  layout_.ExpectInstalled(Text(folder + "\\Q-Velmarix"), {2008, 2010, 2021});
}

}  // namespace
}  // namespace quorin::e2e
