// Uninstall.exe driven the way a user drives it, inside a fresh Wine
// prefix: SetUp.exe installs a payload that brings it, then the installed
// Uninstall.exe is started from the install folder and its boxes are
// answered; the registry and the files are checked afterwards.
#include <windows.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/machine_layout.h"
#include "tests/e2e/scenario.h"
#include "tests/e2e/setup_process.h"
#include "tests/support/expected_texts.h"
#include "tests/support/test_machine.h"
#include "tests/support/wide_text.h"
#include "ui/control_ids.h"

namespace quorin::e2e {
namespace {

using testing::kUninstallTitle;
using testing::WithPath;

const Text kInstalled = "C:\\Quorin\\Q-Velmarix";

class UninstallScenario : public Scenario {
 protected:
  // Installs the payload with Uninstall.exe into C:\Quorin for every
  // release found; false (with the failure recorded) when it does not.
  bool InstallWithUninstaller() {
    const HWND dialog = Start("two_releases", PayloadKind::kWithUninstaller);
    if (!dialog) return false;
    Press(dialog, IDC_INSTALL);
    const HWND done = setup().WaitForWindow(testing::kDoneTitle);
    if (!done) return false;
    EXPECT_EQ(Answer(done, IDOK), testing::kDoneText);
    EXPECT_EQ(setup().WaitForExit(), 0);
    return !::testing::Test::HasFailure();
  }

  // Starts `exe` and waits for its first box.
  HWND StartUninstaller(const Text& exe) {
    uninstaller_ = std::make_unique<SetupProcess>(exe);
    return uninstaller_->WaitForWindow(kUninstallTitle);
  }

  // What the list of installed programs runs: UninstallString, unquoted.
  static Text EntryCommand() {
    HKEY entry = nullptr;
    wchar_t command[512] = {};
    DWORD size = sizeof command - sizeof(wchar_t);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorin",
                      0, KEY_READ, &entry) != ERROR_SUCCESS) {
      return Text();
    }
    RegQueryValueExW(entry, L"UninstallString", nullptr, nullptr, reinterpret_cast<BYTE*>(command), &size);
    RegCloseKey(entry);
    const Text quoted = testing::Narrow(command);
    return quoted.size() > 2 ? Text(quoted.bytes().substr(1, quoted.size() - 2)) : Text();
  }

  // True when a folder the uninstaller put itself aside in is in C:\.
  static bool AnyAsideFolder() {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(L"C:\\Quorin.uninstall*", &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
  }

  std::unique_ptr<SetupProcess> uninstaller_;
};

// Runs in en_US.UTF-8 too.
TEST_F(UninstallScenario, InstalledThenUninstalledFromTheListOfInstalledPrograms) {
  ASSERT_TRUE(InstallWithUninstaller());
  layout_.ExpectInstalled(kInstalled, {2008, 2010, 2021});
  // What the list of installed programs runs.
  HKEY entry = nullptr;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorin", 0,
                    KEY_READ, &entry),
      ERROR_SUCCESS);
  wchar_t command[512] = {};
  DWORD size = sizeof command;
  EXPECT_EQ(
      RegQueryValueExW(entry, L"UninstallString", nullptr, nullptr, reinterpret_cast<BYTE*>(command), &size),
      ERROR_SUCCESS);
  RegCloseKey(entry);
  EXPECT_EQ(testing::Narrow(command), "\"" + kInstalled + "\\Uninstall.exe\"");

  const HWND question = StartUninstaller(kInstalled + "\\Uninstall.exe");
  ASSERT_NE(question, nullptr);
  EXPECT_NE(GetDlgItem(question, IDYES), nullptr);
  EXPECT_NE(GetDlgItem(question, IDNO), nullptr);
  EXPECT_EQ(Answer(question, IDYES), WithPath(testing::kUninstallQuestionFormat, kInstalled));
  const HWND done = uninstaller_->WaitForWindow(kUninstallTitle);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(Answer(done, IDOK), testing::kUninstallDoneText);
  EXPECT_EQ(uninstaller_->WaitForExit(), 0);

  layout_.ExpectUninstalled(kInstalled, {2008, 2010, 2021});
  // The running program went aside, for Windows to delete at the restart.
  EXPECT_TRUE(AnyAsideFolder());
}

