// The checks before installing: AutoCAD among the running processes (real
// processes of this machine), the payload beside the program, and the
// download mark of payload files.
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/held_folders.h"
#include "core/preinstall_checks.h"
#include "platform/forwarding_files.h"
#include "tests/support/expected_texts.h"
#include "tests/support/listed_processes.h"
#include "tests/support/program_files.h"
#include "tests/support/scratch_drive.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_machine.h"

namespace quorin {
namespace {

using platform::SystemFileSystem;
using platform::SystemProcessList;

// ---- IsAcadRunning -------------------------------------------------------

// True when a running process is listed under exactly this name.
bool ListedAs(const Text& name) {
  platform::ProcessSnapshot snapshot(SystemProcessList());
  Text listed;
  for (bool more = snapshot.First(&listed); more; more = snapshot.Next(&listed)) {
    if (listed.Upper() == name.Upper()) return true;
  }
  return false;
}

struct ProcessCase {
  const char* exe_name;
  bool counts_as_acad;
};
void PrintTo(const ProcessCase& c, std::ostream* out) { *out << c.exe_name; }

class IsAcadRunningWithRealProcess : public ::testing::TestWithParam<ProcessCase> {};

// The host backend lists every process of the machine: another run of
// these tests may have a stand-in for AutoCAD running for a moment.
bool NoAcadWithin(std::chrono::seconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (IsAcadRunning(SystemProcessList())) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST_P(IsAcadRunningWithRealProcess, MatchesTheNameAsASubstringInAnyCase) {
  ASSERT_TRUE(NoAcadWithin(std::chrono::seconds(10))) << "AutoCAD runs on this machine";
  testing::OtherProcess process = testing::OtherProcess::Named(GetParam().exe_name);
  ASSERT_TRUE(process.valid()) << "cannot start a process named " << GetParam().exe_name;
  // Otherwise a false answer would prove nothing.
  ASSERT_TRUE(ListedAs(GetParam().exe_name));

  EXPECT_EQ(IsAcadRunning(SystemProcessList()), GetParam().counts_as_acad);
  process.Stop();
  EXPECT_FALSE(IsAcadRunning(SystemProcessList()));
}

INSTANTIATE_TEST_SUITE_P(Names, IsAcadRunningWithRealProcess,
                         ::testing::Values(ProcessCase{"ACAD.EXE", true}, ProcessCase{"acad.exe", true},
                                           ProcessCase{"myacad.exe", true}, ProcessCase{"acad.exe.bak", true},
                                           ProcessCase{"acad", false}, ProcessCase{"acadlt.exe", false}),
                         [](const ::testing::TestParamInfo<ProcessCase>& info) {
                           std::string name;
                           for (const char* c = info.param.exe_name; *c; ++c) {
                             name += (*c == '.') ? '_' : *c;
                           }
                           return name + (info.param.counts_as_acad ? "_counts" : "_does_not");
                         });

TEST(IsAcadRunning, ComparesWholeCharactersAndClosesTheSnapshot) {
  struct Case {
    std::vector<Text> names;
    bool expected;
  };
  const Case cases[] = {
      {{}, false},
      {{"explorer.exe", "AcAd.ExE", "never.exe"}, true},
      // 81 61 / 81 41 are one character each: "acad.exe" would start on its
      // trail byte, and that trail byte is no letter to lower.
      {{"\x81"
        "acad.exe"},
       false},
      {{"\x81"
        "ACAD.EXE"},
       false},
      {{"\xD6\xD0"
        "acad.exe"},
       true},  // 中acad.exe
  };
  for (const Case& c : cases) {
    testing::ListedProcesses processes(c.names);
    EXPECT_EQ(IsAcadRunning(processes), c.expected) << (c.names.empty() ? "" : c.names[0].bytes());
    EXPECT_EQ(processes.open, 0);
  }
  testing::ListedProcesses unreadable({"acad.exe"}, /*snapshot_fails=*/true);
  EXPECT_FALSE(IsAcadRunning(unreadable));
}

// ---- LocatePayloadFolder --------------------------------------------------

enum Layout : unsigned {
  kDataFolder = 1,
  kDataFile = 2,
  kArxFile = 4,
  kArxFolder = 8,
  kLowerCaseData = 16,
};

struct LookupCase {
  const char* name;
  const char* program_folder;  // below the scratch folder; "" for itself
  const char* program_name;
  unsigned layout;
  const char* expected;  // the payload below the program folder: "\Data", "" or nullptr
};
void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class PayloadLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(PayloadLookup, FindsThePayloadBesideTheProgram) {
  const LookupCase& c = GetParam();
  testing::ProgramFiles files;
  Text folder = testing::MakeScratchFolder();
  if (*c.program_folder != '\0') {
    folder += Text("\\") + c.program_folder;
    ASSERT_TRUE(files.MakeDirectory(folder));
  }
  if (c.layout & kDataFolder) ASSERT_TRUE(files.MakeDirectory(folder + "\\Data"));
  if (c.layout & kLowerCaseData) ASSERT_TRUE(files.MakeDirectory(folder + "\\data"));
  if (c.layout & kDataFile) ASSERT_TRUE(testing::WriteFile(folder + "\\Data", "not a folder"));
  if (c.layout & kArxFile) ASSERT_TRUE(testing::WriteFile(folder + "\\Quorin2010.arx", "arx"));
  if (c.layout & kArxFolder) ASSERT_TRUE(files.MakeDirectory(folder + "\\Quorin2010.arx"));
  files.program_path = folder + "\\" + c.program_name;

  const long handles = testing::OpenPlatformHandleCount();
  testing::ScriptedMessageBoxes boxes;
  Text payload;
  const bool found = LocatePayloadFolder(files, boxes, &payload);
  if (handles >= 0) EXPECT_EQ(testing::OpenPlatformHandleCount(), handles) << "a search left open";

  if (c.expected != nullptr) {
    EXPECT_TRUE(found);
    EXPECT_EQ(payload, folder + c.expected);
    EXPECT_TRUE(boxes.shown().empty());
  } else {
    EXPECT_FALSE(found);
    EXPECT_EQ(payload, folder + "\\Quorin2010.arx");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].kind, testing::ShownBox::kOk);
    EXPECT_EQ(boxes.shown()[0].title, testing::kSetupTitle);
    EXPECT_EQ(boxes.shown()[0].text, testing::kNoPayloadText);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PayloadLookup,
    ::testing::Values(LookupCase{"DataFolder", "", "SetUp.exe", kDataFolder, "\\Data"},
                      LookupCase{"DataFolderInOtherCase", "", "SetUp.exe", kLowerCaseData, "\\Data"},
                      LookupCase{"Flat", "", "SetUp.exe", kArxFile, ""},
                      LookupCase{"DataFolderBeforeFlat", "", "SetUp.exe", kDataFolder | kArxFile, "\\Data"},
                      LookupCase{"DataAsAFileFallsBackToFlat", "", "SetUp.exe", kDataFile | kArxFile, ""},
                      LookupCase{"DataAsAFileAlone", "", "SetUp.exe", kDataFile, nullptr},
                      LookupCase{"ArxAsAFolder", "", "SetUp.exe", kArxFolder, nullptr},
                      LookupCase{"NoPayload", "", "SetUp.exe", 0, nullptr},
                      // 乗 is 81 5C: split at the last real backslash, not inside the
                      // program's own name.
                      LookupCase{"TrailByte5CInFolderAndProgramName", "\x81\x5C", "\x81\x5C.exe", kDataFolder,
                                 "\\Data"},
                      LookupCase{"TrailByte5CFlat", "\x81\x5C", "\x81\x5C.exe", kArxFile, ""}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

// A program path that holds no folder: empty when the path has no code
// page 936 form, or a bare name. Nothing is looked up, least of all "\Data"
// on whatever drive is current: the missing-payload box comes at once.
TEST(PayloadLookupWithoutProgramFolder, ShowsTheBoxAndLooksNowhere) {
  // Counts the folders and files opened.
  class CountedSearches final : public platform::ForwardingFileSystem {
   public:
    explicit CountedSearches(platform::FileSystem& real) : ForwardingFileSystem(real) {}
    platform::NodeResult OpenFolder(const Text& path, platform::NodeHandle* folder) override {
      ++searches;
      return real().OpenFolder(path, folder);
    }
    platform::NodeResult OpenRoot(const Text& root, platform::NodeHandle* node) override {
      ++searches;
      return real().OpenRoot(root, node);
    }
    int searches = 0;
  };
  for (const char* program : {"", "SetUp.exe", "\\SetUp.exe"}) {
    SCOPED_TRACE(program);
    testing::ProgramFiles started_from(program);
    CountedSearches files(started_from);
    testing::ScriptedMessageBoxes boxes;
    Text payload = "before";
    EXPECT_FALSE(LocatePayloadFolder(files, boxes, &payload));
    EXPECT_EQ(payload, "");
    EXPECT_EQ(files.searches, 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, testing::kSetupTitle);
  }
}

TEST(PayloadLookupInDriveRoot, PayloadFolderHasOneBackslash) {
  const Text root = testing::MakeScratchFolder();
  const testing::ScratchDrive scratch_drive(root);
  const Text drive = scratch_drive.drive();
  if (drive.empty()) GTEST_SKIP() << "no drive letter can be made here";
  testing::ProgramFiles files(drive + "\\SetUp.exe");
  testing::ScriptedMessageBoxes boxes;
  Text payload;

  EXPECT_FALSE(LocatePayloadFolder(files, boxes, &payload));
  EXPECT_EQ(payload, drive + "\\Quorin2010.arx");
  EXPECT_TRUE(testing::WriteFile(root + "\\Quorin2010.arx", "arx"));
  EXPECT_TRUE(LocatePayloadFolder(files, boxes, &payload));
  EXPECT_EQ(payload, drive);  // flat in a root: the drive alone, joined later as "R:\name"
  EXPECT_TRUE(files.MakeDirectory(root + "\\Data"));
  EXPECT_TRUE(LocatePayloadFolder(files, boxes, &payload));
  EXPECT_EQ(payload, drive + "\\Data");
  EXPECT_EQ(boxes.shown().size(), 1u);
}

// ---- The download mark -------------------------------------------------

// The ":Zone.Identifier" stream is deleted through the handle of the file
// it belongs to.
TEST(ZoneIdentifier, IsRemovedThroughTheFilesHandleWhereStreamsExist) {
  testing::ProgramFiles files;
  const Text folder = testing::MakeScratchFolder();
  const Text file = folder + "\\Quorin2010.arx";
  ASSERT_TRUE(testing::WriteFile(file, "module"));
  platform::OpenNode held, opened;
  platform::NodeInfo info;
  ASSERT_EQ(OpenFolderFromRoot(files, folder, &held), Reached::kOpened);
  ASSERT_EQ(OpenSingleFile(files, held, "Quorin2010.arx", platform::FileAccess::kRead, &opened, &info),
            Reached::kOpened);
  // Wine has no named streams: nothing to write, nothing to remove.
  if (testing::WriteStream(file, "Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n")) {
    ASSERT_TRUE(testing::WriteStream(file, "Summary", "stays"));
    EXPECT_TRUE(files.RemoveStreamOf(opened.get(), kZoneIdentifierStream));
    EXPECT_EQ(testing::ReadStreams(file), (testing::StreamMap{{"Summary", "stays"}}));
  }
  EXPECT_FALSE(files.RemoveStreamOf(opened.get(), kZoneIdentifierStream));
  opened.Close();
  EXPECT_EQ(testing::ReadFile(file), "module");
}

}  // namespace
}  // namespace quorin
