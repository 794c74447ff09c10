// What the programs' file calls do on NTFS that Wine does not show: the
// uninstaller's deletion of a read-only file while another holds it, its
// move of the running program aside with the deletion at the next restart
// recorded, the known folders it keeps, a replacing rename refused over a
// file held open, and the payload copy keeping named streams and times.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/held_folders.h"
#include "core/install_folder.h"
#include "core/install_run.h"
#include "core/payload_copy.h"
#include "core/uninstall_files.h"
#include "platform/system_folders.h"
#include "tests/support/expected_texts.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_files.h"
#include "tests/support/test_machine.h"
#include "tests/support/wide_text.h"
#include "tests/windows_only/windows_only.h"

namespace quorin {
namespace {

using platform::NodeResult;
using platform::OpenNode;
using testing::Narrow;
using testing::Wide;
using windows_only::LastError;

bool Exists(const Text& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// A file handle of the test's own, closed when it goes.
class HeldFile {
 public:
  HeldFile(const Text& path, DWORD share)
      : handle_(CreateFileW(Wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldFile() {
    if (held()) CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The uninstaller deletes with POSIX semantics and past the read-only bit
// (FILE_DISPOSITION_INFO_EX): the name goes at once, while another program
// still holds the file open sharing deletion, so that its folder can go
// too. The older deletion would keep the name until that handle closed.
TEST(UninstallOnNtfs, AReadOnlyFileHeldByAnotherLosesItsNameAtOnce) {
  QUORIN_SKIP_UNDER_WINE("Wine refuses the extended deletion (FileDispositionInformationEx) with error 87");
  const windows_only::ProtectedFolder base;
  ASSERT_FALSE(base.path().empty());
  const Text folder = base.path() + "\\Q-Velmarix";
  const Text file = folder + "\\Quorin2010.arx";
  ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr)) << LastError();
  ASSERT_TRUE(testing::WriteFile(file, "module"));
  ASSERT_TRUE(SetFileAttributesW(Wide(file).c_str(), FILE_ATTRIBUTE_READONLY)) << LastError();
  const HeldFile other(file, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_TRUE(other.held()) << LastError();

  platform::FileSystem& files = platform::SystemFileSystem();
  OpenNode node;
  ASSERT_EQ(OpenFolderFromRoot(files, folder, &node), Reached::kOpened);
  EXPECT_EQ(files.DeleteChild(node.get(), "Quorin2010.arx"), NodeResult::kDone);
  EXPECT_FALSE(Exists(file)) << "the name stayed while the file was held";
  node.Close();
  EXPECT_TRUE(RemoveDirectoryW(Wide(folder).c_str())) << "the folder is not empty: " << LastError();
}

// NTFS refuses to replace a file that anyone holds open, even sharing
// deletion: the installed file stays whole and the copy asks. (Wine 8
// refuses it too when the holder is this process.)
TEST(PayloadCopyOnNtfs, AReplacingRenameOverAHeldFileIsRefused) {
  const windows_only::ProtectedFolder base;
  ASSERT_FALSE(base.path().empty());
  ASSERT_TRUE(testing::WriteFile(base.path() + "\\new.tmp", "new"));
  ASSERT_TRUE(testing::WriteFile(base.path() + "\\Quorin2010.arx", "old"));
  {
    const HeldFile other(base.path() + "\\Quorin2010.arx",
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(other.held()) << LastError();
    platform::FileSystem& files = platform::SystemFileSystem();
    OpenNode node;
    ASSERT_EQ(OpenFolderFromRoot(files, base.path(), &node), Reached::kOpened);
    EXPECT_EQ(files.ReplaceChild(node.get(), "new.tmp", "Quorin2010.arx"), NodeResult::kFailed);
  }
  EXPECT_EQ(testing::ReadFile(base.path() + "\\Quorin2010.arx"), "old");
  EXPECT_EQ(testing::ReadFile(base.path() + "\\new.tmp"), "new");
}

// An earlier install that anyone may change goes aside whole before the
// install; NTFS refuses to rename a folder while a file in it is held open
// without delete sharing, so then the install is refused, with nothing
// made or moved.
TEST(InstallOnNtfs, ALooseEarlierInstallHeldWithoutDeleteSharingIsRefused) {
  QUORIN_SKIP_UNDER_WINE("Wine renames a folder whatever is held open in it");
  const windows_only::ProtectedFolder base;
  ASSERT_FALSE(base.path().empty());
  const Text chosen = base.path() + "\\Quorin";
  ASSERT_TRUE(CreateDirectoryW(Wide(chosen).c_str(), nullptr)) << LastError();
  ASSERT_TRUE(testing::LetEveryoneChange(chosen));
  ASSERT_TRUE(CreateDirectoryW(Wide(chosen + "\\Q-Velmarix").c_str(), nullptr)) << LastError();
  ASSERT_TRUE(testing::WriteFile(chosen + "\\Q-Velmarix\\Quorin2010.arx", "earlier"));

  FolderPath install;
  ASSERT_TRUE(ReadInstallFolder(chosen, &install));
  {
    const HeldFile held(chosen + "\\Q-Velmarix\\Quorin2010.arx", FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(held.held()) << LastError();
    testing::ScriptedMessageBoxes boxes;
    HeldFolder folders;
    EXPECT_EQ(PrepareInstallFolders(install, platform::SystemFileSystem(), boxes, &folders),
              FolderPreparation::kRefused);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{testing::WithPath(testing::kUntrustedFolderFormat, chosen)});
  }
  EXPECT_EQ(testing::ReadFile(chosen + "\\Q-Velmarix\\Quorin2010.arx"), "earlier");
  WIN32_FIND_DATAW data;
  const HANDLE aside = FindFirstFileW(Wide(chosen + ".old-*").c_str(), &data);
  EXPECT_EQ(aside, INVALID_HANDLE_VALUE) << "moved aside all the same";
  if (aside != INVALID_HANDLE_VALUE) FindClose(aside);

  // Let go, and the same install goes aside and installs.
  testing::ScriptedMessageBoxes boxes;
  HeldFolder folders;
  EXPECT_EQ(PrepareInstallFolders(install, platform::SystemFileSystem(), boxes, &folders),
            FolderPreparation::kReady);
  EXPECT_EQ(boxes.Texts().size(), 1u);  // where the earlier install went
}

// ---- The running program moved aside, and the restart entries ----------

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

// The strings of PendingFileRenameOperations (pairs: what, and where to,
// empty for a deletion); `*present` tells whether the value exists.
std::vector<std::wstring> PendingRenames(bool* present = nullptr) {
  std::vector<std::wstring> strings;
  if (present != nullptr) *present = false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return strings;
  }
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, kPendingRenames, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_MULTI_SZ) {
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, kPendingRenames, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) ==
        ERROR_SUCCESS) {
      if (present != nullptr) *present = true;
      data.resize(size / sizeof(wchar_t));
      // Every string ends with its NUL, a deletion's target being an empty
      // one; the list's own closing NUL then reads as one more empty string
      // past the last pair.
      size_t start = 0;
      for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == L'\0') {
          strings.push_back(data.substr(start, i - start));
          start = i + 1;
        }
      }
      if (start < data.size()) strings.push_back(data.substr(start));
      if (strings.size() % 2 == 1 && strings.back().empty()) strings.pop_back();
    }
  }
  RegCloseKey(key);
  return strings;
}

// A path as the restart entries name it, without the "\??\" of NT's names.
std::wstring WithoutNtPrefix(const std::wstring& path) {
  return path.compare(0, 4, L"\\??\\") == 0 ? path.substr(4) : path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Takes this test's deletions out of PendingFileRenameOperations when it
// goes, whatever its end; every other entry stays as it is.
class RestartEntriesTakenBack {
 public:
  explicit RestartEntriesTakenBack(bool existed) : existed_(existed) {}
  ~RestartEntriesTakenBack() {
    if (ours_.empty()) return;
    bool present = false;
    const std::vector<std::wstring> strings = PendingRenames(&present);
    if (!present) return;
    std::wstring kept;
    size_t pairs = 0;
    bool changed = false;
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
      const bool mine =
          strings[i + 1].empty() && std::any_of(ours_.begin(), ours_.end(), [&](const std::wstring& path) {
            return SamePath(WithoutNtPrefix(strings[i]), path);
          });
      if (mine) {
        changed = true;
        continue;
      }
      kept += strings[i] + L'\0' + strings[i + 1] + L'\0';
      ++pairs;
    }
    if (!changed) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    if (pairs == 0 && !existed_) {
      RegDeleteValueW(key, kPendingRenames);
    } else {
      kept += L'\0';
      RegSetValueExW(key, kPendingRenames, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                     static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
    }
    RegCloseKey(key);
  }
  RestartEntriesTakenBack(const RestartEntriesTakenBack&) = delete;
  RestartEntriesTakenBack& operator=(const RestartEntriesTakenBack&) = delete;

  // A path this test may have given for deletion at the restart.
  void Add(const std::wstring& path) { ours_.push_back(path); }

 private:
  bool existed_;
  std::vector<std::wstring> ours_;
};

// The names in C:\ that start with `prefix`.
std::vector<std::wstring> NamesInDriveRoot(const std::wstring& prefix) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW((L"C:\\" + prefix + L"*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(data.cFileName);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return names;
}

// Removes a folder whose program file may still be mapped for a moment
// after its process ended; bounded.
class RemovedWhenDone {
 public:
  ~RemovedWhenDone() {
    for (int tries = 0; tries < 50 && !path.empty() && Exists(path); ++tries) {
      windows_only::RemoveTree(path);
      if (Exists(path)) Sleep(100);
    }
  }
  Text path;
};

// The running Uninstall.exe cannot be deleted but can be renamed: it is
// moved into a new administrators-only folder in the drive's root, still
// running, and Windows is asked to delete that file and then that folder
// at the next restart: exactly these two, by their paths on the fixed
// disk, each with an empty target. The install folder is gone.
TEST(UninstallOnNtfs, TheRunningProgramGoesAsideAndBothPathsAwaitTheRestart) {
  QUORIN_SKIP_UNDER_WINE(
      "Wine deletes a running program's file and stores no list for the folder it goes to");
  RemovedWhenDone aside;
  bool existed = false;
  const std::vector<std::wstring> before = PendingRenames(&existed);
  RestartEntriesTakenBack taken_back(existed);
  const std::vector<std::wstring> asides_before = NamesInDriveRoot(L"Quorin.uninstall-");

  const windows_only::ProtectedFolder base;
  ASSERT_FALSE(base.path().empty());
  platform::FileSystem& files = platform::SystemFileSystem();
  const Text install = windows_only::PreparedInstall(base.path());
  ASSERT_FALSE(install.empty());
  windows_only::RunningCopy running(install + "\\Uninstall.exe");
  ASSERT_TRUE(running.running());

  HeldInstallFolder held;
  ASSERT_EQ(OpenInstallFolder(install, files, &held), Reached::kOpened);
  ASSERT_TRUE(held.judged);
  testing::ScriptedMessageBoxes boxes;
  const RemovalOutcome removed =
      RemoveInstallFolder(held, "Uninstall.exe", files, platform::SystemFolderCalls(), boxes);
  held.chain.clear();

  std::vector<std::wstring> made_aside;
  for (const std::wstring& name : NamesInDriveRoot(L"Quorin.uninstall-")) {
    if (std::find(asides_before.begin(), asides_before.end(), name) == asides_before.end()) {
      made_aside.push_back(name);
    }
  }
  ASSERT_EQ(made_aside.size(), 1u);
  const std::wstring folder = L"C:\\" + made_aside[0];
  const std::wstring program = folder + L"\\Uninstall.exe";
  aside.path = Narrow(folder);
  taken_back.Add(program);
  taken_back.Add(folder);

  EXPECT_EQ(removed, RemovalOutcome::kDone);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_TRUE(running.still_running());
  EXPECT_TRUE(Exists(Narrow(program)));
  EXPECT_FALSE(Exists(install));
  // Nobody but administrators may put anything beside it meanwhile.
  platform::FileSecurity aside_security;
  ASSERT_TRUE(testing::SystemTestFiles().GetSecurity(Narrow(folder), &aside_security));
  EXPECT_EQ(aside_security, platform::ProgramFilesSecurity()) << platform::Describe(aside_security);

  const std::vector<std::wstring> after = PendingRenames();
  ASSERT_GE(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "earlier entries changed";
  const std::vector<std::wstring> added(after.begin() + static_cast<std::ptrdiff_t>(before.size()),
                                        after.end());
  ASSERT_EQ(added.size(), 4u);
  EXPECT_TRUE(SamePath(WithoutNtPrefix(added[0]), program)) << Narrow(added[0]).bytes();
  EXPECT_EQ(added[1], L"");
  EXPECT_TRUE(SamePath(WithoutNtPrefix(added[2]), folder)) << Narrow(added[2]).bytes();
  EXPECT_EQ(added[3], L"");
}

// ---- Known folders ---------------------------------------------------

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, &path))) return std::wstring();
  std::wstring result = path;
  CoTaskMemFree(path);
  return result;
}

