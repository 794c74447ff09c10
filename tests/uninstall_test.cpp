// Uninstall.exe's work on either backend: an installation taken back from
// the registry (and only what it wrote), the install folder deleted through
// handles without following a link, the boxes it asks, and the setup
// program's entry in the list of installed programs.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/discovery.h"
#include "core/held_folders.h"
#include "core/install_run.h"
#include "core/trusted_paths.h"
#include "core/uninstall.h"
#include "core/uninstall_entry.h"
#include "core/uninstall_files.h"
#include "platform/forwarding_files.h"
#include "tests/support/listed_processes.h"
#ifndef _WIN32
#include "tests/support/machine_snapshot.h"
#endif
#include "tests/support/program_folder.h"
#include "tests/support/expected_texts.h"
#include "tests/support/scratch_drive.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_machine.h"
#include "text/path.h"

#ifndef _WIN32
#include "platform/host/host_files.h"
#include "platform/host/host_registry.h"
#endif

namespace quorin {
namespace {

using platform::Access;
using platform::RegKey;
using testing::BoxScript;
using testing::ShownBox;

const char kKey2010[] = "SOFTWARE\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:804\\";
const char kKey2021[] = "SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\ACAD-4101:804\\";
const Text kProfile2010 = Text("SOFTWARE\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:804\\Profiles\\") +
                          testing::kUnnamedProfile + "\\Variables";
const Text kProfile2010En =
    "SOFTWARE\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:409\\Profiles\\<<Unnamed Profile>>\\Variables";
const Text kEntryKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorin";

// The bytes of a string value as read: the text and its NUL.
std::string Sz(const Text& text) { return text.bytes() + std::string(1, '\0'); }

// A value below a root, its bytes whole (a string's NUL too): "<none>"
// when missing.
std::string ValueText(platform::KeyHandle root, const Text& key_path, const Text& name,
                      std::uint32_t* type = nullptr) {
  const RegKey key = RegKey::Open(platform::SystemRegistry(), root, key_path, Access::kRead);
  std::uint32_t size = 0;
  std::uint32_t read_type = platform::kRegNone;
  std::string data;
  if (!key.valid() || key.QueryValueSize(name, &size) != platform::kOk ||
      key.ReadValue(name, size + 1, &read_type, &data) != platform::kOk) {
    return "<none>";
  }
  if (type) *type = read_type;
  return data;
}

// The boxes shown, one a line, for a failure message.
std::string Shown(const BoxScript& boxes) {
  std::string out;
  for (const ShownBox& box : boxes.shown()) out += "  " + box.text.bytes() + "\n";
  return out;
}

bool KeyExists(platform::KeyHandle root, const Text& path) {
  return RegKey::Open(platform::SystemRegistry(), root, path, Access::kRead).valid();
}

// Opens the install folder `installed` and deletes it as the uninstaller
// does, with the program file `program` kept for moving aside.
RemovalOutcome RemoveAt(const Text& installed, platform::FileSystem& files, MessageBoxes& boxes,
                        const Text& program = Text()) {
  HeldInstallFolder held;
  EXPECT_EQ(OpenInstallFolder(installed, files, &held), Reached::kOpened) << installed.bytes();
  if (held.chain.size() != held.levels.size() + 1) return RemovalOutcome::kLeft;
  return RemoveInstallFolder(held, program, files, platform::SystemFolderCalls(), boxes);
}

// The folders in the root of `drive` whose names start with `prefix`.
std::vector<Text> FoldersStartingWith(testing::TestFiles& files, const Text& drive, const Text& prefix) {
  std::vector<Text> found;
  for (testing::DirSearch search(files, drive + "\\*.*"); search.valid(); search.Next()) {
    if (search.entry().name.Left(prefix.size()) == prefix)
      found.push_back(drive + "\\" + search.entry().name);
  }
  return found;
}

// A machine from tests/fixtures/uninstall/machine.reg, a package with a
// payload that brings Uninstall.exe, and a drive whose root is a scratch
// folder (the uninstaller puts itself aside in the root).
class Uninstall : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadRegistryFixture("uninstall/machine");
    std::vector<testing::PayloadFile> payload;
    for (const char* name : {"Quorin2008.arx", "Quorin2010.arx", "Quorin2010_32.arx", "Quorin2021.arx",
                             "Quorin_EN.shx", "Quorin_HZ.shx", "UNINSTALL.EXE"}) {
      payload.push_back({name, std::string(2000, 'q')});
    }
    payload.push_back({Text(testing::kLibrary) + "\\block.dwg", "block"});
    ASSERT_TRUE(testing::LayOutProgramFolder(files_, "package", payload, &root_));
    drive_ = std::make_unique<testing::ScratchDrive>(root_);
    if (drive_->drive().empty()) GTEST_SKIP() << "no drive letter can be made here";
    DiscoverAcadReleases(table_, platform::SystemRegistry());
  }

  // Installs into `folder_text` on the scratch drive for `years`.
  // `answers` answer its questions (a drive without permissions).
  void Install(const Text& folder_text, std::vector<int> years = {2008, 2010, 2021},
               std::initializer_list<BoxAnswer> answers = {}) {
    ReleaseSelection selection{};
    for (int year : years) selection[ReleaseIndex(year)] = 1;
    testing::RecordingUi ui(answers);
    testing::ListedProcesses processes({});
    bool pending = false;
    const platform::Platform system{platform::SystemRegistry(), files_, processes};
    ASSERT_EQ(RunInstallation(InstallChoices{Drive() + folder_text, selection, "2026.07.15"}, &pending,
                              table_, system, ui),
              InstallOutcome::kCompleted);
  }

  // Runs Uninstall.exe from `program` on `files` (the system's when null).
  UninstallOutcome RunUninstaller(const Text& program, testing::ScriptedMessageBoxes& ui,
                                  std::vector<Text> processes = {}, platform::FileSystem* files = nullptr) {
    testing::ListedProcesses listed(std::move(processes));
    const platform::Platform system{platform::SystemRegistry(), files ? *files : platform::SystemFileSystem(),
                                    listed};
    return RunUninstall(program, system, platform::SystemFolderCalls(), ui);
  }

  // The folders Uninstall.exe put itself aside in, in the drive's root.
  std::vector<Text> AsideFolders() { return FoldersStartingWith(files_, Drive(), "Quorin.uninstall"); }

  Text Drive() const { return drive_->drive(); }
  bool Exists(const Text& path) { return files_.Exists(path); }

  Text root_;
  std::unique_ptr<testing::ScratchDrive> drive_;
  testing::ProgramFiles files_;
  AcadReleaseTable table_;
};

