// A standard user kept out of an install that the real SetUp.exe made: a
// local account is made for the test (and deleted again whatever its end),
// logged on, and, impersonated, tries every route the program's protection
// is meant to close. Each fails with access denied, or SetUp.exe refuses
// what the user prepared. Wine keeps no lists and no accounts to log on.
#include <windows.h>
#include <lm.h>
#include <sddl.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/install_folder.h"
#include "core/install_run.h"
#include "platform/file_security.h"
#include "tests/e2e/machine_layout.h"
#include "tests/e2e/setup_process.h"
#include "tests/support/expected_texts.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_files.h"
#include "tests/support/test_machine.h"
#include "tests/support/wide_text.h"
#include "tests/windows_only/windows_only.h"
#include "ui/control_ids.h"

namespace quorin {
namespace {

using platform::AccessEntry;
using platform::FileSecurity;
using testing::Narrow;
using testing::Wide;
using windows_only::LastError;

// Random bytes from the system's generator (advapi32's RtlGenRandom).
bool RandomBytes(void* buffer, ULONG size) {
  using GenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);
  const HMODULE advapi32 = GetModuleHandleW(L"advapi32.dll");
  const auto gen_random = reinterpret_cast<GenRandomFn>(
      reinterpret_cast<void*>(advapi32 != nullptr ? GetProcAddress(advapi32, "SystemFunction036") : nullptr));
  return gen_random != nullptr && gen_random(buffer, size);
}

// A local account of a standard user (USER_PRIV_USER, so a member of Users
// and nothing more) with a random name and password, deleted when this
// goes.
class LocalAccount {
 public:
  LocalAccount() {
    unsigned char bytes[24] = {};
    if (!RandomBytes(bytes, sizeof bytes)) {
      failure_ = "the system's random generator gave nothing";
      return;
    }
    wchar_t name[16] = {};
    std::swprintf(name, 16, L"qtest%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
    name_ = name;
    // Upper and lower case, a digit and a symbol, as a complexity policy
    // asks, then twenty drawn characters.
    static const wchar_t kDrawn[] = L"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    password_ = L"Qv7!";
    for (size_t i = 4; i < sizeof bytes; ++i)
      password_ += kDrawn[bytes[i] % (sizeof kDrawn / sizeof(wchar_t) - 1)];
    SecureZeroMemory(bytes, sizeof bytes);

    USER_INFO_1 info = {};
    info.usri1_name = &name_[0];
    info.usri1_password = &password_[0];
    info.usri1_priv = USER_PRIV_USER;
    info.usri1_flags = UF_SCRIPT | UF_DONT_EXPIRE_PASSWD;
    DWORD bad_parameter = 0;
    const NET_API_STATUS status = NetUserAdd(nullptr, 1, reinterpret_cast<LPBYTE>(&info), &bad_parameter);
    if (status != NERR_Success) {
      failure_ = "NetUserAdd failed with " + std::to_string(status) + " (parameter " +
                 std::to_string(bad_parameter) + ")";
      return;
    }
    made_ = true;
  }
  ~LocalAccount() {
    SecureZeroMemory(&password_[0], password_.size() * sizeof(wchar_t));
    if (made_) NetUserDel(nullptr, name_.c_str());
  }
  LocalAccount(const LocalAccount&) = delete;
  LocalAccount& operator=(const LocalAccount&) = delete;

  bool made() const { return made_; }
  const std::string& failure() const { return failure_; }
  const std::wstring& name() const { return name_; }
  const std::wstring& password() const { return password_; }

 private:
  std::wstring name_, password_;
  bool made_ = false;
  std::string failure_;
};

// The account logged on: its token, closed when this goes. Interactive
// first (Users may log on locally), then as a batch job, then from the
// network (which Users may too, and whose token serves for access checks
// as well); each refused type is named in the failure.
class LoggedOn {
 public:
  explicit LoggedOn(const LocalAccount& account) {
    const struct {
      DWORD type;
      const char* name;
      const char* right;
    } kTypes[] = {
        {LOGON32_LOGON_INTERACTIVE, "interactive", "SeInteractiveLogonRight"},
        {LOGON32_LOGON_BATCH, "batch", "SeBatchLogonRight"},
        {LOGON32_LOGON_NETWORK, "network", "SeNetworkLogonRight"},
    };
    for (const auto& type : kTypes) {
      if (LogonUserW(account.name().c_str(), L".", account.password().c_str(), type.type,
                     LOGON32_PROVIDER_DEFAULT, &token_)) {
        type_ = type.name;
        return;
      }
      const DWORD error = GetLastError();
      token_ = nullptr;
      failure_ +=
          std::string(failure_.empty() ? "" : "; ") + type.name + " logon: error " + std::to_string(error);
      if (error == ERROR_LOGON_TYPE_NOT_GRANTED)
        failure_ += std::string(" (the account lacks ") + type.right + ")";
    }
  }
  ~LoggedOn() {
    if (token_ != nullptr) CloseHandle(token_);
  }
  LoggedOn(const LoggedOn&) = delete;
  LoggedOn& operator=(const LoggedOn&) = delete;

