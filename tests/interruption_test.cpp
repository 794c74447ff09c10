// The power may go between any two changes SetUp.exe or Uninstall.exe make.
// Every changing call of a run is such a point: the run is cut there (that
// call and every later one fail, and a copy cut short leaves part of its
// data, as a write in place would), then the same program runs again
// uninterrupted. No installed file may ever be torn, and the second run
// must end where one clean run ends. The host backend only: it keeps what
// Windows keeps and its registry can be read whole.
#ifndef _WIN32

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/discovery.h"
#include "core/install_run.h"
#include "core/messages.h"
#include "core/uninstall.h"
#include "platform/forwarding_files.h"
#include "platform/forwarding_registry.h"
#include "platform/host/host_files.h"
#include "tests/support/listed_processes.h"
#include "tests/support/machine_snapshot.h"
#include "tests/support/program_folder.h"
#include "tests/support/scratch_drive.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_machine.h"

namespace quorin {
namespace {

using platform::NodeHandle;
using platform::NodeResult;

// How many changing calls a run may make before the power goes.
struct PowerCut {
  long allowed = -1;  // -1: never
  long made = 0;      // the changing calls asked for so far
  bool Counts() {
    ++made;
    return allowed < 0 || made <= allowed;
  }
};

// The file system with the power cut: every call that changes something is
// counted, and those past the cut fail. A copy past the cut writes a few
// bytes of nothing useful first: what a write in place leaves.
class CutFiles final : public platform::ForwardingFileSystem {
 public:
  CutFiles(platform::FileSystem& real, PowerCut& cut, NodeHandle torn)
      : ForwardingFileSystem(real), cut_(cut), torn_(torn) {}

  NodeResult MakeChildFolder(NodeHandle folder, const Text& name, const platform::FileSecurity* security,
                             NodeHandle* child) override {
    *child = platform::kNoNode;
    return cut_.Counts() ? real().MakeChildFolder(folder, name, security, child) : NodeResult::kFailed;
  }
  NodeResult OpenFile(NodeHandle folder, const Text& name, platform::FileAccess access, NodeHandle* file,
                      platform::NodeInfo* info) override {
    const bool writes = access == platform::FileAccess::kWrite || access == platform::FileAccess::kWriteNew;
    if (writes && !cut_.Counts()) {
      *file = platform::kNoNode;
      *info = platform::NodeInfo();
      return NodeResult::kFailed;
    }
    return real().OpenFile(folder, name, access, file, info);
  }
  bool CopyFileData(NodeHandle source, NodeHandle target) override {
    if (cut_.Counts()) return real().CopyFileData(source, target);
    real().CopyFileData(torn_, target);
    return false;
  }
  bool SetFileAttributesOf(NodeHandle file, std::uint32_t attributes) override {
    return cut_.Counts() && real().SetFileAttributesOf(file, attributes);
  }
  bool RemoveStreamOf(NodeHandle file, const Text& stream) override {
    return cut_.Counts() && real().RemoveStreamOf(file, stream);
  }
  NodeResult RenameChild(NodeHandle folder, const Text& name, const Text& new_name) override {
    return cut_.Counts() ? real().RenameChild(folder, name, new_name) : NodeResult::kFailed;
  }
  NodeResult ReplaceChild(NodeHandle folder, const Text& name, const Text& target_name) override {
    return cut_.Counts() ? real().ReplaceChild(folder, name, target_name) : NodeResult::kFailed;
  }
  NodeResult DeleteChild(NodeHandle folder, const Text& name) override {
    return cut_.Counts() ? real().DeleteChild(folder, name) : NodeResult::kFailed;
  }
  NodeResult MoveChild(NodeHandle folder, const Text& name, NodeHandle target,
                       const Text& new_name) override {
    return cut_.Counts() ? real().MoveChild(folder, name, target, new_name) : NodeResult::kFailed;
  }
  bool WriteNodeSecurity(NodeHandle node, const platform::FileSecurity& security) override {
    return cut_.Counts() && real().WriteNodeSecurity(node, security);
  }