// Whether the uninstaller keeps the folder `path` (opened as a program
// opens it, by its path) with the folder above it.
bool Kept(const std::wstring& path) {
  platform::FileSystem& files = platform::SystemFileSystem();
  const std::wstring parent_path = path.substr(0, path.rfind(L'\\'));
  platform::NodeHandle folder = platform::kNoNode, parent = platform::kNoNode;
  EXPECT_EQ(files.OpenFolder(Narrow(path), &folder), NodeResult::kDone) << Narrow(path).bytes();
  const OpenNode folder_node(files, folder);
  EXPECT_EQ(files.OpenFolder(Narrow(parent_path.size() == 2 ? parent_path + L"\\" : parent_path), &parent),
            NodeResult::kDone);
  const OpenNode parent_node(files, parent);
  return platform::SystemFolderCalls().IsSystemKeptFolder(folder_node, parent_node);
}

// The known folders are compared as objects: Documents, Program Files and
// the user's profile are kept, also reached by a short name; a folder of
// the test's own is not. (Under Wine too, where they are folders of the
// prefix.)
TEST(UninstallOnNtfs, TheKnownFoldersAreKeptAndAnOwnFolderIsNot) {
  const std::wstring documents = KnownFolder(FOLDERID_Documents);
  const std::wstring program_files = KnownFolder(FOLDERID_ProgramFiles);
  const std::wstring profile = KnownFolder(FOLDERID_Profile);
  ASSERT_FALSE(documents.empty() || program_files.empty() || profile.empty());
  EXPECT_TRUE(Kept(documents)) << Narrow(documents).bytes();
  EXPECT_TRUE(Kept(program_files)) << Narrow(program_files).bytes();
  EXPECT_TRUE(Kept(profile)) << Narrow(profile).bytes();
  wchar_t short_name[MAX_PATH] = {};
  const DWORD length = GetShortPathNameW(program_files.c_str(), short_name, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    EXPECT_TRUE(Kept(short_name)) << Narrow(short_name).bytes();
  }

  const windows_only::ProtectedFolder base;
  ASSERT_FALSE(base.path().empty());
  ASSERT_TRUE(CreateDirectoryW(Wide(base.path() + "\\Quorin").c_str(), nullptr)) << LastError();
  EXPECT_FALSE(Kept(Wide(base.path() + "\\Quorin")));
}