#ifndef _WIN32
using testing::Differences;
using testing::Machine;
using testing::WholeMachine;

TEST_F(Uninstall, InstallThenUninstallLeavesTheRegistryAsItWasButForUpperCasedLists) {
  const Machine before = WholeMachine();
  Install("\\Quorin");
  const Text installed = Drive() + "\\Quorin\\Q-Velmarix";
  const Text program = installed + "\\UNINSTALL.EXE";

  // The entry in the list of installed programs, as the setup program wrote it.
  std::uint32_t type = 0;
  EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "DisplayName"), Sz("Quorin"));
  EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "DisplayVersion"), Sz("2026.07.15"));
  EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "Publisher"), Sz("Quorin"));
  EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "InstallLocation"), Sz(installed));
  EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "UninstallString"),
            Sz("\"" + installed + "\\Uninstall.exe\""));
  EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "DisplayIcon"), Sz(installed + "\\Uninstall.exe"));
  const std::string one("\x01\0\0\0", 4);
  EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "NoModify", &type), one);
  EXPECT_EQ(type, platform::kRegDword);
  EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "NoRepair"), one);
  // Five payload files of 2000 bytes and the library's 5 bytes: 10 KB, rounded up.
  EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "EstimatedSize"), std::string("\x0A\0\0\0", 4));

  // The uninstaller runs from its folder: Windows renames its file, never deletes it.
  platform::HostSystemFileSystem().MarkRunning(program);
  const size_t scheduled = platform::HostSystemFileSystem().ScheduledAtRestart().size();
  testing::ScriptedMessageBoxes ui({BoxAnswer::kYes});
  EXPECT_EQ(RunUninstaller(program, ui), UninstallOutcome::kCompleted);
  EXPECT_EQ(ui.Texts(),
            (std::vector<std::string>{testing::WithPath(testing::kUninstallQuestionFormat, installed),
                                      testing::kUninstallDoneText}));

  // Every list the install rewrote stays upper-cased: nothing recorded its case.
  Machine expected = before;
  for (auto& [key, snapshot] : expected) {
    const auto list = snapshot.values.find("TRUSTEDPATHS");
    if (list == snapshot.values.end()) continue;
    list->second =
        testing::StoredValue::String(list->second.type, Text(list->second.Bytes()).Upper().bytes());
  }
  const Machine after = WholeMachine();
  EXPECT_TRUE(after == expected) << Differences(expected, after);

  // The install folder and the chosen folder, empty now, are gone; the
  // uninstaller waits beside them for the restart.
  EXPECT_FALSE(Exists(Drive() + "\\Quorin"));
  EXPECT_TRUE(Exists(Drive() + "\\package\\Data\\UNINSTALL.EXE"));
  const std::vector<Text> asides = FoldersStartingWith(files_, Drive(), "Quorin.uninstall-");
  ASSERT_EQ(asides.size(), 1u);
  const Text aside = asides.front();
  EXPECT_EQ(aside.size(), Drive().size() + 26) << aside.bytes();  // eight hex digits
  EXPECT_TRUE(Exists(aside + "\\UNINSTALL.EXE"));
  const std::vector<Text>& at_restart = platform::HostSystemFileSystem().ScheduledAtRestart();
  ASSERT_EQ(at_restart.size(), scheduled + 2);
  // By the final path, which no drive letter of a session can change.
  const Text final_aside =
      platform::HostFileSystem::ToWindowsPath(platform::HostSystemFileSystem().ToHostPath(aside));
  EXPECT_EQ(at_restart[scheduled], final_aside + "\\UNINSTALL.EXE");
  EXPECT_EQ(at_restart[scheduled + 1], final_aside);
  platform::FileSecurity security;
  ASSERT_TRUE(files_.GetSecurity(aside, &security));
  EXPECT_EQ(security, platform::ProgramFilesSecurity()) << platform::Describe(security);
}