 private:
  PowerCut& cut_;
  NodeHandle torn_;
};

// The registry with the power cut.
class CutRegistry final : public platform::ForwardingRegistry {
 public:
  CutRegistry(platform::Registry& real, PowerCut& cut) : ForwardingRegistry(real), cut_(cut) {}
  long CreateKey(platform::KeyHandle parent, const char* path, platform::KeyHandle* out) override {
    *out = platform::kNoKey;
    return cut_.Counts() ? real().CreateKey(parent, path, out) : platform::kAccessDenied;
  }
  long SetValue(platform::KeyHandle key, const char* name, std::uint32_t type, const unsigned char* data,
                std::uint32_t size) override {
    return cut_.Counts() ? real().SetValue(key, name, type, data, size) : platform::kAccessDenied;
  }
  long DeleteKey(platform::KeyHandle parent, const char* subkey) override {
    return cut_.Counts() ? real().DeleteKey(parent, subkey) : platform::kAccessDenied;
  }
  long DeleteValue(platform::KeyHandle key, const char* name) override {
    return cut_.Counts() ? real().DeleteValue(key, name) : platform::kAccessDenied;
  }

 private:
  PowerCut& cut_;
};

// The payload's files, below Data, and where each is installed (below the
// drive's root); the fonts and the plot driver go into AutoCAD's folders.
struct PayloadPlace {
  Text payload;
  std::vector<Text> installed;
};

std::vector<PayloadPlace> PayloadPlaces() {
  const Text library = kExtensionLibraryFolder;
  return {
      {"Quorin2008.arx", {"Quorin\\Q-Velmarix\\Quorin2008.arx"}},
      {"Quorin2021.arx", {"Quorin\\Q-Velmarix\\Quorin2021.arx"}},
      {"UNINSTALL.EXE", {"Quorin\\Q-Velmarix\\UNINSTALL.EXE"}},
      {"Quorin.prt5", {"Quorin\\Q-Velmarix\\Quorin.prt5", "AutoCAD 2008\\Drv\\pdfplot9.hdi"}},
      {"Quorin_EN.shx", {"AutoCAD 2008\\Fonts\\Quorin_EN.shx", "AutoCAD 2021\\Fonts\\Quorin_EN.shx"}},
      {"Quorin_HZ.shx", {"AutoCAD 2008\\Fonts\\Quorin_HZ.shx", "AutoCAD 2021\\Fonts\\Quorin_HZ.shx"}},
      {library + "\\block.dwg", {"Quorin\\Q-Velmarix\\" + library + "\\block.dwg"}},
  };
}

// A name with the eight random hex digits the programs draw, made the same
// for every draw: "Quorin.old-3f09a1c7" reads "Quorin.old-########".
std::string WithoutDraws(const std::string& name) {
  std::string out = name;
  for (const char* mark : {".old-", "Quorin.uninstall-", "~Quorin-"}) {
    const size_t at = out.find(mark);
    if (at == std::string::npos || at + std::strlen(mark) + 8 > out.size()) continue;
    out.replace(at + std::strlen(mark), 8, "########");
  }
  return out;
}

class Interruption : public ::testing::Test {
 protected:
  // A new machine: the fixture's registry, a drive R: with AutoCAD 2008
  // and 2021, and the program beside a payload of `version`.
  void FreshMachine(const std::string& version) {
    drive_.reset();
    testing::LoadRegistryFixture("interruption/machine");
    ASSERT_TRUE(testing::LayOutProgramFolder(files_, "package", {}, &root_, &payload_));
    drive_ = std::make_unique<testing::ScratchDrive>(root_);
    ASSERT_EQ(drive_->drive(), "R:");
    ASSERT_TRUE(files_.MakeDirectory(payload_ + "\\" + kExtensionLibraryFolder));
    for (const char* folder : {"\\AutoCAD 2008", "\\AutoCAD 2008\\Fonts", "\\AutoCAD 2008\\Drv",
                               "\\AutoCAD 2021", "\\AutoCAD 2021\\Fonts"}) {
      ASSERT_TRUE(files_.MakeDirectory(root_ + folder));
    }
    ASSERT_TRUE(testing::WriteFile(root_ + "\\AutoCAD 2008\\Drv\\pdfplot9.hdi", "AutoCAD's own driver"));
    ASSERT_TRUE(testing::WriteFile(root_ + "\\torn", "torn"));
    Payload(version);
  }

