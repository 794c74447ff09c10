// One whole installation on either backend, driven as the setup dialog
// drives it: what it asks of the dialog, in what order it copies and
// registers, and what a warning, an empty folder text or an Abort leave.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/install_run.h"
#include "platform/forwarding_registry.h"
#include "tests/support/expected_texts.h"
#include "tests/support/listed_processes.h"
#include "tests/support/program_folder.h"
#include "tests/support/scratch_drive.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_machine.h"
#include "text/path.h"

namespace quorin {
namespace {

using platform::Access;
using platform::RegKey;

using testing::kDoneTitle;
using testing::kLibrary;
using testing::kSetupTitle;
using testing::RecordingUi;

const char kKey2010[] = "SOFTWARE\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:804\\";
const Text kProfile2010 = Text("SOFTWARE\\Autodesk\\AutoCAD\\R18.0\\ACAD-8001:804\\Profiles\\") +
                          testing::kUnnamedProfile + "\\Variables";

// Everything the run does that can be seen, in order: the dialog's boxes
// and bar (RecordingUi's lines), folders made, files copied and registry
// values written.
using Log = RecordingUi::Log;

// The real files below `root`, with every folder made and file installed
// logged by its path relative to `root` (a folder made in an open folder
// by its name).
class RecordingFiles final : public platform::ForwardingFileSystem {
 public:
  RecordingFiles(platform::FileSystem& real, Log& log, const Text& root)
      : ForwardingFileSystem(real), log_(log), root_(root) {}
  platform::NodeResult MakeChildFolder(platform::NodeHandle folder, const Text& name,
                                       const platform::FileSecurity* security,
                                       platform::NodeHandle* child) override {
    log_.push_back("mkdir " + name.bytes());
    return Held(real().MakeChildFolder(folder, name, security, child), folder, name, child);
  }
  platform::NodeResult OpenRoot(const Text& root, platform::NodeHandle* node) override {
    const platform::NodeResult result = real().OpenRoot(root, node);
    if (result == platform::NodeResult::kDone) {
      paths_[*node] = WithoutTrailingBackslash(root);
      ++opens_[paths_[*node].bytes()];
    }
    return result;
  }
  platform::NodeResult OpenFolder(const Text& path, platform::NodeHandle* node) override {
    const platform::NodeResult result = real().OpenFolder(path, node);
    if (result == platform::NodeResult::kDone) paths_[*node] = path;
    return result;
  }
  platform::NodeResult OpenChild(platform::NodeHandle folder, const Text& name, platform::NodeHandle* child,
                                 platform::NodeInfo* info) override {
    return Held(real().OpenChild(folder, name, child, info), folder, name, child);
  }
  platform::NodeResult OpenFile(platform::NodeHandle folder, const Text& name, platform::FileAccess access,
                                platform::NodeHandle* file, platform::NodeInfo* info) override {
    return Held(real().OpenFile(folder, name, access, file, info), folder, name, file);
  }
  // A copy is logged by the path it takes the place of, once it has.
  platform::NodeResult ReplaceChild(platform::NodeHandle folder, const Text& name,
                                    const Text& target_name) override {
    const platform::NodeResult result = real().ReplaceChild(folder, name, target_name);
    if (result == platform::NodeResult::kDone)
      log_.push_back("copy " + Relative(paths_[folder] + "\\" + target_name));
    return result;
  }
  // How often each path was opened (or made and opened) from its
  // folder's handle, or as a root.
  const std::map<std::string, int>& opens() const { return opens_; }

  void CloseNode(platform::NodeHandle node) override {
    paths_.erase(node);
    real().CloseNode(node);
  }

 private:
  platform::NodeResult Held(platform::NodeResult result, platform::NodeHandle folder, const Text& name,
                            const platform::NodeHandle* opened) {
    if (result == platform::NodeResult::kDone) {
      paths_[*opened] = paths_[folder] + "\\" + name;
      ++opens_[paths_[*opened].bytes()];
    }
    return result;
  }
  std::string Relative(const Text& path) const {
    return path.bytes().rfind(root_.bytes() + "\\", 0) == 0 ? path.bytes().substr(root_.size() + 1)
                                                            : path.bytes();
  }
  Log& log_;
  Text root_;
  std::map<platform::NodeHandle, Text> paths_;
  std::map<std::string, int> opens_;
};

// The real registry, with every change logged.
class RecordingRegistry final : public platform::ForwardingRegistry {
 public:
  RecordingRegistry(platform::Registry& real, Log& log) : ForwardingRegistry(real), log_(log) {}
  long CreateKey(platform::KeyHandle parent, const char* path, platform::KeyHandle* out) override {
    log_.push_back(std::string("create ") + path);
    return real().CreateKey(parent, path, out);
  }
  long SetValue(platform::KeyHandle key, const char* name, std::uint32_t type, const unsigned char* data,
                std::uint32_t size) override {
    log_.push_back(std::string("set ") + name);
    return real().SetValue(key, name, type, data, size);
  }
  long DeleteKey(platform::KeyHandle parent, const char* subkey) override {
    log_.push_back(std::string("delete ") + subkey);
    return real().DeleteKey(parent, subkey);
  }