TEST_F(Uninstall, TheChosenFolderGoesOnlyWhenEmptyAndNoFolderOfTheSystem) {
  struct Case {
    const char* name;
    const char* chosen;  // below the drive's root
    bool other_file;     // the chosen folder holds another file
    int mark;            // 0: nothing, 1: a known folder, 2: below the profiles folder
    bool chosen_stays;
  };
  const Case cases[] = {
      {"empty", "\\Tools", false, 0, false},
      {"holds another file", "\\Tools", true, 0, true},
      {"a known folder", "\\Documents", false, 1, true},
      {"a user's profile", "\\Users\\bob", false, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Text chosen = Drive() + c.chosen;
    const Text installed = chosen + "\\Q-Velmarix";
    ASSERT_TRUE(files_.MakeDirectory(Drive() + "\\Users") || Exists(Drive() + "\\Users"));
    Install(c.chosen, {2021});
    if (c.other_file) ASSERT_TRUE(testing::WriteFile(chosen + "\\notes.txt", "mine"));
    if (c.mark == 1) platform::HostSystemFileSystem().MarkKeptBySystem(chosen);
    if (c.mark == 2) platform::HostSystemFileSystem().MarkKeptBySystem(Drive() + "\\Users", true);
    testing::ScriptedMessageBoxes boxes;
    EXPECT_EQ(RemoveAt(installed, platform::SystemFileSystem(), boxes), RemovalOutcome::kDone);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(Exists(installed));
    EXPECT_EQ(Exists(chosen), c.chosen_stays);
    EXPECT_TRUE(Exists(Drive() + "\\package"));
  }
}
#endif  // !_WIN32

TEST_F(Uninstall, AFolderInTheDrivesRootLeavesTheRootAlone) {
  Install("\\");
  ASSERT_TRUE(Exists(Drive() + "\\Q-Velmarix\\Quorin2010.arx"));
  testing::ScriptedMessageBoxes boxes;
  EXPECT_EQ(RemoveAt(Drive() + "\\Q-Velmarix", platform::SystemFileSystem(), boxes), RemovalOutcome::kDone);
  EXPECT_FALSE(Exists(Drive() + "\\Q-Velmarix"));
  EXPECT_TRUE(Exists(Drive() + "\\package\\Data\\Quorin2010.arx"));
  EXPECT_TRUE(Exists(root_));
}

TEST(UninstallTrustedPaths, OnlyEntriesOfTheFolderGoTheOthersStayByteForByte) {
  const Text folder = "C:\\Quorin\\Q-Velmarix";
  struct Case {
    const char* list;
    const char* left;
    bool removed;
  };
  const Case cases[] = {
      {"D:\\TOOLS;C:\\QUORIN\\Q-VELMARIX", "D:\\TOOLS", true},
      {"C:\\QUORIN\\Q-VELMARIX", "", true},
      {"c:\\quorin\\q-velmarix\\;D:\\x", "D:\\x", true},          // one trailing backslash, any case
      {"D:\\TOOLS;;C:\\QUORIN\\Q-VELMARIX", "D:\\TOOLS;", true},  // the install's own ";" goes
      {"C:\\QUORIN\\Q-VELMARIX;e:\\a;;C:\\Quorin\\Q-Velmarix", "e:\\a;", true},
      {"C:\\QUORIN\\Q-VELMARIX2;d:\\x", "C:\\QUORIN\\Q-VELMARIX2;d:\\x", false},
      {"C:\\QUORIN\\Q-VELMARIX\\\\", "C:\\QUORIN\\Q-VELMARIX\\\\", false},  // two backslashes
      {"C:\\QUORIN;Q-VELMARIX", "C:\\QUORIN;Q-VELMARIX", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    bool removed = !c.removed;
    EXPECT_EQ(TrustedPathsWithoutFolder(c.list, folder, &removed), c.left) << c.list;
    EXPECT_EQ(removed, c.removed) << c.list;
  }
  // Whole characters: \x81\x5C (乗) ends in a backslash byte, and the
  // full-width letters have their case too (ａ A3E1, Ａ A3C1).
  bool removed = false;
  EXPECT_EQ(TrustedPathsWithoutFolder("D:\\x;C:\\\x81\x5C\\Q-VELMARIX", "C:\\\x81\x5C\\Q-Velmarix", &removed),
            "D:\\x");
  EXPECT_EQ(TrustedPathsWithoutFolder("C:\\\x81\x5C;D:\\x", "C:\\\x81", &removed), "C:\\\x81\x5C;D:\\x");
  EXPECT_EQ(TrustedPathsWithoutFolder("C:\\\xA3\xC1\\Q-VELMARIX;D:\\x", "C:\\\xA3\xE1\\Q-Velmarix", &removed),
            "D:\\x");
}

TEST_F(Uninstall, ListsOfOtherKindsAreLeftAloneAndAnExpandingOneStaysOne) {
  Install("\\Quorin", {2010});
  const Text installed = Drive() + "\\Quorin\\Q-Velmarix";
  platform::Registry& registry = platform::SystemRegistry();
  {
    const RegKey en = RegKey::Open(registry, platform::kCurrentUser, kProfile2010En, Access::kDefault);
    ASSERT_EQ(en.WriteText("TRUSTEDPATHS", "%APPDATA%\\lisp;" + installed, platform::kRegExpandSz),
              platform::kOk);
    // A list of several strings holding the folder: the trusted-path edit
    // does not take it, and neither does the uninstaller.
    const std::string multi = installed.bytes() + std::string(1, '\0') + "D:\\x" + std::string(2, '\0');
    const RegKey zh = RegKey::Open(registry, platform::kCurrentUser, kProfile2010, Access::kDefault);
    ASSERT_EQ(registry.SetValue(zh.get(), "TRUSTEDPATHS", platform::kRegMultiSz,
                                reinterpret_cast<const unsigned char*>(multi.data()),
                                static_cast<std::uint32_t>(multi.size())),
              platform::kOk);
  }
  RemoveTrustedPath({installed}, registry);
  std::uint32_t type = 0;
  EXPECT_EQ(ValueText(platform::kCurrentUser, kProfile2010En, "TRUSTEDPATHS", &type), Sz("%APPDATA%\\lisp"));
  EXPECT_EQ(type, platform::kRegExpandSz);
  EXPECT_EQ(ValueText(platform::kCurrentUser, kProfile2010, "TRUSTEDPATHS", &type),
            installed.bytes() + std::string(1, '\0') + "D:\\x" + std::string(2, '\0'));
  EXPECT_EQ(type, platform::kRegMultiSz);
}

TEST_F(Uninstall, ASecondInstallInAnotherFolderKeepsAllOfItsEntries) {
  Install("\\First", {2010});
  Install("\\Second", {2010, 2021});
  Install("\\First", {2008, 2010});
  const Text first = Drive() + "\\First\\Q-Velmarix";
  const Text second = Drive() + "\\Second\\Q-Velmarix";
  // An entry that has come to hold a key of its own keeps it and loses only
  // what the setup program wrote.
  ASSERT_TRUE(RegKey::Create(platform::SystemRegistry(), platform::kLocalMachine,
                             Text(kKey2010) + "Applications\\Quorin2010_32\\Commands")
                  .valid());

  testing::ScriptedMessageBoxes ui({BoxAnswer::kYes});
  EXPECT_EQ(RunUninstaller(first + "\\Uninstall.exe", ui), UninstallOutcome::kCompleted);

  // 2010's entries were the first folder's again, 2021's the second's.
  EXPECT_FALSE(KeyExists(platform::kLocalMachine, Text(kKey2010) + "Applications\\Quorin2010"));
  EXPECT_TRUE(KeyExists(platform::kLocalMachine, Text(kKey2010) + "Applications\\AcadVba"));
  EXPECT_TRUE(KeyExists(platform::kLocalMachine, Text(kKey2010) + "Applications\\Quorin2010_32\\Commands"));
  EXPECT_EQ(ValueText(platform::kLocalMachine, Text(kKey2010) + "Applications\\Quorin2010_32", "LOADER"),
            "<none>");
  EXPECT_EQ(ValueText(platform::kLocalMachine, Text(kKey2010) + "Applications\\Quorin2010_32", "LOADCTRLS"),
            "<none>");
  EXPECT_FALSE(
      KeyExists(platform::kLocalMachine,
                "SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Applications\\Quorin2008"));
  EXPECT_EQ(ValueText(platform::kLocalMachine, Text(kKey2021) + "Applications\\Quorin2021", "LOADER"),
            Sz(second + "\\Quorin2021.ARX"));
  // Every list keeps the second folder, in the case the install left it.
  EXPECT_EQ(ValueText(platform::kCurrentUser, kProfile2010, "TRUSTEDPATHS"),
            Sz("D:\\TOOLS;" + second.Upper()));
  EXPECT_EQ(ValueText(platform::kCurrentUser, kProfile2010En, "TRUSTEDPATHS"), Sz(second.Upper()));
  // The list of installed programs names the folder installed last: the first.
  EXPECT_FALSE(KeyExists(platform::kLocalMachine, kEntryKey));
  EXPECT_TRUE(Exists(second + "\\Quorin2021.arx"));
  EXPECT_FALSE(Exists(first));

  // The other way round the entry stays.
  Install("\\First", {2010});
  testing::ScriptedMessageBoxes again({BoxAnswer::kYes});
  EXPECT_EQ(RunUninstaller(second + "\\UNINSTALL.EXE", again), UninstallOutcome::kCompleted);
  EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "InstallLocation"), Sz(first));
}