  // Puts `version` of every payload file into the payload.
  void Payload(const std::string& version) {
    for (const PayloadPlace& place : PayloadPlaces()) {
      ASSERT_TRUE(testing::WriteFile(payload_ + "\\" + place.payload, Contents(version, place.payload)));
    }
  }
  static std::string Contents(const std::string& version, const Text& name) {
    return version + " " + name.bytes() + std::string(100, '.');
  }

  InstallOutcome Install(platform::FileSystem& files, platform::Registry& registry) {
    ReleaseSelection selection{};
    selection[ReleaseIndex(2008)] = 1;
    selection[ReleaseIndex(2021)] = 1;
    AcadReleaseTable table;
    DiscoverAcadReleases(table, registry);
    // Past a cut every copy fails: the user gives up.
    testing::RecordingUi ui({BoxAnswer::kAbort});
    testing::ListedProcesses processes({});
    bool pending = false;
    const platform::Platform system{registry, files, processes};
    return RunInstallation(InstallChoices{"R:\\Quorin", selection, "2026.07.15"}, &pending, table, system,
                           ui);
  }

  UninstallOutcome Uninstall(const Text& program, platform::FileSystem& files, platform::Registry& registry) {
    // Yes to the question; past a cut every deletion fails: Abort.
    testing::ScriptedMessageBoxes ui({BoxAnswer::kYes, BoxAnswer::kAbort});
    testing::ListedProcesses processes({});
    const platform::Platform system{registry, files, processes};
    return RunUninstall(program, system, platform::SystemFolderCalls(), ui);
  }

