// What the Windows test kit's runner finds and removes of what the tests
// may leave on a machine.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/kit/machine.h"
#include "tests/support/test_machine.h"
#include "tests/support/wide_text.h"

namespace quorin::kit {
namespace {

using testing::Wide;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Has(const std::vector<std::wstring>& list, const std::wstring& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The restart operations Windows has on record, NULs and all: the value is a list of
// NUL-terminated strings, and find searches the whole length, so a path in any entry is found.
// Empty when the value is absent, unreadable or longer than the 65536 characters of the buffer.
std::wstring PendingRenames() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return std::wstring();
  }
  std::wstring data(65536, L'\0');
  // The registry counts in bytes both ways, hence the division by sizeof(wchar_t) before the
  // resize.
  DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  const bool read = RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&data[0]), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  data.resize(read ? size / sizeof(wchar_t) : 0);
  return data;
}

TEST(KitMachine, TheGuardSeesAutoCadsKeys) {
  testing::LoadRegistryFixture("e2e/two_releases");
  const std::vector<std::wstring> present = Present(GuardedLeftovers());
  EXPECT_TRUE(Has(present, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk"));
  EXPECT_TRUE(Has(present, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Autodesk"));
  EXPECT_TRUE(Has(present, L"HKEY_CURRENT_USER\\SOFTWARE\\Autodesk"));
  testing::ResetRegistry();
  // With the registry reset nothing guarded may be found, or the runner would refuse a machine
  // that is fit for the tests.
  EXPECT_EQ(Present(GuardedLeftovers()), std::vector<std::wstring>());
}

TEST(KitMachine, RemovesWhatIsLeftAndNothingElse) {
  const std::wstring scratch = Wide(testing::MakeScratchFolder());
  ASSERT_FALSE(scratch.empty());
  const std::wstring left = scratch + L"\\left-1";
  const std::wstring other_left = scratch + L"\\left-2";
  const std::wstring kept = scratch + L"\\kept";
  // Parents come first: CreateDirectoryW creates only the last folder of a path.
  for (const std::wstring& folder : {left, left + L"\\inner", other_left, kept}) {
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  }
  const std::wstring read_only = left + L"\\inner\\read-only.txt";
  ASSERT_TRUE(testing::WriteFile(testing::Narrow(read_only), "x"));
  // DeleteFileW refuses a read-only file, so this folder goes only if Remove deals with the
  // attribute.
  ASSERT_TRUE(SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(testing::WriteFile(testing::Narrow(kept + L"\\kept.txt"), "x"));
  // A restart deletion of a file in a folder that goes, and one of a file
  // that stays.
  ASSERT_TRUE(testing::WriteFile(testing::Narrow(left + L"\\aside.exe"), "x"));
  // With no target and this flag the file is not deleted now but entered in
  // PendingFileRenameOperations, which takes the right to write under HKEY_LOCAL_MACHINE.
  ASSERT_TRUE(MoveFileExW((left + L"\\aside.exe").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW((kept + L"\\kept.txt").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  // Without this check the later one, that the entry is gone, would pass even if none had been
  // made.
  ASSERT_NE(PendingRenames().find(left + L"\\aside.exe"), std::wstring::npos);
  HKEY key = nullptr;
  // Creates the missing parents too, so KitLeftover has a subkey and must be removed as a tree.
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, L"SOFTWARE\\QuorinTest\\KitLeftover\\Below", &key),
            ERROR_SUCCESS);
  RegCloseKey(key);

  Leftovers leftovers;
  leftovers.keys.push_back({HKEY_CURRENT_USER, L"SOFTWARE\\QuorinTest\\KitLeftover"});
  leftovers.folders.push_back(scratch + L"\\left-*");
  const std::vector<std::wstring> present = Present(leftovers);
  // One key and the two folders that match left-*; neither the kept folder nor the inner one is
  // listed.
  EXPECT_EQ(present.size(), 3u);
  EXPECT_TRUE(Has(present, L"HKEY_CURRENT_USER\\SOFTWARE\\QuorinTest\\KitLeftover"));
  EXPECT_TRUE(Has(present, left));
  EXPECT_TRUE(Has(present, other_left));

  EXPECT_EQ(Remove(leftovers), std::vector<std::wstring>());
  EXPECT_FALSE(Exists(left));
  EXPECT_FALSE(Exists(other_left));
  EXPECT_TRUE(Exists(kept + L"\\kept.txt"));
  EXPECT_TRUE(Present(leftovers).empty());
  const std::wstring pending = PendingRenames();
  EXPECT_EQ(pending.find(left + L"\\aside.exe"), std::wstring::npos);
  EXPECT_NE(pending.find(kept + L"\\kept.txt"), std::wstring::npos);

  // What the test made itself, the restart deletion it recorded too.
  Leftovers own;
  // The first removal was given only KitLeftover, so its parent key is still there.
  own.keys.push_back({HKEY_CURRENT_USER, L"SOFTWARE\\QuorinTest"});
  own.folders.push_back(scratch);
  EXPECT_EQ(Remove(own), std::vector<std::wstring>());
  EXPECT_EQ(PendingRenames().find(kept + L"\\kept.txt"), std::wstring::npos);
}

}  // namespace
}  // namespace quorin::kit
