// The install folder's states and what one installation does with each:
// who owns the folders afterwards and who may change them, the links that
// are refused before anything is made, and the drives that keep no
// permissions. Owners and lists are checked on the host backend, which
// keeps them as Windows does; Wine keeps none (it maps a list onto Unix
// permission bits and reports its own user as every owner), so there the
// rows show what the program does with links, files and drive roots.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/install_folder.h"
#include "core/install_run.h"
#include "core/messages.h"
#ifndef _WIN32
#include "platform/host/host_files.h"
#endif
#include "tests/program_files.h"
#include "tests/test_machine.h"

namespace quorin {
namespace {

using platform::AccessEntry;
using platform::FileSecurity;
using platform::kSidAdministrators;

const char kLibrary[] = "Quorin\xC0\xA9\xD5\xB9\xBB\xE6\xCD\xBC\xBF\xE2";  // Quorin扩展绘图库
const char kKey2010[] = "SOFTWARE\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:804\\";
const char kUser[] = "S-1-5-21-1000-1000-1000-1001";

// The dialog, as the run sees it: boxes recorded ("title|text"), Abort/
// Retry/Ignore answered Ignore, and whether the bar was shown.
class RecordingUi final : public InstallUi {
 public:
  void ShowOk(const Text& text, const Text& title) override { boxes.push_back(title.bytes() + "|" + text.bytes()); }
  BoxAnswer AskAbortRetryIgnore(const Text& text, const Text& title) override {
    boxes.push_back("ari " + title.bytes() + "|" + text.bytes());
    return BoxAnswer::kIgnore;
  }
  void ShowProgressBar() override { bar_shown = true; }
  void SetRange(int, int) override {}
  void SetStep(int) override {}
  void SetPos(int) override {}
  void StepIt() override {}

  std::vector<std::string> boxes;
  bool bar_shown = false;
};

std::string Box(const char* title, const Text& text) { return std::string(title) + "|" + text.bytes(); }
std::string LinkBox(const Text& path) {
  return Box(kInstallBoxTitle, Text::Format(kLinkRefusedFormat, path.c_str()));
}
std::string DoneBox() { return Box(kDoneTitle, kDoneMessage); }

// A user's own list: only they may do anything, nothing inherited.
FileSecurity UsersOwn() {
  FileSecurity security;
  security.owner = kUser;
  security.isProtected = true;
  security.entries = {AccessEntry{true, platform::kInheritToFiles | platform::kInheritToFolders,
                                  platform::kAccessFull, kUser}};
  return security;
}

// Everyone may change everything below, explicitly.
FileSecurity Loose() {
  FileSecurity security;
  security.owner = kSidAdministrators;
  security.entries = {AccessEntry{true, platform::kInheritToFiles | platform::kInheritToFolders,
                                  platform::kAccessModify, platform::kSidEveryone}};
  return security;
}

class InstallFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadRegistryFixture("e2e/two_releases");
    root_ = testing::MakeScratchFolder();
    ASSERT_FALSE(root_.empty());
    const Text data = root_ + "\\package\\Data";
    ASSERT_TRUE(files_.MakeDirectory(root_ + "\\package"));
    ASSERT_TRUE(files_.MakeDirectory(data));
    ASSERT_TRUE(files_.MakeDirectory(data + "\\" + kLibrary));
    ASSERT_TRUE(testing::WriteFile(data + "\\Quorin2010.arx", "arx"));
    ASSERT_TRUE(testing::WriteFile(data + "\\readme.txt", "readme"));
    ASSERT_TRUE(testing::WriteFile(data + "\\" + kLibrary + "\\block.dwg", "block"));
    files_.program_path = root_ + "\\package\\SetUp.exe";
    table_.AddInstallation(2010, kKey2010, root_ + "\\AutoCAD 2010");
    selection_[ReleaseIndex(2010)] = 1;
    elsewhere_ = root_ + "\\elsewhere";
    ASSERT_TRUE(files_.MakeDirectory(elsewhere_));
  }

  InstallOutcome Run(const Text& folder_text, RecordingUi& ui) {
    bool pending = false;
    const platform::Platform system{platform::SystemRegistry(), files_, platform::SystemProcessList()};
    return RunInstallation(InstallChoices{folder_text, selection_}, &pending, table_, system, ui);
  }

  bool Registered() {
    const platform::RegKey key =
        platform::RegKey::Open(platform::SystemRegistry(), platform::kLocalMachine,
                               Text(kKey2010) + "Applications\\Quorin2010", platform::Access::kRead);
    return key.valid();
  }

  // The security of `path`, "<none>" when it has none to read.
  std::string SecurityOf(const Text& path) {
    FileSecurity security;
    return files_.GetSecurity(path, &security) ? platform::Describe(security) : "<none>";
  }
  static std::string ProgramFiles() { return platform::Describe(platform::ProgramFilesSecurity()); }
  static std::string InheritedFile() {
    return platform::Describe(
        platform::InheritedSecurity(platform::ProgramFilesSecurity(), false, kSidAdministrators));
  }