// ---- Streams and times --------------------------------------------------

// The payload copy on NTFS: the installed file has the payload file's
// named streams but the download mark (in any letter case), and its
// last-write time; the payload file itself loses only the mark.
TEST(PayloadCopyOnNtfs, NamedStreamsAndTheLastWriteTimeAreKeptButNotTheDownloadMark) {
  QUORIN_SKIP_UNDER_WINE("Wine keeps no named streams");
  constexpr std::int64_t kOldTime = 1000000000;  // 2001-09-09
  const std::string mark = "[ZoneTransfer]\r\nZoneId=3\r\n";
  testing::ProgramFiles files;
  Text root, payload;
  ASSERT_TRUE(testing::LayOutProgramFolder(files, "", {{"Quorin2010.arx", "module"}}, &root, &payload));
  const Text module = payload + "\\Quorin2010.arx";
  ASSERT_TRUE(testing::WriteStream(module, "ZONE.identifier", mark));
  ASSERT_TRUE(testing::WriteStream(module, "Summary", "module summary"));
  ASSERT_TRUE(testing::WriteStream(module, "thumbnail", std::string(100000, 'x')));
  ASSERT_TRUE(testing::SetLastWriteTime(module, kOldTime));
  const testing::StreamMap kept = {{"Summary", "module summary"}, {"thumbnail", std::string(100000, 'x')}};

  const Text dest = root + "\\Q-Velmarix";
  testing::CountingProgressBar bar;
  testing::ScriptedMessageBoxes boxes;
  ASSERT_TRUE(CopyPayloadFiles(PayloadCopyJob{dest, bar}, files, boxes));
  EXPECT_TRUE(boxes.Texts().empty());

  const Text installed = dest + "\\Quorin2010.arx";
  EXPECT_EQ(testing::ReadFile(installed), "module");
  EXPECT_EQ(testing::ReadStreams(installed), kept);
  EXPECT_EQ(testing::ReadStreams(module), kept);
  EXPECT_EQ(testing::LastWriteTime(installed), testing::LastWriteTime(module));
  windows_only::RemoveTree(root);
}

}  // namespace
}  // namespace quorin
