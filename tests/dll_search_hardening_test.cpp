// The common controls come from the system folder, with or without the
// restricted DLL search.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "ui/dll_search_hardening.h"

namespace quorin {
namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

TEST(SystemCode, CommonControlsComeFromTheSystemFolderEitherWay) {
  wchar_t folder[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(folder, MAX_PATH), 0u);
  const std::wstring expected = Lower(std::wstring(folder) + L"\\comctl32.dll");
  for (bool restricted : {false, true}) {
    const HMODULE module = LoadCommonControls(restricted);
    ASSERT_NE(module, nullptr) << restricted;
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    EXPECT_EQ(Lower(path), expected) << restricted;
    EXPECT_NE(GetProcAddress(module, "InitCommonControlsEx"), nullptr);
    FreeLibrary(module);
  }
}

}  // namespace
}  // namespace quorin