 private:
  Log& log_;
};

// The log, one event a line, for failure messages.
std::string Lines(const Log& log) {
  std::string out;
  for (const std::string& event : log) out += "  " + event + "\n";
  return out;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Position of the first/last entry of `log` that starts with `prefix`; -1
// when there is none.
long First(const Log& log, const std::string& prefix) {
  for (size_t i = 0; i < log.size(); ++i) {
    if (StartsWith(log[i], prefix)) return static_cast<long>(i);
  }
  return -1;
}
long Last(const Log& log, const std::string& prefix) {
  for (size_t i = log.size(); i-- > 0;) {
    if (StartsWith(log[i], prefix)) return static_cast<long>(i);
  }
  return -1;
}

class InstallRun : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LoadRegistryFixture("e2e/two_releases");
    std::vector<testing::PayloadFile> payload = {{Text(kLibrary) + "\\block.dwg", "block"}};
    for (const char* name : {"Quorin2010.arx", "readme.txt", "Quorin_EN.shx", "Quorin_HZ.shx"}) {
      payload.push_back({name, name});
    }
    ASSERT_TRUE(testing::LayOutProgramFolder(program_files_, "package", payload, &root_));

    acad_ = root_ + "\\AutoCAD 2010";
    ASSERT_TRUE(program_files_.MakeDirectory(acad_));
    ASSERT_TRUE(program_files_.MakeDirectory(acad_ + "\\Fonts"));
    table_.AddInstallation(2010, kKey2010, acad_);
    selection_[ReleaseIndex(2010)] = 1;
  }

  InstallOutcome Run(const Text& folder_text, RecordingUi& ui, bool* pending,
                     const std::vector<Text>& processes = {}) {
    RecordingFiles files(program_files_, log_, root_);
    RecordingRegistry registry(platform::SystemRegistry(), log_);
    testing::ListedProcesses process_list(processes);
    const platform::Platform system{registry, files, process_list};
    const InstallOutcome outcome =
        RunInstallation(InstallChoices{folder_text, selection_, "2026.07.15"}, pending, table_, system, ui);
    opens_ = files.opens();
    return outcome;
  }

  Text Loader2010() {
    const RegKey key = RegKey::Open(platform::SystemRegistry(), platform::kLocalMachine,
                                    Text(kKey2010) + "Applications\\Quorin2010", Access::kRead);
    Text loader;
    if (!key.ReadText("LOADER", 1024, &loader)) return "<none>";
    return loader;
  }
  Text TrustedPaths2010() {
    const RegKey key =
        RegKey::Open(platform::SystemRegistry(), platform::kCurrentUser, kProfile2010, Access::kRead);
    Text paths;
    if (!key.ReadText("TRUSTEDPATHS", 1024, &paths)) return "<none>";
    return paths;
  }