// The install folder of a test laid out by hand, with a file of its own.
class UninstallFiles : public Uninstall {
 protected:
  void SetUp() override {
    Uninstall::SetUp();
    if (IsSkipped()) return;
    installed_ = Drive() + "\\Quorin\\Q-Velmarix";
    ASSERT_TRUE(files_.MakeDirectory(Drive() + "\\Quorin"));
    ASSERT_TRUE(files_.MakeDirectory(installed_));
    ASSERT_TRUE(files_.MakeDirectory(installed_ + "\\lib"));
    ASSERT_TRUE(testing::WriteFile(installed_ + "\\Quorin2010.arx", "module"));
    ASSERT_TRUE(testing::WriteFile(installed_ + "\\lib\\block.dwg", "block"));
    ASSERT_TRUE(testing::WriteFile(installed_ + "\\readonly.txt", "read only"));
    ASSERT_TRUE(files_.SetAttributes(installed_ + "\\readonly.txt", platform::kAttrReadOnly));
    // What links lead to, outside the install folder.
    outside_ = Drive() + "\\outside";
    ASSERT_TRUE(files_.MakeDirectory(outside_));
    ASSERT_TRUE(testing::WriteFile(outside_ + "\\keep.txt", "keep"));
  }

  RemovalOutcome Remove(platform::FileSystem& files, testing::ScriptedMessageBoxes& boxes) {
    return RemoveAt(installed_, files, boxes);
  }

  Text installed_, outside_;
};

TEST_F(UninstallFiles, LinksAndHardLinksGoAsNamesTheirTargetsStay) {
  // Wine opens a link as what it leads to, and shows a link to a file as
  // that file: a name Windows opens as a link is one Wine cannot tell from
  // its target. The links are the host backend's, as on Windows.
  if (!testing::UnderWine()) {
    ASSERT_TRUE(testing::MakeLink(installed_ + "\\folder link", outside_));
    ASSERT_TRUE(testing::MakeLink(installed_ + "\\lib\\file link", outside_ + "\\keep.txt"));
  }
  ASSERT_TRUE(testing::MakeHardLink(installed_ + "\\hard.txt", outside_ + "\\keep.txt"));
  testing::ScriptedMessageBoxes boxes;
  EXPECT_EQ(Remove(platform::SystemFileSystem(), boxes), RemovalOutcome::kDone);
  EXPECT_TRUE(boxes.shown().empty()) << Shown(boxes);
  EXPECT_FALSE(Exists(installed_));
  EXPECT_EQ(testing::ReadFile(outside_ + "\\keep.txt"), "keep");
}

TEST_F(UninstallFiles, AJunctionSwappedInForALevelDuringTheRemovalIsNotFollowed) {
  // Once the install folder is listed, its "lib" gives way to a link to a
  // folder outside, as someone quick might arrange.
  class Swapping final : public platform::ForwardingFileSystem {
   public:
    Swapping(const Text& installed, const Text& lib_moved, const Text& outside)
        : ForwardingFileSystem(platform::SystemFileSystem()),
          installed_(installed),
          lib_moved_(lib_moved),
          outside_(outside) {}
    bool ListChildren(platform::NodeHandle folder, std::vector<platform::DirEntry>* entries) override {
      const bool listed = real().ListChildren(folder, entries);
      if (!swapped_ && listed) {
        for (const platform::DirEntry& entry : *entries) swapped_ = swapped_ || entry.name == "lib";
        if (swapped_) {
          EXPECT_TRUE(testing::RenameForTest(installed_ + "\\lib", lib_moved_));
          EXPECT_TRUE(testing::MakeLink(installed_ + "\\lib", outside_));
        }
      }
      return listed;
    }
    bool swapped_ = false;

   private:
    Text installed_, lib_moved_, outside_;
  } swapping(installed_, Drive() + "\\Quorin\\lib moved", outside_);
  // Wine opens the link as the folder it leads to and refuses to delete
  // that, not empty: the link stays there, after its box.
  const bool link_stays = testing::UnderWine();
  testing::ScriptedMessageBoxes boxes(link_stays ? std::initializer_list<BoxAnswer>{BoxAnswer::kIgnore}
                                                 : std::initializer_list<BoxAnswer>{});
  EXPECT_EQ(Remove(swapping, boxes), link_stays ? RemovalOutcome::kLeft : RemovalOutcome::kDone);
  EXPECT_TRUE(swapping.swapped_);
  EXPECT_EQ(boxes.shown().size(), link_stays ? 1u : 0u) << Shown(boxes);
  EXPECT_EQ(testing::ReadFile(outside_ + "\\keep.txt"), "keep");
  EXPECT_EQ(Exists(installed_), link_stays);
  // What was moved out of the folder is no longer the uninstaller's.
  EXPECT_TRUE(Exists(Drive() + "\\Quorin\\lib moved\\block.dwg"));
}

