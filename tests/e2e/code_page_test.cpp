// SetUp.exe where code page 936 is not the comfortable default: payload
// names that a code page 1252 system would map best-fit or cannot hold, a
// program path longer than 260 bytes of code page 936, a Chinese folder
// typed into the picker, and a profile list that code page 936 cannot hold. Each scenario runs in the Chinese
// locale and again in en_US.UTF-8 (code page 1252); the machine, the files and the texts read back must be
// the same in both.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/e2e/machine_layout.h"
#include "tests/e2e/scenario.h"
#include "tests/e2e/setup_process.h"
#include "tests/support/expected_texts.h"
#include "tests/support/test_machine.h"
#include "tests/support/wide_text.h"
#include "ui/control_ids.h"

namespace quorin::e2e {
namespace {

using testing::kDoneText;
using testing::kDoneTitle;
using testing::Wide;
using testing::WithPath;

const char kInstallFolder[] = "C:\\Quorin\\Q-Velmarix";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Makes the file `path`, given in UTF-16 with whatever characters, holding
// `bytes`.
bool WriteWideNamed(const std::wstring& path, const std::string& bytes) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

class CodePage : public Scenario {};

// Runs in en_US.UTF-8 too.
TEST_F(CodePage, AFullWidthBackslashInAPayloadNameLeadsNowhereOutsideTheInstallFolder) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  // ..＼..＼windows＼system32＼evil.dll: code page 1252 has no U+FF3C and maps
  // it best-fit to '\'; code page 936 has it (A3 DC), so it is one name.
  const std::wstring name =
      L"..\xFF3C..\xFF3Cwindows\xFF3Csystem32\xFF3C"
      L"evil.dll";
  ASSERT_TRUE(WriteWideNamed(Wide(layout_.PayloadFolder()) + L"\\" + name, "not a system file"));

  const HWND dialog = StartSetup();
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup().WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup().WaitForExit(), 0);

  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  EXPECT_FALSE(Exists(std::wstring(system) + L"\\evil.dll"));
  EXPECT_FALSE(Exists(L"C:\\windows\\system32\\evil.dll"));
  // The file went where its whole name says: into the install folder.
  bool copied = false;
  const Text installed = Text(kInstallFolder) + "\\" + testing::Narrow(name);
  EXPECT_EQ(testing::ReadFile(installed, &copied), "not a system file");
  EXPECT_TRUE(copied);
  layout_.ExpectInstalled(kInstallFolder, {2008, 2010, 2021});
}

// Runs in en_US.UTF-8 too.
TEST_F(CodePage, APayloadNameTheCodePageLacksIsAFileThatCannotBeCopied) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  const Text shown = testing::MakeFileNamedOutsideCp936(layout_.PayloadFolder(), "lost");
  ASSERT_FALSE(shown.empty());

  const HWND dialog = StartSetup();
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  const HWND box = setup().WaitForWindow(testing::kSetupTitle);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Answer(box, IDIGNORE), WithPath(testing::kCopyFailedFormat, Text(kInstallFolder) + "\\" + shown));
  EXPECT_EQ(Answer(setup().WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup().WaitForExit(), 0);
  EXPECT_FALSE(Exists(Wide(kInstallFolder) + L"\\\xAC00\xAC01.txt"));
  layout_.ExpectInstalled(kInstallFolder, {2008, 2010, 2021});
}

// Runs in en_US.UTF-8 too.
TEST_F(CodePage, AProgramPathOfMoreThan260BytesFindsItsOwnData) {
  // C:\ and three folders of 45 characters each: 141 characters, 276 bytes
  // of code page 936.
  Text level;
  for (int i = 0; i < 9; ++i) level += "\xC0\xA9\xD5\xB9\xBB\xE6\xCD\xBC\xBF\xE2";  // 扩展绘图库
  const Text package = Text("C:\\") + level + "\\" + level + "\\" + level;
  ASSERT_GT(package.size(), 260u);
  ASSERT_LT(Wide(package + "\\SetUp.exe").size(), 260u);
  layout_.UsePackageFolder(package);
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  // What a path cut to 260 bytes would make the program take: "\Data" of
  // the current drive.
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Data", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(testing::WriteFile("C:\\Data\\Quorin2021.arx", "planted"));
  ASSERT_TRUE(testing::WriteFile("C:\\Data\\evil.dll", "planted"));

  const HWND dialog = StartSetup();
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup().WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup().WaitForExit(), 0);
  layout_.ExpectInstalled(kInstallFolder, {2008, 2010, 2021});
  EXPECT_FALSE(Exists(Wide(kInstallFolder) + L"\\evil.dll"));
}