  Text root_, acad_;
  std::map<std::string, int> opens_;  // of the last Run, by path
  testing::ProgramFiles program_files_;
  AcadReleaseTable table_;
  ReleaseSelection selection_{};
  Log log_;
};

TEST_F(InstallRun, CopiesThenRegistersThenServesAutoCadAndConfirms) {
  RecordingUi ui(log_);
  bool pending = true;
  ASSERT_EQ(Run(root_ + "\\Quorin", ui, &pending), InstallOutcome::kCompleted) << Lines(log_);

  // The folders, then the bar set up, before anything is copied.
  const Log start(log_.begin(), log_.begin() + 6);
  EXPECT_EQ(start, (Log{"mkdir Quorin", "mkdir Q-Velmarix", "bar", "range 0 50", "step 1", "pos 0"}));
  // Both copy passes, then the registration, then the support files.
  const long last_payload_copy = Last(log_, "copy Quorin\\Q-Velmarix\\");
  const long first_registry = First(log_, "delete ");
  const long last_registry = Last(log_, "set ");
  const long first_support = First(log_, "copy AutoCAD 2010\\");
  ASSERT_GE(last_payload_copy, 0);
  // Each present, with an entry before and after it to look at.
  ASSERT_GE(first_registry, 0) << Lines(log_);
  ASSERT_GE(last_registry, 0) << Lines(log_);
  ASSERT_GE(first_support, 1) << Lines(log_);
  ASSERT_LT(static_cast<size_t>(last_registry) + 1, log_.size()) << Lines(log_);
  EXPECT_LT(last_payload_copy, first_registry);
  EXPECT_LT(last_registry, first_support);
  EXPECT_EQ(log_[last_registry + 1], "stepit");
  EXPECT_EQ(log_[first_support - 1], "stepit");
  // The last support file, one step, the full bar, the completion box.
  const Log end(log_.end() - 4, log_.end());
  EXPECT_EQ(end, (Log{"copy AutoCAD 2010\\Fonts\\Quorin_HZ.shx", "stepit", "pos 50",
                      std::string("ok ") + kDoneTitle}));
  // One step per entry of each listing ("." and ".." too) and one at its
  // end, then three of the run's own: 8 + 4 + 3.
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "stepit"), 15);
  EXPECT_EQ(ui.shown().size(), 1u);

  // The payload copy's folder, the table's and the registered one are one text.
  const Text installed = root_ + "\\Quorin\\Q-Velmarix";
  EXPECT_EQ(table_.installFolder, installed);
  EXPECT_EQ(testing::ReadFile(installed + "\\Quorin2010.arx"), "Quorin2010.arx");
  EXPECT_EQ(testing::ReadFile(installed + "\\" + kLibrary + "\\block.dwg"), "block");
  EXPECT_EQ(Loader2010(), installed + "\\Quorin2010.ARX");
  EXPECT_EQ(TrustedPaths2010(), Text("D:\\TOOLS;") + installed.Upper());
  EXPECT_EQ(testing::ReadFile(acad_ + "\\Fonts\\Quorin_EN.shx"), "Quorin_EN.shx");
  EXPECT_TRUE(pending);  // no AutoCAD ran: the check stays armed
}

TEST_F(InstallRun, FolderTextBecomesOneInstallFolder) {
  struct Case {
    const char* text;       // after the scratch folder
    const char* installed;  // after the scratch folder
  };
  const Case cases[] = {
      {"\\Tools", "\\Tools\\Q-Velmarix"},
      {"\\Tools\\", "\\Tools\\Q-Velmarix"},
      {"\\Tools\\\\", "\\Tools\\Q-Velmarix"},  // the last backslash goes, and the empty level
      {"/Tools/./", "\\Tools\\Q-Velmarix"},
      {"\\\x81\x5C", "\\\x81\x5C\\Q-Velmarix"},  // 乗 ends in 0x5C and stays whole
  };
  for (const Case& c : cases) {
    FolderPath install_folder;
    ASSERT_TRUE(ReadInstallFolder(root_ + c.text, &install_folder)) << c.text;
    EXPECT_EQ(install_folder.ToText(), root_ + c.installed) << c.text;
  }
  RecordingUi ui(log_);
  bool pending = false;
  ASSERT_EQ(Run(root_ + "\\Tools\\", ui, &pending), InstallOutcome::kCompleted) << Lines(log_);
  EXPECT_EQ(table_.installFolder, root_ + "\\Tools\\Q-Velmarix");
  EXPECT_EQ(Loader2010(), root_ + "\\Tools\\Q-Velmarix\\Quorin2010.ARX");
  EXPECT_EQ(First(log_, "mkdir"), 0);
  EXPECT_EQ(log_[0], "mkdir Tools");
}

// The install folder and every folder above it are opened once, for the
// checks, and held: the copies and the size of the entry in the list of
// installed programs go through those handles, also on an upgrade. Only
// AutoCAD's folder, a walk of its own, opens the levels it shares.
TEST_F(InstallRun, EachLevelOfTheInstallFolderIsOpenedOnce) {
  ASSERT_TRUE(testing::WriteFile(root_ + "\\package\\Data\\Uninstall.exe", "uninstaller"));
  for (const char* run : {"new", "upgrade"}) {
    SCOPED_TRACE(run);
    RecordingUi ui(log_);
    bool pending = false;
    ASSERT_EQ(Run(root_ + "\\Quorin", ui, &pending), InstallOutcome::kCompleted) << Lines(log_);
    ASSERT_EQ(testing::ReadFile(root_ + "\\Quorin\\Q-Velmarix\\Uninstall.exe"), "uninstaller");
    FolderPath install_path;
    ASSERT_TRUE(ReadInstallFolder(root_ + "\\Quorin", &install_path));
    Text level = WithoutTrailingBackslash(install_path.root);
    std::vector<Text> levels = {level};
    for (const Text& name : install_path.levels) levels.push_back(level = JoinPath(level, name));
    for (const Text& path : levels) {
      const bool shared = root_.Upper().bytes().rfind(path.Upper().bytes(), 0) == 0;
      const auto found = opens_.find(path.bytes());
      EXPECT_EQ(found == opens_.end() ? 0 : found->second, shared ? 2 : 1) << path.bytes();
    }
  }
}