  // The program the list of installed programs runs, or, without an entry,
  // the one in the install folder.
  Text UninstallProgram() {
    const platform::RegKey entry = platform::RegKey::Open(
        platform::SystemRegistry(), platform::kLocalMachine,
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorin", platform::Access::kRead);
    Text command;
    if (entry.valid() && entry.ReadText("UninstallString", 1024, &command) && command.size() > 2) {
      return Text(command.bytes().substr(1, command.size() - 2));
    }
    return "R:\\Quorin\\Q-Velmarix\\UNINSTALL.EXE";
  }

  // Every file and folder of the drive but the program's own folder: its
  // path (random draws made alike) and its bytes, or "<folder>".
  std::map<std::string, std::string> Tree(const Text& folder = Text(), const std::string& below = "") {
    std::map<std::string, std::string> tree;
    for (testing::DirSearch search(files_, root_ + folder + "\\*.*"); search.valid(); search.Next()) {
      const Text& name = search.entry().name;
      if (name == "." || name == ".." || (folder.empty() && (name == "package" || name == "torn"))) continue;
      const std::string path = below + WithoutDraws(name.bytes());
      if (search.entry().attributes & platform::kAttrDirectory) {
        tree[path] = "<folder>";
        for (const auto& [inner, bytes] : Tree(folder + "\\" + name, path + "\\")) tree[inner] = bytes;
      } else {
        tree[path] = testing::ReadFile(root_ + folder + "\\" + name);
      }
    }
    return tree;
  }

  // A cut run: `run` with a power cut after `allowed` changing calls; the
  // number of changing calls it asked for.
  template <typename Run>
  long Cut(long allowed, Run run) {
    PowerCut cut{allowed};
    NodeHandle folder = platform::kNoNode, torn = platform::kNoNode;
    platform::NodeInfo info;
    EXPECT_EQ(files_.OpenFolder(root_, &folder), NodeResult::kDone);
    const platform::OpenNode held(files_, folder);
    EXPECT_EQ(files_.OpenFile(folder, "torn", platform::FileAccess::kRead, &torn, &info), NodeResult::kDone);
    const platform::OpenNode torn_file(files_, torn);
    CutFiles files(files_, cut, torn);
    CutRegistry registry(platform::SystemRegistry(), cut);
    run(files, registry);
    return cut.made;
  }

  Text root_, payload_;
  testing::ProgramFiles files_;
  std::unique_ptr<testing::ScratchDrive> drive_;

  // Runs `run` on a machine that `prepare` lays out, once whole and then cut
  // at each of its changing calls, each cut run followed by `finish`, which
  // must end where the whole run ended; `check` looks at the machine right
  // after each cut. Returns the number of changing calls of a whole run.
  template <typename Prepare, typename Run, typename Finish, typename Check>
  long EveryCut(Prepare prepare, Run run, Finish finish, Check check) {
    prepare();
    const long calls = Cut(-1, run);
    const std::map<std::string, std::string> whole_tree = Tree();
    const testing::Machine whole_registry = testing::WholeMachine();
    EXPECT_GT(calls, 10);
    for (long n = 0; n <= calls && !::testing::Test::HasFailure(); ++n) {
      SCOPED_TRACE(::testing::Message() << "cut after " << n << " of " << calls << " changing calls");
      prepare();
      Cut(n, run);
      check();
      finish();
      const std::map<std::string, std::string> tree = Tree();
      EXPECT_TRUE(tree == whole_tree) << testing::Differences(whole_tree, tree);
      const testing::Machine registry = testing::WholeMachine();
      EXPECT_TRUE(registry == whole_registry) << testing::Differences(whole_registry, registry);
    }
    return calls;
  }

  // Every installed payload file, font and plot driver holds the old or
  // the new version whole; with `moved_aside`, a file of the install folder
  // may be missing too (the old version is aside whole).
  void ExpectNoTornFile(bool moved_aside) {
    for (const PayloadPlace& place : PayloadPlaces()) {
      for (const Text& installed : place.installed) {
        bool there = false;
        const std::string bytes = testing::ReadFile(root_ + "\\" + installed, &there);
        if (!there && moved_aside && installed.Left(7) == "Quorin\\") continue;
        EXPECT_TRUE(bytes == Contents("old", place.payload) || bytes == Contents("new", place.payload))
            << installed.bytes() << " holds " << bytes.substr(0, 20);
      }
    }
  }
};

TEST_F(Interruption, AnUpgradeCutAnywhereLeavesNoTornFileAndASecondRunFinishesIt) {
  struct Case {
    const char* name;
    bool loose;  // the earlier install lets everyone change it: it goes aside
  };
  for (const Case& c :
       {Case{"over an earlier install", false}, Case{"over an earlier loose install", true}}) {
    SCOPED_TRACE(c.name);
    const long calls = EveryCut(
        [&] {
          FreshMachine("old");
          ASSERT_EQ(Install(files_, platform::SystemRegistry()), InstallOutcome::kCompleted);
          if (c.loose) ASSERT_TRUE(testing::LetEveryoneChange(root_ + "\\Quorin"));
          Payload("new");
        },
        [&](platform::FileSystem& files, platform::Registry& registry) { Install(files, registry); },
        [&] { EXPECT_EQ(Install(files_, platform::SystemRegistry()), InstallOutcome::kCompleted); },
        [&] { ExpectNoTornFile(c.loose); });
    std::printf("an upgrade %s cut at each of its %ld changing calls\n", c.name, calls);
  }
}

TEST_F(Interruption, AnUninstallationCutAnywhereIsFinishedByTheEntrysCommand) {
  const long calls = EveryCut(
      [&] {
        FreshMachine("new");
        ASSERT_EQ(Install(files_, platform::SystemRegistry()), InstallOutcome::kCompleted);
      },
      [&](platform::FileSystem& files, platform::Registry& registry) {
        Uninstall(UninstallProgram(), files, registry);
      },
      [&] { Uninstall(UninstallProgram(), files_, platform::SystemRegistry()); }, [] {});
  std::printf("an uninstallation cut at each of its %ld changing calls\n", calls);
}

}  // namespace
}  // namespace quorin

#endif  // !_WIN32