TEST_F(UninstallScenario, AnsweringNoChangesNothing) {
  ASSERT_TRUE(InstallWithUninstaller());
  const HWND question = StartUninstaller(kInstalled + "\\Uninstall.exe");
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(Answer(question, IDNO), WithPath(testing::kUninstallQuestionFormat, kInstalled));
  EXPECT_EQ(uninstaller_->WaitForExit(), 0);
  layout_.ExpectInstalled(kInstalled, {2008, 2010, 2021});
  EXPECT_TRUE(layout_.IsFolder(kInstalled));
}

// Runs in en_US.UTF-8 too.
TEST_F(UninstallScenario, StartedOutsideAnInstallFolderItSaysSoAndChangesNothing) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kWithUninstaller));
  const HWND box = StartUninstaller(layout_.PayloadFolder() + "\\Uninstall.exe");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Answer(box, IDOK), WithPath(testing::kNotInstallFolderFormat, layout_.PayloadFolder()));
  EXPECT_EQ(uninstaller_->WaitForExit(), 0);
  EXPECT_TRUE(layout_.NothingInstalled());
  EXPECT_TRUE(layout_.IsFolder(layout_.PayloadFolder()));
  EXPECT_EQ(testing::ReadFile(layout_.PayloadFolder() + "\\Uninstall.exe").substr(0, 2), "MZ");
}

// A standard user's copy of the signed Uninstall.exe in a Q-Velmarix of
// their own, in an administrator's folder, run by an administrator.
// Runs in en_US.UTF-8 too.
TEST_F(UninstallScenario, AUsersCopyInAFolderOfTheirOwnChangesNothing) {
  ASSERT_TRUE(InstallWithUninstaller());
  const Text vendor = "C:\\ProgramData\\Vendor";
  const Text copy = vendor + "\\Q-Velmarix";
  ASSERT_TRUE(CreateDirectoryW(L"C:\\ProgramData", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDirectoryW(L"C:\\ProgramData\\Vendor", nullptr));
  ASSERT_TRUE(CreateDirectoryW(L"C:\\ProgramData\\Vendor\\Q-Velmarix", nullptr));
  ASSERT_TRUE(CopyFileW(L"C:\\Quorin\\Q-Velmarix\\Uninstall.exe",
                        L"C:\\ProgramData\\Vendor\\Q-Velmarix\\Uninstall.exe", TRUE));
  testing::GiveToAnotherUser(copy);

  const HWND box = StartUninstaller(copy + "\\Uninstall.exe");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Answer(box, IDOK), WithPath(testing::kNotInstallFolderFormat, copy));
  EXPECT_EQ(uninstaller_->WaitForExit(), 0);
  EXPECT_TRUE(layout_.IsFolder(copy));
  EXPECT_TRUE(layout_.IsFolder(vendor));
  EXPECT_FALSE(AnyAsideFolder());
  layout_.ExpectInstalled(kInstalled, {2008, 2010, 2021});
}

// A file held open, Abort, and the entry's command run again once it is
// let go: the second run finishes the uninstallation.
// Runs in en_US.UTF-8 too.
TEST_F(UninstallScenario, AbortOnAHeldFileThenTheEntrysCommandAgainFinishes) {
  ASSERT_TRUE(InstallWithUninstaller());
  const Text held = kInstalled + "\\Quorin2010.arx";
  testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(held);
  ASSERT_TRUE(holder.valid());
  const Text command = EntryCommand();
  ASSERT_EQ(command, kInstalled + "\\Uninstall.exe");
  HWND box = StartUninstaller(command);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Answer(box, IDYES), WithPath(testing::kUninstallQuestionFormat, kInstalled));
  box = uninstaller_->WaitForWindow(kUninstallTitle);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(GetDlgItem(box, IDABORT), nullptr);
  EXPECT_EQ(Answer(box, IDABORT), WithPath(testing::kDeleteFailedFormat, held));
  EXPECT_EQ(uninstaller_->WaitForExit(), 0);
  holder.Stop();
  // The entry and the program are where they were.
  EXPECT_EQ(EntryCommand(), command);
  EXPECT_EQ(testing::ReadFile(command).substr(0, 2), "MZ");
  EXPECT_FALSE(AnyAsideFolder());

  box = StartUninstaller(EntryCommand());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Answer(box, IDYES), WithPath(testing::kUninstallQuestionFormat, kInstalled));
  box = uninstaller_->WaitForWindow(kUninstallTitle);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Answer(box, IDOK), testing::kUninstallDoneText);
  EXPECT_EQ(uninstaller_->WaitForExit(), 0);
  layout_.ExpectUninstalled(kInstalled, {2008, 2010, 2021});
}

}  // namespace
}  // namespace quorin::e2e