TEST_F(InstallRun, AFolderTextOfADriveRootInstallsBelowIt) {
  const testing::ScratchDrive scratch_drive(root_);
  const Text drive = scratch_drive.drive();
  if (drive.empty()) GTEST_SKIP() << "no drive letter can be made here";
  RecordingUi ui(log_);
  bool pending = false;
  ASSERT_EQ(Run(drive + "\\", ui, &pending), InstallOutcome::kCompleted) << Lines(log_);
  EXPECT_EQ(table_.installFolder, drive + "\\Q-Velmarix");
  EXPECT_EQ(testing::ReadFile(root_ + "\\Q-Velmarix\\Quorin2010.arx"), "Quorin2010.arx");
}

TEST_F(InstallRun, RunningAutoCadIsWarnedAboutOnceAndNothingElseHappens) {
  RecordingUi ui(log_);
  bool pending = true;
  EXPECT_EQ(Run(root_ + "\\Quorin", ui, &pending, {"explorer.exe", "ACAD.EXE"}), InstallOutcome::kAcadWarned);
  EXPECT_EQ(log_, (Log{std::string("ok ") + kSetupTitle}));
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].text, testing::kCloseAcadText);
  EXPECT_FALSE(pending);
  EXPECT_FALSE(program_files_.Exists(root_ + "\\Quorin"));

  // The next click installs, AutoCAD or not.
  log_.clear();
  EXPECT_EQ(Run(root_ + "\\Quorin", ui, &pending, {"ACAD.EXE"}), InstallOutcome::kCompleted) << Lines(log_);
  EXPECT_EQ(log_.back(), std::string("ok ") + kDoneTitle);
}

TEST_F(InstallRun, AnEmptyFolderTextDoesNothingAndKeepsTheCheckArmed) {
  RecordingUi ui(log_);
  bool pending = true;
  EXPECT_EQ(Run("", ui, &pending), InstallOutcome::kEmptyFolderText);
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(pending);
  // AutoCAD started before the next click is still warned about.
  EXPECT_EQ(Run(root_ + "\\Quorin", ui, &pending, {"acad.exe"}), InstallOutcome::kAcadWarned);
}

TEST_F(InstallRun, AbortLeavesTheRegistryAndAutoCadUntouched) {
  const Text installed = root_ + "\\Quorin\\Q-Velmarix";
  ASSERT_TRUE(program_files_.MakeDirectory(root_ + "\\Quorin"));
  ASSERT_TRUE(program_files_.MakeDirectory(installed));
  ASSERT_TRUE(testing::WriteFile(installed + "\\readme.txt", "old"));
  testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(installed + "\\readme.txt");
  ASSERT_TRUE(holder.valid());

  RecordingUi ui(log_, {BoxAnswer::kAbort});
  bool pending = true;
  EXPECT_EQ(Run(root_ + "\\Quorin", ui, &pending), InstallOutcome::kCancelled);
  EXPECT_EQ(log_.back(), std::string("ari ") + kSetupTitle);
  EXPECT_EQ(First(log_, "create "), -1);
  EXPECT_EQ(First(log_, "set "), -1);
  EXPECT_EQ(First(log_, "delete "), -1);
  EXPECT_EQ(First(log_, "copy AutoCAD"), -1);
  EXPECT_TRUE(table_.installFolder.empty());
  EXPECT_EQ(Loader2010(), "<none>");
  EXPECT_EQ(TrustedPaths2010(), "D:\\tools");
  // Nothing is undone: the folder and what was copied before the Abort stay.
  EXPECT_TRUE(program_files_.Exists(installed + "\\readme.txt"));
}

TEST_F(InstallRun, AMissingPayloadEndsTheRunAfterItsBox) {
  program_files_.program_path = testing::MakeScratchFolder() + "\\SetUp.exe";
  RecordingUi ui(log_);
  bool pending = true;
  EXPECT_EQ(Run(root_ + "\\Quorin", ui, &pending), InstallOutcome::kCancelled);
  EXPECT_EQ(log_, (Log{"mkdir Quorin", "mkdir Q-Velmarix", "bar", "range 0 50", "step 1", "pos 0",
                       std::string("ok ") + kSetupTitle}));
  EXPECT_EQ(Loader2010(), "<none>");
}

}  // namespace
}  // namespace quorin
