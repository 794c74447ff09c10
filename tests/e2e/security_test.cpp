// What SetUp.exe does for its safety when run elevated, as far as Wine can
// show it: the manifest read back from the program file, and a link or
// another account's folder in the install folder's place refused by the
// real program while its dialog stays open for another folder.
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/machine_layout.h"
#include "tests/e2e/setup_process.h"
#include "tests/support/expected_texts.h"
#include "tests/support/test_data.h"
#include "tests/support/test_machine.h"
#include "tests/support/wide_text.h"
#include "ui/control_ids.h"

namespace quorin::e2e {
namespace {

using testing::kDoneTitle;
using testing::kSetupTitle;
using testing::WithPath;

std::wstring SetupExePath() { return testing::Wide(testing::SetupExePath()); }

// The manifest of SetUp.exe: still "requireAdministrator", and every DLL
// that Windows loads by name for a program it takes for an installer is
// taken from the system folder. Wine builds an activation context from it,
// so it is well formed.
TEST(Manifest, RequiresAdministratorAndNamesTheSystemFolderForProbedDlls) {
  const std::wstring exe = SetupExePath();
  const HMODULE module =
      LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << GetLastError();
  const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(resource, nullptr);
  const HGLOBAL loaded = LoadResource(module, resource);
  const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                             SizeofResource(module, resource));
  FreeLibrary(module);

  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"),
            std::string::npos);
  for (const char* dll : {"comctl32.dll", "mpr.dll", "netapi32.dll", "netutils.dll", "textshaping.dll",
                          "version.dll", "winhttp.dll"}) {
    const std::string entry =
        std::string("<file name=\"") + dll + "\" loadFrom=\"%SystemRoot%\\system32\\\"/>";
    EXPECT_NE(manifest.find(entry), std::string::npos) << entry;
  }
  // Still no visual styles: the dialog keeps its classic look.
  EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);

  ACTCTXW context = {};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = exe.c_str();
  context.lpResourceName = MAKEINTRESOURCEW(1);
  const HANDLE made = CreateActCtxW(&context);
  EXPECT_NE(made, INVALID_HANDLE_VALUE) << GetLastError();
  if (made != INVALID_HANDLE_VALUE) ReleaseActCtx(made);
}

// The default folder C:\Quorin made beforehand as a link to another folder
// (a junction; Wine shows a Unix link to a folder as one): the click shows
// the refusal, nothing is made or registered, and the dialog stays for a
// folder of the user's own, where the installation then runs whole.
TEST(LinkedInstallFolder, IsRefusedAndTheDialogStaysForAnotherFolder) {
  Layout layout;
  ASSERT_TRUE(layout.Prepare("two_releases", PayloadKind::kStandard));
  ASSERT_TRUE(CreateDirectoryA("C:\\Elsewhere", nullptr));
  ASSERT_TRUE(testing::MakeLink("C:\\Quorin", "C:\\Elsewhere"));
  ASSERT_NE(GetFileAttributesA("C:\\Quorin") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

  SetupProcess setup(layout.SetupExe());
  const HWND dialog = setup.WaitForWindow(kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_INSTALL_DIR)), "C:\\Quorin");
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup.WaitForWindow(kSetupTitle), IDOK),
            WithPath(testing::kLinkRefusedFormat, "C:\\Quorin"));
  ASSERT_TRUE(setup.NoWindowAfterward(dialog, kSetupTitle));
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_INSTALL_DIR)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_PROGRESS)));
  EXPECT_TRUE(layout.IsEmptyFolder("C:\\Elsewhere"));
  EXPECT_FALSE(layout.AnyDemandLoadEntry());

  SetText(GetDlgItem(dialog, IDC_INSTALL_DIR), "C:\\Quorin Own");
  Press(dialog, IDC_INSTALL);
  ASSERT_NE(Answer(setup.WaitForWindow(kDoneTitle), IDOK), "");
  EXPECT_EQ(setup.WaitForExit(), 0);
  layout.ExpectInstalled("C:\\Quorin Own\\Q-Velmarix", {2008, 2010, 2021});
  EXPECT_TRUE(layout.IsEmptyFolder("C:\\Elsewhere"));
}

// The default folder made beforehand by another account, with one stray
// file in it: the program refuses it before anything is made or
// registered, and the dialog stays. (Wine reports a folder of another Unix
// account as owned by Anonymous Logon.) A folder text with ';' gets the
// folder picker's invalid-folder box; a folder of the program's own is
// then installed into.
TEST(ForeignInstallFolder, IsRefusedAndASemicolonIsNoFolder) {
  Layout layout;
  ASSERT_TRUE(layout.Prepare("two_releases", PayloadKind::kStandard));
  ASSERT_TRUE(CreateDirectoryA("C:\\Quorin", nullptr));
  ASSERT_TRUE(testing::WriteFile("C:\\Quorin\\stray.txt", "theirs"));
  ASSERT_TRUE(testing::GiveToAnotherUser("C:\\Quorin"));

  SetupProcess setup(layout.SetupExe());
  const HWND dialog = setup.WaitForWindow(kDialogTitle);
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup.WaitForWindow(kSetupTitle), IDOK),
            WithPath(testing::kUntrustedFolderFormat, "C:\\Quorin"));
  ASSERT_TRUE(setup.NoWindowAfterward(dialog, kSetupTitle));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_INSTALL_DIR)));
  EXPECT_EQ(GetFileAttributesA("C:\\Quorin\\Q-Velmarix"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(layout.AnyDemandLoadEntry());

  SetText(GetDlgItem(dialog, IDC_INSTALL_DIR), "C:\\Own;x");
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup.WaitForWindow("SetUp"), IDOK), WithPath(testing::kInvalidFolderFormat, "C:\\Own;x"));
  ASSERT_TRUE(setup.NoWindowAfterward(dialog, "SetUp"));
  EXPECT_EQ(GetFileAttributesA("C:\\Own;x"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(layout.AnyDemandLoadEntry());

  SetText(GetDlgItem(dialog, IDC_INSTALL_DIR), "C:\\Own");
  Press(dialog, IDC_INSTALL);
  ASSERT_NE(Answer(setup.WaitForWindow(kDoneTitle), IDOK), "");
  EXPECT_EQ(setup.WaitForExit(), 0);
  layout.ExpectInstalled("C:\\Own\\Q-Velmarix", {2008, 2010, 2021});
}

}  // namespace
}  // namespace quorin::e2e