  Text root_, elsewhere_;
  testing::ProgramFiles files_;
  AcadReleaseTable table_;
  ReleaseSelection selection_{};
};

TEST_F(InstallFolder, EveryStateOfTheFolderAndWhatTheInstallationDoes) {
  struct Case {
    const char* state;
    bool host_only;                     // needs owners and lists, or links to files
    std::function<void(const Text& chosen)> arrange;
    InstallOutcome outcome;
    std::function<std::vector<std::string>(const Text& chosen)> boxes;
    std::function<void(const Text& chosen)> check;
  };
  platform::FileSystem& files = files_;
  const auto done = [](const Text&) { return std::vector<std::string>{DoneBox()}; };
  const auto both_protected = [&](const Text& chosen) {
    if (!testing::OnHostBackend()) return;
    EXPECT_EQ(SecurityOf(chosen), ProgramFiles());
    EXPECT_EQ(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles());
    EXPECT_EQ(SecurityOf(chosen + "\\Q-Velmarix\\Quorin2010.arx"), InheritedFile());
  };
  const auto refused_untouched = [&](const Text& chosen) {
    EXPECT_FALSE(Registered());
    EXPECT_FALSE(files.Exists(elsewhere_ + "\\Q-Velmarix"));
    EXPECT_FALSE(files.Exists(elsewhere_ + "\\Quorin2010.arx"));
    EXPECT_TRUE(table_.installFolder.empty());
    (void)chosen;
  };

  const Case cases[] = {
      {"new", false, [](const Text&) {}, InstallOutcome::kCompleted, done, both_protected},
      {"existing and owned by a user", true,
       [&](const Text& chosen) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_TRUE(files.MakeDirectory(chosen + "\\Q-Velmarix"));
         ASSERT_TRUE(testing::WriteFile(chosen + "\\Q-Velmarix\\Quorin2010.arx", "the user's"));
         ASSERT_TRUE(files.MakeDirectory(chosen + "\\Q-Velmarix\\" + kLibrary));
         for (const Text& path : {chosen, chosen + "\\Q-Velmarix", chosen + "\\Q-Velmarix\\Quorin2010.arx",
                                  chosen + "\\Q-Velmarix\\" + kLibrary}) {
           ASSERT_EQ(files.SetSecurity(path, UsersOwn()), platform::SecurityResult::kDone);
         }
       },
       InstallOutcome::kCompleted, done,
       [&](const Text& chosen) {
         both_protected(chosen);
         EXPECT_EQ(SecurityOf(chosen + "\\Q-Velmarix\\" + kLibrary),
                   platform::Describe(platform::InheritedSecurity(platform::ProgramFilesSecurity(), true,
                                                                  kSidAdministrators)));
         EXPECT_EQ(testing::ReadFile(chosen + "\\Q-Velmarix\\Quorin2010.arx"), "arx");
       }},
      {"existing with a loose list", true,
       [&](const Text& chosen) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_EQ(files.SetSecurity(chosen, Loose()), platform::SecurityResult::kDone);
         ASSERT_TRUE(files.MakeDirectory(chosen + "\\Q-Velmarix"));
       },
       InstallOutcome::kCompleted, done, both_protected},
      {"picked by the user, holding other things", true,
       [&](const Text& chosen) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_TRUE(testing::WriteFile(chosen + "\\notes.txt", "the user's"));
         ASSERT_EQ(files.SetSecurity(chosen, UsersOwn()), platform::SecurityResult::kDone);
       },
       InstallOutcome::kCompleted, done,
       [&](const Text& chosen) {
         EXPECT_EQ(SecurityOf(chosen), platform::Describe(UsersOwn()));
         EXPECT_EQ(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles());
       }},
      {"a junction", false,
       [&](const Text& chosen) { ASSERT_TRUE(testing::MakeLink(chosen, elsewhere_)); },
       InstallOutcome::kFolderRefused, [](const Text& chosen) { return std::vector<std::string>{LinkBox(chosen)}; },
       refused_untouched},
      {"a junction as its sub-folder", false,
       [&](const Text& chosen) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_TRUE(testing::MakeLink(chosen + "\\Q-Velmarix", elsewhere_));
       },
       InstallOutcome::kFolderRefused,
       [](const Text& chosen) { return std::vector<std::string>{LinkBox(chosen + "\\Q-Velmarix")}; },
       [&](const Text& chosen) {
         refused_untouched(chosen);
         if (testing::OnHostBackend()) EXPECT_NE(SecurityOf(chosen), ProgramFiles()) << "changed";
       }},
      {"a junction inside its sub-folder", false,
       [&](const Text& chosen) {
         ASSERT_TRUE(files.MakeDirectory(chosen));
         ASSERT_TRUE(files.MakeDirectory(chosen + "\\Q-Velmarix"));
         ASSERT_TRUE(testing::MakeLink(chosen + "\\Q-Velmarix\\" + kLibrary, elsewhere_));
       },
       InstallOutcome::kFolderRefused,
       [](const Text& chosen) {
         return std::vector<std::string>{LinkBox(chosen + "\\Q-Velmarix\\" + kLibrary)};
       },
       [&](const Text& chosen) {
         refused_untouched(chosen);
         if (testing::OnHostBackend()) EXPECT_NE(SecurityOf(chosen + "\\Q-Velmarix"), ProgramFiles());
       }},
      {"a symbolic link to a file", true,
       [&](const Text& chosen) {
         ASSERT_TRUE(testing::WriteFile(elsewhere_ + "\\file", "x"));
         ASSERT_TRUE(testing::MakeLink(chosen, elsewhere_ + "\\file"));
       },
       InstallOutcome::kFolderRefused, [](const Text& chosen) { return std::vector<std::string>{LinkBox(chosen)}; },
       refused_untouched},
      {"a file", false,
       [&](const Text& chosen) { ASSERT_TRUE(testing::WriteFile(chosen, "a file")); },
       InstallOutcome::kCompleted,
       // Nothing to protect: the copies fail and say so, as before.
       [](const Text& chosen) {
         std::vector<std::string> boxes;
         for (const char* name : {"Quorin2010.arx", "readme.txt"}) {
           boxes.push_back("ari " + Box(kInstallBoxTitle, Text::Format(kCopyFailedFormat,
                                                                        (chosen + "\\Q-Velmarix\\" + name).c_str())));
         }
         boxes.push_back(DoneBox());
         return boxes;
       },
       [&](const Text& chosen) {
         EXPECT_EQ(testing::ReadFile(chosen), "a file");
         if (testing::OnHostBackend()) EXPECT_NE(SecurityOf(chosen), ProgramFiles());
       }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    if (c.host_only && !testing::OnHostBackend()) continue;
    testing::ResetRegistry();
    table_.installFolder = Text();
    const Text chosen = testing::MakeScratchFolder() + "\\Quorin";
    c.arrange(chosen);
    if (HasFatalFailure()) return;
    RecordingUi ui;
    EXPECT_EQ(Run(chosen, ui), c.outcome);
    EXPECT_EQ(ui.boxes, c.boxes(chosen));
    EXPECT_EQ(ui.bar_shown, c.outcome == InstallOutcome::kCompleted);
    c.check(chosen);
  }
}