  HANDLE token() const { return token_; }
  const char* type() const { return type_; }
  const std::string& failure() const { return failure_; }

  // The account's SID as a text ("S-1-5-21-..."); empty when unknown.
  std::string Sid() const {
    DWORD size = 0;
    GetTokenInformation(token_, TokenUser, nullptr, 0, &size);
    std::vector<ULONG_PTR> buffer(size / sizeof(ULONG_PTR) + 1);
    if (size == 0 || !GetTokenInformation(token_, TokenUser, buffer.data(), size, &size))
      return std::string();
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
      return std::string();
    }
    const std::string sid = Narrow(text).bytes();
    LocalFree(text);
    return sid;
  }

 private:
  HANDLE token_ = nullptr;
  const char* type_ = "";
  std::string failure_;
};

// This thread acts as the logged-on user while this lives.
class Impersonating {
 public:
  explicit Impersonating(HANDLE token) : on_(ImpersonateLoggedOnUser(token) != FALSE) {}
  ~Impersonating() {
    if (on_) RevertToSelf();
  }
  Impersonating(const Impersonating&) = delete;
  Impersonating& operator=(const Impersonating&) = delete;
  bool on() const { return on_; }

 private:
  bool on_;
};

// What the user's try came to: whether it went through, and the error.
struct Outcome {
  bool done;
  DWORD error;
};
Outcome Try(BOOL result) { return Outcome{result != FALSE, result ? 0 : GetLastError()}; }
Outcome TryHandle(HANDLE handle) {
  const Outcome outcome{handle != INVALID_HANDLE_VALUE, handle != INVALID_HANDLE_VALUE ? 0 : GetLastError()};
  if (outcome.done) CloseHandle(handle);
  return outcome;
}

// A security description owned by Administrators, protected, with
// Administrators and SYSTEM in full control, and `more` besides, all
// inherited below.
FileSecurity ListWith(std::vector<AccessEntry> more) {
  FileSecurity security;
  security.owner = platform::kSidAdministrators;
  security.is_protected = true;
  const std::uint32_t inherit = platform::kInheritToFiles | platform::kInheritToFolders;
  security.entries = {{true, inherit, platform::kAccessFull, platform::kSidAdministrators},
                      {true, inherit, platform::kAccessFull, platform::kSidSystem}};
  for (AccessEntry& entry : more) security.entries.push_back(std::move(entry));
  return security;
}

bool Exists(const Text& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// The names in C:\ that start with `prefix`.
std::vector<Text> NamesInDriveRoot(const char* prefix) {
  std::vector<Text> names;
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW((L"C:\\" + Wide(prefix) + L"*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(Narrow(data.cFileName));
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return names;
}

// Puts back what the scenario changed on the machine, whatever its end: the
// test keys, the install, the package, the AutoCAD folders and the folders
// an install moved aside.
class MachinePutBack {
 public:
  MachinePutBack() : old_before_(NamesInDriveRoot("Quorin.old-")) {}
  ~MachinePutBack() {
    testing::ResetRegistry();
    for (const Text& name : NamesInDriveRoot("Quorin.old-")) {
      if (std::find(old_before_.begin(), old_before_.end(), name) == old_before_.end()) {
        windows_only::RemoveTree("C:\\" + name);
      }
    }
    for (const char* path : {"C:\\Quorin", "C:\\QuorinPackage", "C:\\Program Files\\Autodesk",
                             "C:\\Program Files (x86)\\AutoCAD 2008"}) {
      windows_only::RemoveTree(path);
    }
  }
  MachinePutBack(const MachinePutBack&) = delete;
  MachinePutBack& operator=(const MachinePutBack&) = delete;

 private:
  std::vector<Text> old_before_;
};

// A file handle the user opened, closed when this goes.
class UserHandle {
 public:
  UserHandle() = default;
  ~UserHandle() { Close(); }
  UserHandle(const UserHandle&) = delete;
  UserHandle& operator=(const UserHandle&) = delete;
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  void Close() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Makes the file `name` in the folder open as `folder` through that handle
// (NtCreateFile relative to it), as the user's program would use a handle
// it kept; true when it was made.
bool MakeFileThrough(HANDLE folder, const std::wstring& name) {
  using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                          PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
  const auto create_file = reinterpret_cast<NtCreateFileFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
  if (create_file == nullptr) return false;
  UNICODE_STRING object_name;
  object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  object_name.Buffer = const_cast<wchar_t*>(name.c_str());
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io = {};
  HANDLE file = nullptr;
  const NTSTATUS status =
      create_file(&file, FILE_GENERIC_WRITE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, 0, FILE_CREATE,
                  FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status < 0) return false;
  CloseHandle(file);
  return true;
}

// The whole scenario, in the order a user who wants to take the install
// over would go:
// before the install, with an earlier install that anyone may change at
// C:\Quorin and an AutoCAD folder the user may change,
//   - the user keeps a handle to the earlier Q-Velmarix, for adding files,
//   - and makes Fonts of that AutoCAD folder a junction to a folder of the
//     administrators';
// SetUp.exe installs (moving the earlier install aside, or refusing while
// the handle is held); then the user tries to rename or replace the
// install folder and Q-Velmarix, to write into them, to replace or change
// an installed file, to give one a second name, and to use the handle.
TEST(StandardUser, IsKeptOutOfTheInstallSetUpMade) {
  QUORIN_SKIP_UNDER_WINE("Wine enforces no lists, and LogonUserW gives no token to act as the user");
  const MachinePutBack put_back;
  const std::vector<Text> aside_before = NamesInDriveRoot("Quorin.old-");
  e2e::Layout layout;
  ASSERT_TRUE(layout.Prepare("two_releases", e2e::PayloadKind::kStandard));
  const windows_only::ProtectedFolder base;
  ASSERT_FALSE(base.path().empty());

  const LocalAccount account;
  ASSERT_TRUE(account.made()) << account.failure();
  const LoggedOn user(account);
  ASSERT_NE(user.token(), nullptr) << "the new standard user could not log on: " << user.failure();
  ::testing::Test::RecordProperty("logon_type", user.type());
  const std::string sid = user.Sid();
  ASSERT_FALSE(sid.empty()) << LastError();
  testing::TestFiles& files = testing::SystemTestFiles();

  // A folder of the user's own to work in, and one of the administrators'
  // that the user cannot write to.
  const Text theirs = base.path() + "\\theirs";
  const Text admins_only = base.path() + "\\admins-only";
  ASSERT_TRUE(CreateDirectoryW(Wide(theirs).c_str(), nullptr)) << LastError();
  ASSERT_TRUE(CreateDirectoryW(Wide(admins_only).c_str(), nullptr)) << LastError();
  const std::uint32_t inherit = platform::kInheritToFiles | platform::kInheritToFolders;
  ASSERT_EQ(files.SetSecurity(theirs, ListWith({{true, inherit, platform::kAccessFull, sid}})),
            platform::SecurityResult::kDone);
  ASSERT_TRUE(testing::WriteFile(theirs + "\\Quorin2010.arx", "the user's module"));

  // An earlier install that anyone may change.
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Quorin", nullptr)) << LastError();
  ASSERT_EQ(files.SetSecurity("C:\\Quorin",
                              ListWith({{true, inherit, platform::kAccessModify, platform::kSidEveryone}})),
            platform::SecurityResult::kDone);
  ASSERT_TRUE(CreateDirectoryW(L"C:\\Quorin\\Q-Velmarix", nullptr)) << LastError();
  ASSERT_TRUE(testing::WriteFile("C:\\Quorin\\Q-Velmarix\\Quorin2010.arx", "earlier"));

  // An AutoCAD folder whose vendor let users change it.
  const Text acad = "C:\\Program Files\\Autodesk\\AutoCAD 2021";
  FileSecurity acad_security;
  ASSERT_TRUE(files.GetSecurity(acad, &acad_security));
  acad_security.entries.insert(acad_security.entries.begin(),
                               AccessEntry{true, inherit, platform::kAccessFull, sid});
  ASSERT_EQ(files.SetSecurity(acad, acad_security), platform::SecurityResult::kDone);

  UserHandle kept;
  Outcome hard_link{false, 0};
  {
    const Impersonating as_user(user.token());
    ASSERT_TRUE(as_user.on()) << LastError();
    kept.Reset(
        CreateFileW(L"C:\\Quorin\\Q-Velmarix",
                    FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(kept.valid()) << "the user cannot open the earlier install: " << LastError();
    ASSERT_TRUE(MoveFileW(Wide(acad + "\\Fonts").c_str(), Wide(acad + "\\Fonts.theirs").c_str()))
        << LastError();
    ASSERT_TRUE(testing::MakeLinkOfKind(acad + "\\Fonts", admins_only, testing::LinkKind::kJunction))
        << "the user cannot make a junction: " << LastError();
  }

  // The install, as a user with administrator rights clicks it.
  {
    e2e::SetupProcess setup(layout.SetupExe());
    const HWND dialog = setup.WaitForWindow(e2e::kDialogTitle);
    ASSERT_NE(dialog, nullptr);
    e2e::Press(dialog, IDC_INSTALL);
    std::string said = e2e::Answer(setup.WaitForWindow(testing::kSetupTitle), IDOK);
    if (said == testing::WithPath(testing::kUntrustedFolderFormat, "C:\\Quorin")) {
      // Refused while the user holds the earlier install open: let go and
      // click again.
      ASSERT_TRUE(setup.NoWindowAfterward(dialog, testing::kSetupTitle));
      ::testing::Test::RecordProperty("kept_handle", "refused by SetUp.exe");
      kept.Close();
      e2e::Press(dialog, IDC_INSTALL);
      said = e2e::Answer(setup.WaitForWindow(testing::kSetupTitle), IDOK);
    }
    std::vector<Text> moved;
    for (const Text& name : NamesInDriveRoot("Quorin.old-")) {
      if (std::find(aside_before.begin(), aside_before.end(), name) == aside_before.end())
        moved.push_back(name);
    }
    ASSERT_EQ(moved.size(), 1u) << "the earlier install was not moved aside: " << said;
    char expected[1024];
    std::snprintf(expected, sizeof expected, testing::kMovedAsideFormat, "C:\\Quorin",
                  ("C:\\" + moved[0]).c_str());
    EXPECT_EQ(said, std::string(expected));
    ASSERT_EQ(e2e::Answer(setup.WaitForWindow(testing::kDoneTitle), IDOK), testing::kDoneText);
    EXPECT_EQ(setup.WaitForExit(), 0);
  }
  const Text install = "C:\\Quorin\\Q-Velmarix";
  const std::string module = e2e::Layout::PayloadContents("Quorin2010.arx");
  ASSERT_EQ(testing::ReadFile(install + "\\Quorin2010.arx"), module);

  {
    const Impersonating as_user(user.token());
    ASSERT_TRUE(as_user.on()) << LastError();
    // The user's own folder takes their files, and the install is readable:
    // the refusals below are the lists' doing.
    ASSERT_TRUE(testing::WriteFile(theirs + "\\probe.txt", "x")) << LastError();
    ASSERT_EQ(testing::ReadFile(install + "\\Quorin2010.arx"), module);

    const struct {
      const char* route;
      Outcome outcome;
    } tries[] = {
        {"rename the chosen folder", Try(MoveFileW(L"C:\\Quorin", L"C:\\Quorin-theirs"))},
        {"rename Q-Velmarix", Try(MoveFileW(Wide(install).c_str(), L"C:\\Quorin\\Q-theirs"))},
        {"move Q-Velmarix out", Try(MoveFileW(Wide(install).c_str(), Wide(theirs + "\\Q-Velmarix").c_str()))},
        {"delete Q-Velmarix", Try(RemoveDirectoryW(Wide(install).c_str()))},
        {"replace an installed file",
         Try(MoveFileExW(Wide(theirs + "\\Quorin2010.arx").c_str(),
                         Wide(install + "\\Quorin2010.arx").c_str(), MOVEFILE_REPLACE_EXISTING))},
        {"write into an installed file",
         TryHandle(CreateFileW(Wide(install + "\\Quorin2010.arx").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, 0, nullptr))},
        {"delete an installed file", Try(DeleteFileW(Wide(install + "\\Quorin2010.arx").c_str()))},
        {"write a file into Q-Velmarix",
         TryHandle(CreateFileW(Wide(install + "\\planted.arx").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               0, nullptr))},
        {"make a folder in Q-Velmarix", Try(CreateDirectoryW(Wide(install + "\\planted").c_str(), nullptr))},
        {"write a file into the chosen folder",
         TryHandle(
             CreateFileW(L"C:\\Quorin\\planted.arx", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr))},
    };
    for (const auto& attempt : tries) {
      EXPECT_FALSE(attempt.outcome.done) << attempt.route << " went through";
      EXPECT_EQ(attempt.outcome.error, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << attempt.route;
    }
    // A second name of an installed file, in the user's own folder.
    hard_link = Try(CreateHardLinkW(Wide(theirs + "\\linked.arx").c_str(),
                                    Wide(install + "\\Quorin2010.arx").c_str(), nullptr));
    // Replacing the install folder by a folder of the user's: never.
    EXPECT_FALSE(MoveFileExW(Wide(theirs).c_str(), Wide(install).c_str(), MOVEFILE_REPLACE_EXISTING));

    if (kept.valid()) {
      // The handle kept from before leads to the earlier install moved
      // aside, never to the new one.
      MakeFileThrough(kept.get(), L"planted-through-handle.arx");
      wchar_t final_path[MAX_PATH + 8] = {};
      const DWORD length =
          GetFinalPathNameByHandleW(kept.get(), final_path, MAX_PATH + 8, FILE_NAME_NORMALIZED);
      ASSERT_GT(length, 0u) << LastError();
      EXPECT_NE(Narrow(std::wstring(final_path, length)).Upper().bytes(), "\\\\?\\C:\\QUORIN\\Q-VELMARIX");
      ::testing::Test::RecordProperty("kept_handle", "leads to the install moved aside");
    }
  }
  kept.Close();

  // Seen as the administrator: the install is SetUp.exe's, whole.
  EXPECT_EQ(testing::ReadFile(install + "\\Quorin2010.arx"), module);
  for (const char* planted : {"planted.arx", "planted", "planted-through-handle.arx"}) {
    EXPECT_FALSE(Exists(install + "\\" + planted)) << planted;
  }
  EXPECT_FALSE(Exists("C:\\Quorin\\planted.arx"));
  if (!hard_link.done) {
    EXPECT_EQ(hard_link.error, static_cast<DWORD>(ERROR_ACCESS_DENIED))
        << "give an installed file a second name";
  } else {
    // Where Windows lets anyone who may read a file give it a second name,
    // the next install refuses the folder that holds one.
    ::testing::Test::RecordProperty("hard_link", "made; refused by the next install");
    FolderPath again;
    ASSERT_TRUE(ReadInstallFolder("C:\\Quorin", &again));
    testing::ScriptedMessageBoxes boxes;
    HeldFolder held;
    EXPECT_EQ(PrepareInstallFolders(again, platform::SystemFileSystem(), boxes, &held),
              FolderPreparation::kRefused);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{testing::WithPath(testing::kUntrustedFolderFormat,
                                                                        install + "\\Quorin2010.arx")});
  }
  FileSecurity security;
  ASSERT_TRUE(files.GetSecurity(install, &security));
  EXPECT_EQ(security, platform::ProgramFilesSecurity()) << platform::Describe(security);
  // The fonts went nowhere through the user's junction.
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW(Wide(admins_only + "\\*.shx").c_str(), &data);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a font was written through the junction";
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

}  // namespace
}  // namespace quorin