TEST_F(UninstallFiles, AHeldFileAsksAndIgnoreLeavesItWhileTheRestGoes) {
  struct Case {
    const char* name;
    std::initializer_list<BoxAnswer> answers;
    RemovalOutcome outcome;
  };
  const Case cases[] = {
      {"ignore", {BoxAnswer::kIgnore}, RemovalOutcome::kLeft},
      {"retry, then ignore", {BoxAnswer::kRetry, BoxAnswer::kIgnore}, RemovalOutcome::kLeft},
      {"abort", {BoxAnswer::kAbort}, RemovalOutcome::kAborted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(files_.MakeDirectory(installed_ + "\\lib") || Exists(installed_ + "\\lib"));
    ASSERT_TRUE(testing::WriteFile(installed_ + "\\lib\\held.dwg", "held"));
    ASSERT_TRUE(testing::WriteFile(installed_ + "\\zz last.txt", "last"));
    testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(installed_ + "\\lib\\held.dwg");
    ASSERT_TRUE(holder.valid());
    testing::ScriptedMessageBoxes boxes(c.answers);
    EXPECT_EQ(Remove(platform::SystemFileSystem(), boxes), c.outcome);
    // One box per answer, each naming the held file; none for the folders
    // that stay because they hold it.
    ASSERT_EQ(boxes.shown().size(), c.answers.size());
    for (const ShownBox& box : boxes.shown()) {
      EXPECT_EQ(box.kind, ShownBox::kAbortRetryIgnore);
      EXPECT_EQ(box.title, testing::kUninstallTitle);
      EXPECT_EQ(box.text.bytes(),
                testing::WithPath(testing::kDeleteFailedFormat, installed_ + "\\lib\\held.dwg"));
    }
    EXPECT_FALSE(Exists(installed_ + "\\Quorin2010.arx"));
    // Abort stops where it is: what comes after the held file stays (the
    // host lists a folder in name order, as NTFS does; Wine does not).
    if (testing::OnHostBackend()) {
      EXPECT_EQ(Exists(installed_ + "\\zz last.txt"), c.outcome == RemovalOutcome::kAborted);
    }
    holder.Stop();
    EXPECT_EQ(testing::ReadFile(installed_ + "\\lib\\held.dwg"), "held");
  }
}

TEST_F(Uninstall, StartedOutsideAnInstallFolderItSaysSoAndChangesNothing) {
  Install("\\Quorin", {2010});
  const Text installed = Drive() + "\\Quorin\\Q-Velmarix";
  struct Case {
    Text program;
    Text named;
  };
  const Case cases[] = {
      {root_ + "\\package\\Data\\UNINSTALL.EXE", root_ + "\\package\\Data"},
      {installed + "x\\Uninstall.exe", installed + "x"},
      {"Uninstall.exe", ""},
  };
  for (const Case& c : cases) {
    testing::ScriptedMessageBoxes ui;
    EXPECT_EQ(RunUninstaller(c.program, ui), UninstallOutcome::kNotInstallFolder) << c.program.bytes();
    EXPECT_EQ(ui.Texts(),
              (std::vector<std::string>{testing::WithPath(testing::kNotInstallFolderFormat, c.named)}));
  }
  // Any letter case of the install folder's name is one.
  EXPECT_EQ(InstallFolderOfProgram("D:\\a\\q-VELMARIX\\u.exe"), "D:\\a\\q-VELMARIX");

  // No, and Cancel while AutoCAD runs, change nothing either.
  testing::ScriptedMessageBoxes no({BoxAnswer::kNo});
  EXPECT_EQ(RunUninstaller(installed + "\\Uninstall.exe", no), UninstallOutcome::kDeclined);
  testing::ScriptedMessageBoxes cancel({BoxAnswer::kYes, BoxAnswer::kNo});
  EXPECT_EQ(RunUninstaller(installed + "\\Uninstall.exe", cancel, {"explorer.exe", "ACAD.EXE"}),
            UninstallOutcome::kAcadRunning);
  EXPECT_EQ(cancel.Texts().back(), testing::kCloseAcadUninstallText);
  EXPECT_EQ(ValueText(platform::kLocalMachine, Text(kKey2010) + "Applications\\Quorin2010", "LOADER"),
            Sz(installed + "\\Quorin2010.ARX"));
  EXPECT_EQ(ValueText(platform::kCurrentUser, kProfile2010En, "TRUSTEDPATHS"), Sz(installed));
  EXPECT_TRUE(KeyExists(platform::kLocalMachine, kEntryKey));
  EXPECT_TRUE(Exists(installed + "\\UNINSTALL.EXE"));
}

TEST_F(Uninstall, WithoutUninstallExeInThePayloadNoEntryIsWritten) {
  ASSERT_TRUE(files_.RemoveFile(root_ + "\\package\\Data\\UNINSTALL.EXE"));
  Install("\\Quorin", {2010});
  EXPECT_FALSE(KeyExists(platform::kLocalMachine, kEntryKey));
  EXPECT_TRUE(KeyExists(platform::kLocalMachine,
                        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OtherCad"));
}

// Makes `path` and every missing level above it.
bool MakeFolders(testing::TestFiles& files, const Text& path) {
  const size_t last = path.ReverseFindChar('\\');
  if (files.GetAttributes(path) != platform::kInvalidAttributes) return true;
  return last != Text::npos && MakeFolders(files, path.Left(last)) && files.MakeDirectory(path);
}

// What a standard user's Uninstall.exe finds: another folder named
// Q-Velmarix, or the install itself in a state the setup program would not
// trust. Each is refused before anything is asked, with nothing changed.
TEST_F(Uninstall, OnlyATrustedInstallFolderThatTheRegistryRecordsIsTakenAway) {
  Install("\\Quorin", {2010, 2021});
  const Text installed = Drive() + "\\Quorin\\Q-Velmarix";
  struct Case {
    const char* name;
    const char* folder;  // below the drive's root; made unless it is the install folder
    bool users;          // made by a standard user (the host backend only: Wine keeps no owners)
  };
  const Case cases[] = {
      {"an administrator's copy that no registration names", "\\Backup\\Q-Velmarix", false},
      {"a user's own in the drive's root", "\\Q-Velmarix", true},
      {"a user's own in an administrator's vendor folder", "\\ProgramData\\Vendor\\Q-Velmarix", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Text folder = Drive() + c.folder;
    const Text above = folder.Left(folder.ReverseFindChar('\\'));
    ASSERT_TRUE(MakeFolders(files_, folder));
    // Where no other account can be staged, the row is the first one again.
    if (c.users && !testing::GiveToAnotherUser(folder)) continue;
    ASSERT_TRUE(testing::WriteFile(folder + "\\Uninstall.exe", "MZ a copy"));

    testing::ScriptedMessageBoxes ui({BoxAnswer::kYes, BoxAnswer::kYes});
    EXPECT_EQ(RunUninstaller(folder + "\\Uninstall.exe", ui), UninstallOutcome::kNotInstallFolder);
    EXPECT_EQ(ui.Texts(),
              (std::vector<std::string>{testing::WithPath(testing::kNotInstallFolderFormat, folder)}));
    EXPECT_EQ(testing::ReadFile(folder + "\\Uninstall.exe"), "MZ a copy");
    EXPECT_TRUE(Exists(above));
    EXPECT_TRUE(AsideFolders().empty());
    EXPECT_EQ(ValueText(platform::kLocalMachine, Text(kKey2021) + "Applications\\Quorin2021", "LOADER"),
              Sz(installed + "\\Quorin2021.ARX"));
    EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "InstallLocation"), Sz(installed));
    EXPECT_EQ(ValueText(platform::kCurrentUser, kProfile2010En, "TRUSTEDPATHS"), Sz(installed));
  }
  EXPECT_TRUE(Exists(installed + "\\UNINSTALL.EXE"));
}

TEST_F(Uninstall, EveryEntryOfTheFolderGoesWhereverItIsAndOnlyThose) {
  Install("\\Quorin", {2010});
  const Text installed = Drive() + "\\Quorin\\Q-Velmarix";
  platform::Registry& registry = platform::SystemRegistry();
  // Installation keys that discovery does not take (no AcadLocation or
  // ProductName), in both views, and entries naming other folders.
  struct Entry {
    const char* key;
    Text loader;
    bool goes;
  };
  const Entry entries[] = {
      {"SOFTWARE\\Autodesk\\AutoCAD\\R25.0\\ACAD-5101:804\\Applications\\Quorin2022",
       installed + "\\Quorin2022.ARX", true},
      {"SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\R17.0\\ACAD-5001:409\\Applications\\Quorin2007",
       installed.Lower() + "\\Quorin2007.ARX", true},
      {"SOFTWARE\\Autodesk\\AutoCAD\\R25.0\\ACAD-5101:804\\Applications\\Quorin2023",
       installed + "2\\Quorin2023.ARX", false},
      {"SOFTWARE\\Autodesk\\AutoCAD\\R25.0\\ACAD-5101:804\\Applications\\Quorin2024",
       installed + "\\sub\\Quorin2024.ARX", false},
      {"SOFTWARE\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:409\\Applications\\Quorin2010_32",
       Drive() + "\\Quorin\\Quorin2010_32.ARX", false},
      {"SOFTWARE\\Autodesk\\AutoCAD\\R25.0\\ACAD-5101:804\\Applications\\OtherAddIn",
       installed + "\\other.arx", false},
  };
  for (const Entry& e : entries) {
    const RegKey key = RegKey::Create(registry, platform::kLocalMachine, e.key);
    ASSERT_EQ(key.WriteText("LOADER", e.loader), platform::kOk);
  }
  testing::ScriptedMessageBoxes ui({BoxAnswer::kYes});
  EXPECT_EQ(RunUninstaller(installed + "\\Uninstall.exe", ui), UninstallOutcome::kCompleted);
  for (const Entry& e : entries) {
    EXPECT_EQ(KeyExists(platform::kLocalMachine, e.key), !e.goes) << e.key;
  }
  EXPECT_FALSE(KeyExists(platform::kLocalMachine, Text(kKey2010) + "Applications\\Quorin2010"));
}

TEST_F(Uninstall, RetryWhileAutocadRunsAsksAgain) {
  Install("\\Quorin", {2010});
  const Text installed = Drive() + "\\Quorin\\Q-Velmarix";
  testing::ScriptedMessageBoxes ui({BoxAnswer::kYes, BoxAnswer::kRetry, BoxAnswer::kRetry, BoxAnswer::kNo});
  EXPECT_EQ(RunUninstaller(installed + "\\Uninstall.exe", ui, {"acad.exe"}), UninstallOutcome::kAcadRunning);
  EXPECT_EQ(ui.Texts(),
            (std::vector<std::string>{testing::WithPath(testing::kUninstallQuestionFormat, installed),
                                      testing::kCloseAcadUninstallText, testing::kCloseAcadUninstallText,
                                      testing::kCloseAcadUninstallText}));
  EXPECT_TRUE(KeyExists(platform::kLocalMachine, Text(kKey2010) + "Applications\\Quorin2010"));
  EXPECT_TRUE(Exists(installed + "\\Quorin2010.arx"));
}

// A file held open stops the files; Abort and Ignore leave the entry in the
// list of installed programs and the program where they were, and running
// it again finishes.
TEST_F(Uninstall, AStopBeforeTheEndLeavesWhatRunningItAgainFinishes) {
  struct Case {
    const char* name;
    BoxAnswer answer;
    UninstallOutcome outcome;
  };
  const Case cases[] = {
      {"abort", BoxAnswer::kAbort, UninstallOutcome::kAborted},
      {"ignore", BoxAnswer::kIgnore, UninstallOutcome::kLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install("\\Quorin", {2010, 2021});
    const Text installed = Drive() + "\\Quorin\\Q-Velmarix";
    const Text program = installed + "\\UNINSTALL.EXE";
    const Text held = installed + "\\Quorin2010.arx";
    const size_t asides = AsideFolders().size();
    {
      testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(held);
      ASSERT_TRUE(holder.valid());
      testing::ScriptedMessageBoxes ui({BoxAnswer::kYes, c.answer});
      EXPECT_EQ(RunUninstaller(program, ui), c.outcome);
      std::vector<std::string> boxes{testing::WithPath(testing::kUninstallQuestionFormat, installed),
                                     testing::WithPath(testing::kDeleteFailedFormat, held)};
      if (c.answer == BoxAnswer::kIgnore)
        boxes.push_back(testing::WithPath(testing::kUninstallLeftFormat, installed));
      EXPECT_EQ(ui.Texts(), boxes);
      EXPECT_EQ(ValueText(platform::kLocalMachine, kEntryKey, "InstallLocation"), Sz(installed));
      EXPECT_TRUE(Exists(program));
      EXPECT_EQ(AsideFolders().size(), asides);
      EXPECT_FALSE(KeyExists(platform::kLocalMachine, Text(kKey2021) + "Applications\\Quorin2021"));
    }
    // Run again from what the list of installed programs runs.
    testing::ScriptedMessageBoxes again({BoxAnswer::kYes});
    EXPECT_EQ(RunUninstaller(program, again), UninstallOutcome::kCompleted);
    EXPECT_EQ(again.Texts().back(), testing::kUninstallDoneText);
    EXPECT_FALSE(KeyExists(platform::kLocalMachine, kEntryKey));
    EXPECT_FALSE(Exists(installed));
  }
}

#ifndef _WIN32
// C:\'s own list on Windows: users may read it and make folders in it
// (and change what they make), not change what others made.
platform::FileSecurity SystemDriveRootSecurity() {
  using namespace platform;
  // Program Files' own entries, owned by SYSTEM, and the two of C:\ alone.
  FileSecurity security = ProgramFilesSecurity();
  security.owner = kSidSystem;
  security.entries.push_back(AccessEntry{true, 0, kAccessAppendData, kSidAuthenticatedUsers});
  security.entries.push_back(AccessEntry{true, kInheritToFiles | kInheritToFolders | kInheritOnly,
                                         kAccessModify, kSidAuthenticatedUsers});
  return security;
}

TEST_F(Uninstall, AnInstallThatOthersCouldChangeIsNotTakenAway) {
  struct Case {
    const char* name;
    const char* loose;  // below the drive's root: made loose after the install
  };
  const Case cases[] = {
      {"the install folder", "\\Quorin\\Q-Velmarix"},
      {"the chosen folder", "\\Quorin"},
      {"a folder above the chosen one", "\\Shared"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(files_.MakeDirectory(Drive() + "\\Shared") || Exists(Drive() + "\\Shared"));
    Install("\\Shared\\Quorin", {2021});
    const Text installed = Drive() + "\\Shared\\Quorin\\Q-Velmarix";
    const Text loose =
        Drive() + (std::string(c.loose) == "\\Shared" ? "\\Shared" : Text("\\Shared") + c.loose);
    platform::FileSecurity before;
    ASSERT_TRUE(files_.GetSecurity(loose, &before));
    ASSERT_TRUE(testing::LetEveryoneChange(loose));
    const Machine machine = WholeMachine();
    const size_t asides = AsideFolders().size();
    testing::ScriptedMessageBoxes ui({BoxAnswer::kYes});
    EXPECT_EQ(RunUninstaller(installed + "\\UNINSTALL.EXE", ui), UninstallOutcome::kNotInstallFolder);
    EXPECT_TRUE(WholeMachine() == machine) << Differences(machine, WholeMachine());
    EXPECT_TRUE(Exists(installed + "\\Quorin2021.arx"));
    EXPECT_EQ(AsideFolders().size(), asides);
    ASSERT_EQ(files_.SetSecurity(loose, before), platform::SecurityResult::kDone);
    testing::ScriptedMessageBoxes again({BoxAnswer::kYes});
    EXPECT_EQ(RunUninstaller(installed + "\\UNINSTALL.EXE", again), UninstallOutcome::kCompleted);
  }
}

TEST_F(Uninstall, ALevelThatIsALinkIsNoInstallFolder) {
  Install("\\Real", {2021});
  ASSERT_TRUE(testing::MakeLink(Drive() + "\\Quorin", Drive() + "\\Real"));
  const Text through_link = Drive() + "\\Quorin\\Q-Velmarix";
  testing::ScriptedMessageBoxes ui({BoxAnswer::kYes});
  EXPECT_EQ(RunUninstaller(through_link + "\\UNINSTALL.EXE", ui), UninstallOutcome::kNotInstallFolder);
  EXPECT_EQ(ui.Texts(),
            (std::vector<std::string>{testing::WithPath(testing::kNotInstallFolderFormat, through_link)}));
  EXPECT_TRUE(Exists(Drive() + "\\Real\\Q-Velmarix\\Quorin2021.arx"));
  EXPECT_TRUE(KeyExists(platform::kLocalMachine, kEntryKey));
}

TEST_F(Uninstall, AnotherSpellingOfTheFolderTakesAwayWhatEverySpellingRecorded) {
  Install("\\Quorin", {2008, 2010, 2021});
  // A second drive whose root is the chosen folder, as `subst S: C:\Quorin`.
  platform::HostFileSystem& host = platform::HostSystemFileSystem();
  host.MapDrive('S', host.ToHostPath(Drive() + "\\Quorin"));
  struct Unmap {
    ~Unmap() { platform::HostSystemFileSystem().UnmapDrive('S'); }
  } unmap;
  const Text program = "S:\\Q-Velmarix\\UNINSTALL.EXE";
  host.MarkRunning(program);
  const size_t scheduled = host.ScheduledAtRestart().size();
  testing::ScriptedMessageBoxes ui({BoxAnswer::kYes});
  EXPECT_EQ(RunUninstaller(program, ui), UninstallOutcome::kCompleted);
  const Machine after = WholeMachine();
  for (const auto& [key, snapshot] : after) {
    for (const auto& [name, value] : snapshot.values)
      EXPECT_EQ(Text(value.Bytes()).Upper().Find("Q-VELMARIX"), Text::npos) << key << "|" << name;
  }
  EXPECT_FALSE(after.count("HKLM\\" + Text(kEntryKey).Upper().bytes()));
  EXPECT_FALSE(Exists(Drive() + "\\Quorin\\Q-Velmarix"));
  // Aside in the root of the drive it was started from, given for the
  // restart by the path that outlives the session's drive letter.
  const std::vector<Text> asides = FoldersStartingWith(files_, "S:", "Quorin.uninstall-");
  ASSERT_EQ(asides.size(), 1u);
  ASSERT_EQ(host.ScheduledAtRestart().size(), scheduled + 2);
  EXPECT_EQ(host.ScheduledAtRestart().back(),
            platform::HostFileSystem::ToWindowsPath(host.ToHostPath(asides.front())));
}

// Where the chosen folder and the install folder go, and where they stay
// so that nobody else can make their path again.
TEST_F(Uninstall, AFolderGoesOnlyWhereNobodyElseCanMakeItAgain) {
  struct Case {
    const char* name;
    const char* chosen;    // below the drive's root
    bool made_beforehand;  // an administrator's own folder, not the setup program's
    bool users_may_add;    // the drive's root lets users make folders, as C:\ does
    bool install_stays;    // the empty, protected install folder stays
    bool chosen_stays;
  };
  const Case cases[] = {
      {"made by the setup program in a root only administrators add to", "\\Quorin", false, false, false,
       false},
      {"made by the setup program in a root where users add folders", "\\Quorin", false, true, false, true},
      {"an administrator's folder", "\\Tools", true, false, false, true},
      {"the drive's root where users add folders", "", false, true, true, true},
      {"the drive's root only administrators add to", "", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(files_.SetSecurity(Drive() + "\\", c.users_may_add ? SystemDriveRootSecurity()
                                                                 : platform::ProgramFilesSecurity()),
              platform::SecurityResult::kDone);
    const Text chosen = Drive() + c.chosen;
    if (c.made_beforehand) ASSERT_TRUE(files_.MakeDirectory(chosen));
    Install(*c.chosen ? Text(c.chosen) : Text("\\"), {2021});
    const Text installed = chosen + "\\Q-Velmarix";
    testing::ScriptedMessageBoxes ui({BoxAnswer::kYes});
    EXPECT_EQ(RunUninstaller(installed + "\\UNINSTALL.EXE", ui), UninstallOutcome::kCompleted);
    EXPECT_EQ(Exists(installed), c.install_stays);
    EXPECT_EQ(Exists(chosen), c.chosen_stays);
    platform::FileSecurity security;
    if (c.install_stays) {
      EXPECT_FALSE(Exists(installed + "\\Quorin2021.arx"));
      ASSERT_TRUE(files_.GetSecurity(installed, &security));
      EXPECT_EQ(security, platform::ProgramFilesSecurity()) << platform::Describe(security);
    }
    EXPECT_FALSE(KeyExists(platform::kLocalMachine, kEntryKey));
  }
}

// Where a path given for the restart could lead to what another user put
// there, or nowhere, nothing is scheduled: the folder aside stays.
TEST_F(Uninstall, NothingIsScheduledAtRestartOffAFixedDiskThatKeepsPermissions) {
  struct Case {
    const char* name;
    bool keeps_permissions;
    bool fixed;
  };
  const Case cases[] = {
      {"a drive without permissions", false, true},
      {"a removable or network drive", true, false},
  };
  platform::HostFileSystem& host = platform::HostSystemFileSystem();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.keeps_permissions) drive_->KeepNoPermissions();
    struct Fixed {
      char letter;
      ~Fixed() { platform::HostSystemFileSystem().SetDriveFixed(letter, true); }
    } fixed{Drive().bytes()[0]};
    host.SetDriveFixed(fixed.letter, c.fixed);
    Install("\\Quorin", {2021}, {BoxAnswer::kYes});
    const Text installed = Drive() + "\\Quorin\\Q-Velmarix";
    // Only a registration of the setup program's names the folder where
    // the volume has no entry in the list of installed programs.
    EXPECT_EQ(KeyExists(platform::kLocalMachine, kEntryKey), c.keeps_permissions);
    host.MarkRunning(installed + "\\UNINSTALL.EXE");
    const size_t scheduled = host.ScheduledAtRestart().size();
    const size_t asides = AsideFolders().size();
    testing::ScriptedMessageBoxes ui({BoxAnswer::kYes});
    EXPECT_EQ(RunUninstaller(installed + "\\UNINSTALL.EXE", ui), UninstallOutcome::kCompleted);
    EXPECT_EQ(host.ScheduledAtRestart().size(), scheduled);
    EXPECT_EQ(AsideFolders().size(), asides + 1);
    EXPECT_FALSE(Exists(installed));
    EXPECT_FALSE(KeyExists(platform::kLocalMachine, Text(kKey2021) + "Applications\\Quorin2021"));
    EXPECT_FALSE(KeyExists(platform::kLocalMachine, kEntryKey));
    if (!c.keeps_permissions) {
      // The next case is on a drive that keeps them again.
      drive_ = nullptr;
      drive_ = std::make_unique<testing::ScratchDrive>(root_);
    }
  }
}

// A number the generator gives that names a folder taken already is never
// used: another is drawn.
TEST_F(Uninstall, TheFolderAsideIsNeverOneMadeBeforehand) {
  Install("\\Quorin", {2021});
  const Text installed = Drive() + "\\Quorin\\Q-Velmarix";
  // Every name the uninstaller once used, and the first number it draws.
  std::vector<Text> taken = {Drive() + "\\Quorin.uninstall", Drive() + "\\Quorin.uninstall-00000001"};
  for (int n = 2; n <= 99; ++n) taken.push_back(Text::Format("%s\\Quorin.uninstall%d", Drive().c_str(), n));
  for (const Text& folder : taken) {
    ASSERT_TRUE(files_.MakeDirectory(folder));
    ASSERT_TRUE(testing::WriteFile(folder + "\\mine.txt", "mine"));
    testing::GiveToAnotherUser(folder);
  }
  class Drawn final : public platform::ForwardingFileSystem {
   public:
    Drawn() : ForwardingFileSystem(platform::SystemFileSystem()) {}
    std::uint32_t UnguessableNumber() override { return ++drawn; }
    std::uint32_t drawn = 0;
  } drawn;
  platform::HostSystemFileSystem().MarkRunning(installed + "\\UNINSTALL.EXE");
  testing::ScriptedMessageBoxes ui({BoxAnswer::kYes});
  EXPECT_EQ(RunUninstaller(installed + "\\UNINSTALL.EXE", ui, {}, &drawn), UninstallOutcome::kCompleted);
  EXPECT_EQ(drawn.drawn, 2u);
  EXPECT_TRUE(Exists(Drive() + "\\Quorin.uninstall-00000002\\UNINSTALL.EXE"));
  for (const Text& folder : taken) {
    EXPECT_EQ(testing::ReadFile(folder + "\\mine.txt"), "mine") << folder.bytes();
    EXPECT_FALSE(Exists(folder + "\\UNINSTALL.EXE")) << folder.bytes();
  }
}

// When the running program cannot be moved out, nothing is given to the
// restart and the program stays where the entry's command finds it.
TEST_F(Uninstall, AProgramThatCannotBeMovedAsideStaysWithItsBox) {
  Install("\\Quorin", {2021});
  const Text installed = Drive() + "\\Quorin\\Q-Velmarix";
  const Text program = installed + "\\UNINSTALL.EXE";
  class Unmovable final : public platform::ForwardingFileSystem {
   public:
    Unmovable() : ForwardingFileSystem(platform::SystemFileSystem()) {}
    platform::NodeResult MoveChild(platform::NodeHandle, const Text&, platform::NodeHandle,
                                   const Text&) override {
      return platform::NodeResult::kFailed;
    }
  } unmovable;
  platform::HostFileSystem& host = platform::HostSystemFileSystem();
  host.MarkRunning(program);
  const size_t scheduled = host.ScheduledAtRestart().size();
  testing::ScriptedMessageBoxes ui({BoxAnswer::kYes, BoxAnswer::kRetry, BoxAnswer::kIgnore});
  EXPECT_EQ(RunUninstaller(program, ui, {}, &unmovable), UninstallOutcome::kLeft);
  EXPECT_EQ(ui.Texts(),
            (std::vector<std::string>{testing::WithPath(testing::kUninstallQuestionFormat, installed),
                                      testing::WithPath(testing::kDeleteFailedFormat, program),
                                      testing::WithPath(testing::kDeleteFailedFormat, program),
                                      testing::WithPath(testing::kUninstallLeftFormat, installed)}));
  EXPECT_EQ(host.ScheduledAtRestart().size(), scheduled);
  EXPECT_TRUE(AsideFolders().empty());
  EXPECT_TRUE(Exists(program));
  EXPECT_FALSE(Exists(installed + "\\Quorin2021.arx"));
  EXPECT_TRUE(KeyExists(platform::kLocalMachine, kEntryKey));

  testing::ScriptedMessageBoxes again({BoxAnswer::kYes});
  EXPECT_EQ(RunUninstaller(program, again), UninstallOutcome::kCompleted);
  EXPECT_EQ(host.ScheduledAtRestart().size(), scheduled + 2);
  EXPECT_FALSE(KeyExists(platform::kLocalMachine, kEntryKey));
}
#endif  // !_WIN32

}  // namespace
}  // namespace quorin