// A drive's root is never made the add-in's: only its "Q-Velmarix" is.
TEST_F(InstallFolder, ADriveRootKeepsItsListAndOnlyTheSubfolderIsProtected) {
  const Text drive = testing::MapScratchDrive(root_);
  if (drive.empty()) GTEST_SKIP() << "no drive letter can be made here";
  struct Unmap {
    Text drive;
    ~Unmap() { testing::UnmapScratchDrive(drive); }
  } unmap{drive};
  const std::string before = SecurityOf(drive + "\\");
  RecordingUi ui;
  ASSERT_EQ(Run(drive + "\\", ui), InstallOutcome::kCompleted) << ui.boxes.size();
  EXPECT_EQ(ui.boxes, std::vector<std::string>{DoneBox()});
  EXPECT_EQ(testing::ReadFile(root_ + "\\Q-Velmarix\\Quorin2010.arx"), "arx");
  if (testing::OnHostBackend()) {
    EXPECT_EQ(SecurityOf(drive + "\\"), before);
    EXPECT_EQ(SecurityOf(drive + "\\Q-Velmarix"), ProgramFiles());
  }
}

#ifndef _WIN32
// FAT, or a share the program cannot change: the folder is used as it is,
// after one box that says the installed files stay changeable. (Wine's
// drives all report permissions.)
TEST_F(InstallFolder, ADriveWithoutPermissionsIsUsedAsItIsAfterOneBox) {
  const Text drive = testing::MapScratchDrive(root_);
  struct Unmap {
    Text drive;
    ~Unmap() {
      platform::HostSystemFileSystem().SetDriveKeepsPermissions(drive.bytes()[0], true);
      testing::UnmapScratchDrive(drive);
    }
  } unmap{drive};
  platform::HostSystemFileSystem().SetDriveKeepsPermissions(drive.bytes()[0], false);
  RecordingUi ui;
  ASSERT_EQ(Run(drive + "\\Quorin", ui), InstallOutcome::kCompleted);
  const Text installed = drive + "\\Quorin\\Q-Velmarix";
  EXPECT_EQ(ui.boxes, (std::vector<std::string>{
                          Box(kInstallBoxTitle, Text::Format(kUnprotectedFolderFormat, installed.c_str())),
                          DoneBox()}));
  EXPECT_EQ(testing::ReadFile(installed + "\\Quorin2010.arx"), "arx");
  EXPECT_EQ(SecurityOf(installed), "<none>");
}
#endif

TEST(DriveRoots, AreTheFoldersNeverMadeTheAddInsOwn) {
  for (const char* root : {"D:", "D:\\", "\\\\server\\share", "\\\\server\\share\\", "\\", ""}) {
    EXPECT_TRUE(IsDriveRoot(root)) << root;
  }
  for (const char* folder : {"D:\\Quorin", "D:\\Quorin\\", "\\\\server\\share\\Quorin", "D:\\\x81\x5C"}) {
    EXPECT_FALSE(IsDriveRoot(folder)) << folder;
  }
}

}  // namespace
}  // namespace quorin
