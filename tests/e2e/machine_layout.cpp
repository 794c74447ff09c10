#include "tests/e2e/machine_layout.h"

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/expected_texts.h"
#include "tests/support/remove_tree.h"
#include "tests/support/test_data.h"
#include "tests/support/test_machine.h"
#include "tests/support/wide_text.h"
#include "ui/control_ids.h"

// Every Windows call here is the wide one, the texts converted with code
// page 936: the machine is laid out and read back the same whatever the
// system's code page.
namespace quorin::e2e {
namespace {

using testing::kLibrary;
using testing::Narrow;
using testing::Wide;

const char kAcadDriver[] = "AutoCAD's own PDF plot driver";

bool MakeFolder(const Text& path) {
  return CreateDirectoryW(Wide(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Makes every missing level of `path`.
bool MakeFolders(const Text& path) {
  for (size_t i = 3; i <= path.size(); i += (i < path.size() ? path.CharSizeAt(i) : 1)) {
    if (i == path.size() || (path.bytes()[i] == '\\' && path.CharSizeAt(i) == 1)) {
      if (!MakeFolder(path.Left(i))) return false;
    }
  }
  return true;
}

bool Exists(const Text& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Contents(const std::string& name) { return "stand-in for " + name + "\r\n"; }

// A value as stored: a string's UTF-16 given in code page 936 (its NUL
// included), any other type's bytes as they are.
bool ReadValue(HKEY root, const std::string& key, const char* name, DWORD* type, std::string* data) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, Wide(Text(key)).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return false;
  }
  wchar_t buffer[4096] = {};
  DWORD size = sizeof buffer;
  const bool ok = RegQueryValueExW(handle, Wide(name).c_str(), nullptr, type, reinterpret_cast<BYTE*>(buffer),
                                   &size) == ERROR_SUCCESS;
  RegCloseKey(handle);
  if (!ok) return false;
  if (*type == REG_SZ || *type == REG_EXPAND_SZ || *type == REG_MULTI_SZ) {
    *data = Narrow(std::wstring(buffer, size / sizeof(wchar_t))).bytes();
  } else {
    data->assign(reinterpret_cast<const char*>(buffer), size);
  }
  return true;
}

bool ReadValue(const std::string& key, const char* name, DWORD* type, std::string* data) {
  return ReadValue(HKEY_LOCAL_MACHINE, key, name, type, data);
}

bool KeyExists(HKEY root, const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, Wide(Text(key)).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

std::string UserValue(const std::string& key, const char* name) {
  if (!KeyExists(HKEY_CURRENT_USER, key)) return "(no key)";
  DWORD type = 0;
  std::string data;
  if (!ReadValue(HKEY_CURRENT_USER, key, name, &type, &data)) return "(no value)";
  return data.c_str();  // up to its NUL
}

// What a profile's list becomes when `folder` is added to it.
std::string TrustedPathsAfter(const std::string& before, const Text& folder) {
  if (before.size() <= 2) return folder.bytes();
  const Text upper = Text(before).Upper();
  if (upper.Contains(folder.Upper())) return upper.bytes();
  return upper.bytes() + ";" + folder.Upper().bytes();
}

void RemoveTree(const Text& path) { testing::RemoveTree(Wide(path)); }

// The names at the top of drive C:.
std::vector<std::wstring> TopOfDriveC() {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW(L"C:\\*", &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return names;
}

// Takes away what scenarios run before in the same prefix left on drive C:
// (install folders, packages, AutoCAD's folders), so that every scenario
// starts on the machine it lays out. What C: held when the first scenario
// of this process began stays.
void ClearEarlierScenarios() {
  static const std::vector<std::wstring> prefix_own = TopOfDriveC();
  for (const std::wstring& name : TopOfDriveC()) {
    if (std::find(prefix_own.begin(), prefix_own.end(), name) == prefix_own.end()) {
      testing::RemoveTree(L"C:\\" + name);
    }
  }
  RemoveTree("C:\\Program Files\\Autodesk");
  RemoveTree("C:\\Program Files (x86)\\AutoCAD 2008");
}

// A profile of the user in the fixture "two_releases", and its list of
// trusted paths before any installation ("" for none).
struct Profile {
  std::string variables;
  std::string before;
};

std::vector<Profile> Profiles() {
  const std::string u = "SOFTWARE\\Autodesk\\AutoCAD\\";
  const std::string unnamed = testing::kUnnamedProfile;
  return {
      {u + "R18.0\\ACAD-8001:804\\Profiles\\" + unnamed + "\\Variables", "D:\\tools"},
      {u + "R18.0\\ACAD-8001:409\\Profiles\\<<Unnamed Profile>>\\Variables", ""},
      {u + "R24.0\\ACAD-4101:804\\Profiles\\" + unnamed + "\\Variables", "d:\\tools;"},
      {u + "R24.0\\ACAD-4101:804\\Profiles\\Second\\Variables", "c:\\quorin test\\q-velmarix"},
      {u + "R24.0\\ACAD-4101:804\\Profiles\\NoVariables\\Variables", ""},
  };
}

int ArxYear(int year) {
  static const int kArx[21] = {2008, 2008, 2009, 2010, 2010, 2010, 2013, 2013, 2015, 2015, 2017,
                               2018, 2019, 2019, 2021, 2021, 2021, 2021, 2025, 2025, 2027};
  return kArx[year - 2007];
}

}  // namespace

bool Layout::Prepare(const std::string& fixture, PayloadKind payload) {
  ClearEarlierScenarios();
  testing::LoadRegistryFixture("e2e/" + fixture);
  if (fixture == "two_releases") {
    const std::string n = "SOFTWARE\\Autodesk\\AutoCAD\\";
    installations_ = {
        {2008, "SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\",
         "C:\\Program Files (x86)\\AutoCAD 2008"},
        {2010, n + "R18.0\\ACAD-8001:409\\", "C:\\Program Files\\Autodesk\\AutoCAD 2010 EN"},
        {2010, n + "R18.0\\ACAD-8001:804\\", "C:\\Program Files\\Autodesk\\AutoCAD 2010"},
        {2021, n + "R24.0\\ACAD-4101:804\\", "C:\\Program Files\\Autodesk\\AutoCAD 2021"},
    };
  }
  for (const Installation& i : installations_) {
    if (!MakeFolders(Text(i.folder.c_str()) + "\\Fonts") || !MakeFolders(Text(i.folder.c_str()) + "\\Drv")) {
      return false;
    }
    if (!testing::WriteFile(Text(i.folder.c_str()) + "\\Drv\\pdfplot9.hdi", kAcadDriver)) return false;
  }

  if (!MakeFolders(package_)) return false;
  if (!CopyFileW(Wide(testing::SetupExePath()).c_str(), Wide(SetupExe()).c_str(), FALSE)) return false;
  if (payload == PayloadKind::kNone) return true;

  data_ = package_ + "\\Data";
  if (!MakeFolder(data_) || !MakeFolder(data_ + "\\" + kLibrary) || !MakeFolder(data_ + "\\Sub.dir")) {
    return false;
  }
  payload_files_ = {"Quorin2008.arx",    "Quorin2009.arx",      "Quorin2010.arx",
                    "Quorin2010_32.arx", "Quorin2021.arx",      "Quorin.prt5",
                    "Quorin.mnr",        "\xCB\xB5\xC3\xF7.txt"};  // 说明.txt
  if (payload == PayloadKind::kLarge) {
    // 150 files in all, with the five that the first pass leaves out.
    for (int i = 0; payload_files_.size() < 145; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "part%03d.dat", i);
      payload_files_.push_back(name);
    }
  }
  left_out_ = {"setup.exe", "Quorin_EN.shx", "Quorin_HZ.shx", "readme", std::string(kLibrary) + ".zip"};
  if (payload == PayloadKind::kWithUninstaller) {
    const Text uninstaller = testing::UninstallExePath();
    if (uninstaller.empty() ||
        !CopyFileW(Wide(uninstaller).c_str(), Wide(data_ + "\\Uninstall.exe").c_str(), FALSE)) {
      return false;
    }
  }
  library_files_ = {"drawing1.dwg", "SetUp.EXE", "noext"};
  for (const std::string& name : payload_files_) {
    if (!testing::WriteFile(data_ + "\\" + name.c_str(), Contents(name))) return false;
  }
  for (const std::string& name : left_out_) {
    if (!testing::WriteFile(data_ + "\\" + name.c_str(), Contents(name))) return false;
  }
  for (const std::string& name : library_files_) {
    if (!testing::WriteFile(data_ + "\\" + kLibrary + "\\" + name.c_str(), Contents(name))) return false;
  }
  return testing::WriteFile(data_ + "\\Sub.dir\\inner.arx", "not to be copied");
}

Text Layout::HeldTarget() {
  const Text target = "C:\\Quorin\\Q-Velmarix\\Quorin2021.arx";
  MakeFolders("C:\\Quorin\\Q-Velmarix");
  if (!Exists(target)) testing::WriteFile(target, "an earlier version");
  return target;
}

bool Layout::AnyDemandLoadEntry() {
  for (const Installation& i : installations_) {
    if (KeyExists(HKEY_LOCAL_MACHINE, i.key + "Applications")) return true;
  }
  return false;
}

bool Layout::AnySupportFile() {
  for (const Installation& i : installations_) {
    const Text folder(i.folder.c_str());
    if (Exists(folder + "\\Fonts\\Quorin_EN.shx") || Exists(folder + "\\Fonts\\Quorin_HZ.shx")) return true;
    if (testing::ReadFile(folder + "\\Drv\\pdfplot9.hdi") != kAcadDriver) return true;
  }
  return false;
}

bool Layout::NothingInstalled() {
  return !Exists("C:\\Quorin") && !Exists("C:\\Quorin Test") && !AnyDemandLoadEntry() && !AnySupportFile();
}

bool Layout::IsFolder(const Text& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Layout::IsEmptyFolder(const Text& path) {
  if (!IsFolder(path)) return false;
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW(Wide(path + "\\*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return true;
  bool empty = true;
  do {
    if (std::wstring(data.cFileName) != L"." && std::wstring(data.cFileName) != L"..") empty = false;
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return empty;
}

std::string Layout::PayloadContents(const std::string& name) { return Contents(name); }

void Layout::ExpectInstalled(const Text& folder, const std::vector<int>& years, bool held_file_copied) {
  // The payload, less what the first pass leaves out, and the library.
  for (const std::string& name : payload_files_) {
    const bool held = !held_file_copied && name == "Quorin2021.arx";
    bool ok = false;
    const std::string copied = testing::ReadFile(folder + "\\" + name.c_str(), &ok);
    if (held) {
      EXPECT_EQ(copied, "an earlier version") << name;
    } else {
      EXPECT_TRUE(ok) << name;
      EXPECT_EQ(copied, Contents(name)) << name;
    }
  }
  for (const std::string& name : left_out_) EXPECT_FALSE(Exists(folder + "\\" + name.c_str())) << name;
  EXPECT_FALSE(Exists(folder + "\\Sub.dir"));
  for (const std::string& name : library_files_) {
    EXPECT_EQ(testing::ReadFile(folder + "\\" + kLibrary + "\\" + name.c_str()), Contents(name)) << name;
  }

  // Demand-load entries in every installation key of the releases.
  for (const Installation& i : installations_) {
    const bool selected = std::count(years.begin(), years.end(), i.year) > 0;
    std::vector<std::pair<std::string, std::string>> entries = {
        {"Quorin" + std::to_string(i.year), "Quorin" + std::to_string(ArxYear(i.year)) + ".ARX"}};
    if (i.year == 2010) entries.push_back({"Quorin2010_32", "Quorin2010_32.ARX"});
    for (const auto& [subkey, file] : entries) {
      const std::string key = i.key + "Applications\\" + subkey;
      DWORD type = 0;
      std::string data;
      if (!selected) {
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key)) << key;
        continue;
      }
      ASSERT_TRUE(ReadValue(key, "LOADCTRLS", &type, &data)) << key;
      EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << key;
      EXPECT_EQ(data, std::string("\x02\x00\x00\x00", 4)) << key;
      ASSERT_TRUE(ReadValue(key, "LOADER", &type, &data)) << key;
      EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << key;
      EXPECT_EQ(data, folder.bytes() + "\\" + file + std::string(1, '\0')) << key;
    }
  }

  // The trusted paths of every profile of the user.
  if (!installations_.empty()) {
    for (const Profile& p : Profiles()) {
      EXPECT_EQ(UserValue(p.variables, "TRUSTEDPATHS"), TrustedPathsAfter(p.before, folder)) << p.variables;
    }
  }

  // Fonts in every folder of the releases; the plot driver for 2008 only.
  const std::string en = Contents("Quorin_EN.shx");
  const std::string hz = Contents("Quorin_HZ.shx");
  for (const Installation& i : installations_) {
    const bool selected = std::count(years.begin(), years.end(), i.year) > 0;
    const Text acad(i.folder.c_str());
    EXPECT_EQ(testing::ReadFile(acad + "\\Fonts\\Quorin_EN.shx"), selected ? en : "") << i.folder;
    EXPECT_EQ(testing::ReadFile(acad + "\\Fonts\\Quorin_HZ.shx"), selected ? hz : "") << i.folder;
    EXPECT_EQ(testing::ReadFile(acad + "\\Drv\\pdfplot9.hdi"),
              selected && i.year == 2008 ? Contents("Quorin.prt5") : kAcadDriver)
        << i.folder;
  }
}

void Layout::ExpectUninstalled(const Text& folder, const std::vector<int>& years) {
  for (const Installation& i : installations_) {
    for (const char* subkey : {"Quorin2008", "Quorin2009", "Quorin2010", "Quorin2010_32", "Quorin2021"}) {
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, i.key + "Applications\\" + subkey)) << i.key << subkey;
    }
  }
  // None of the lists held the folder before: each is left as the install
  // left it, upper-cased, and one the install made goes.
  for (const Profile& p : Profiles()) {
    EXPECT_EQ(UserValue(p.variables, "TRUSTEDPATHS"),
              p.before.empty() ? "(no value)" : Text(p.before).Upper().bytes())
        << p.variables;
  }
  EXPECT_FALSE(
      KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorin"));
  EXPECT_FALSE(Exists(folder));
  // The chosen folder stays, empty: C:\ lets every user make folders, and
  // another could then take its name (Wine reads back no list, so it
  // cannot tell that the setup program made it either way).
  const Text chosen = folder.Left(folder.ReverseFindChar('\\'));
  EXPECT_TRUE(IsFolder(chosen));
  WIN32_FIND_DATAW found;
  const std::wstring pattern = testing::Wide(chosen + "\\*");
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
    const std::wstring name = found.cFileName;
    EXPECT_TRUE(name == L"." || name == L"..") << testing::Narrow(name).bytes();
  }
  if (search != INVALID_HANDLE_VALUE) FindClose(search);

  const std::string en = Contents("Quorin_EN.shx");
  for (const Installation& i : installations_) {
    if (std::count(years.begin(), years.end(), i.year) == 0) continue;
    const Text acad(i.folder.c_str());
    EXPECT_EQ(testing::ReadFile(acad + "\\Fonts\\Quorin_EN.shx"), en) << i.folder;
    if (i.year == 2008) EXPECT_EQ(testing::ReadFile(acad + "\\Drv\\pdfplot9.hdi"), Contents("Quorin.prt5"));
  }
}

void CheckScreenshot(HWND dialog, const Layout&) {
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  RECT window;
  GetWindowRect(dialog, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  const auto* pixels = static_cast<const unsigned char*>(bits);
  auto at = [&](int x, int y) {
    const unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
    return RGB(p[2], p[1], p[0]);
  };
  auto control_rect = [&](int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    OffsetRect(&r, -window.left, -window.top);
    return r;
  };

  // The background between the captions' line and the first row of boxes,
  // and the version caption's text colour somewhere in its glyphs: taken
  // from the screen until the other process has painted them, or time is up.
  const RECT label = control_rect(IDC_COMPONENTS_LABEL);
  const RECT caption = control_rect(IDC_VERSION);
  COLORREF background = 0;
  int caption_pixels = 0;
  const DWORD deadline = GetTickCount() + 10000;
  for (;;) {
    BitBlt(memory, 0, 0, width, height, screen, window.left, window.top, SRCCOPY);
    GdiFlush();
    background = at(label.right + 20, label.top - 4);
    caption_pixels = 0;
    for (int y = caption.top; y < caption.bottom; ++y) {
      for (int x = caption.left; x < caption.right; ++x) caption_pixels += at(x, y) == RGB(10, 70, 40);
    }
    const bool painted = background == RGB(160, 180, 220) && caption_pixels > 20;
    if (painted || GetTickCount() >= deadline) break;
    Sleep(50);  // a poll for the paint, never a wait in its place
  }
  EXPECT_EQ(background, RGB(160, 180, 220));
  EXPECT_GT(caption_pixels, 20);

  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace quorin::e2e