// Runs in en_US.UTF-8 too.
TEST_F(CodePage, AChineseFolderTypedIntoThePickerIsMadeAndInstalledInto) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  const Text folder = "C:\\\xC9\xE8\xBC\xC6\\\xD0\xC2\xBD\xA8";  // C:\设计\新建
  const HWND dialog = StartSetup();
  ASSERT_NE(dialog, nullptr);

  Press(dialog, IDC_BROWSE);
  const HWND browser = setup().WaitForWindow(testing::kPickerTitle);
  ASSERT_NE(browser, nullptr);
  const HWND path_edit = GetDlgItem(browser, IDC_BROWSER_PATH_EDIT);
  ASSERT_NE(path_edit, nullptr);

  // The picker's cut at 259 counts bytes of code page 936 and never halves
  // a character: C:\a and 130 times 设 (264 bytes) become C:\a and 127.
  Text typed = "C:\\a";
  for (int i = 0; i < 130; ++i) typed += "\xC9\xE8";
  SetText(path_edit, typed.bytes());
  Press(browser, IDOK);
  EXPECT_EQ(Answer(setup().WaitForWindow("SetUp"), IDNO),
            WithPath(testing::kCreateFolderQuestionFormat, typed.Left(4 + 2 * 127)));
  ASSERT_TRUE(IsWindow(browser));

  SetText(path_edit, folder.bytes());
  Press(browser, IDOK);
  EXPECT_EQ(Answer(setup().WaitForWindow("SetUp"), IDYES),
            WithPath(testing::kCreateFolderQuestionFormat, folder));
  const DWORD deadline = GetTickCount() + kWaitMs;
  while (IsWindow(browser) && GetTickCount() < deadline) Sleep(50);
  ASSERT_FALSE(IsWindow(browser));
  EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_INSTALL_DIR)), folder.bytes());
  EXPECT_TRUE(layout_.IsFolder(folder));

  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup().WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup().WaitForExit(), 0);
  layout_.ExpectInstalled(folder + "\\Q-Velmarix", {2008, 2010, 2021});
}

// Runs in en_US.UTF-8 too.
TEST_F(CodePage, AFolderTextTheCodePageLacksIsNeverUsed) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  const HWND dialog = StartSetup();
  ASSERT_NE(dialog, nullptr);
  // C:\한국: read as no text at all, it stops at the empty-folder box.
  const std::wstring korean = L"C:\\\xD55C\xAD6D";
  SendMessageTimeoutW(GetDlgItem(dialog, IDC_INSTALL_DIR), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(korean.c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
  Press(dialog, IDC_INSTALL);
  EXPECT_FALSE(Answer(setup().WaitForWindow("SetUp"), IDOK).empty());
  EXPECT_TRUE(layout_.NothingInstalled());
  EXPECT_FALSE(Exists(korean));
  Press(dialog, IDCANCEL);
  EXPECT_EQ(setup().WaitForExit(), 0);
}

// Runs in en_US.UTF-8 too.
TEST_F(CodePage, ATrustedPathsListTheCodePageLacksIsLeftByteForByte) {
  ASSERT_TRUE(layout_.Prepare("two_releases", PayloadKind::kStandard));
  const Text variables = "SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\ACAD-4101:804\\Profiles\\Korean\\Variables";
  // d:\한국;d:\tools: code page 936 has neither Hangul character.
  ASSERT_TRUE(testing::WriteWideText(platform::kCurrentUser, variables, "TRUSTEDPATHS",
                                     u"d:\\\xD55C\xAD6D;d:\\tools"));
  std::uint32_t type_before = 0;
  std::string before;
  ASSERT_TRUE(
      testing::ReadStoredValue(platform::kCurrentUser, variables, "TRUSTEDPATHS", &type_before, &before));

  const HWND dialog = StartSetup();
  ASSERT_NE(dialog, nullptr);
  Press(dialog, IDC_INSTALL);
  EXPECT_EQ(Answer(setup().WaitForWindow(kDoneTitle), IDOK), kDoneText);
  EXPECT_EQ(setup().WaitForExit(), 0);

  std::uint32_t type_after = 0;
  std::string after;
  ASSERT_TRUE(
      testing::ReadStoredValue(platform::kCurrentUser, variables, "TRUSTEDPATHS", &type_after, &after));
  EXPECT_EQ(type_after, type_before);
  EXPECT_TRUE(after == before) << "the list was rewritten";
  // The profiles the code page can hold are updated as ever.
  layout_.ExpectInstalled(kInstallFolder, {2008, 2010, 2021});
}

}  // namespace
}  // namespace quorin::e2e
