// Both payload-copy passes over real folders: what is copied and what is
// left out, read-only files, long listings, and what the user's answers to
// a failed copy do.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/held_folders.h"
#include "core/payload_copy.h"
#include "platform/forwarding_files.h"
#include "tests/support/expected_texts.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_files.h"
#include "tests/support/test_machine.h"

namespace quorin {
namespace {

using platform::kAttrDirectory;
using platform::kAttrReadOnly;
using testing::kLibrary;
using testing::ScriptedMessageBoxes;

// The box of a failed copy, as the user reads it.
Text CopyFailedText(const Text& target) {
  return Text(testing::WithPath(testing::kCopyFailedFormat, target));
}

class PayloadCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::LayOutProgramFolder(files_, "", {}, &root_, &payload_));
    dest_ = root_ + "\\Q-Velmarix";
  }

  testing::ProgramFiles& files() { return files_; }
  PayloadCopyJob Job() { return PayloadCopyJob{dest_, bar_}; }

  void Put(const Text& path, const std::string& bytes) {
    ASSERT_TRUE(testing::WriteFile(path, bytes)) << path.bytes();
  }
  // The entries of a folder in listing order, "." and ".." included.
  std::vector<platform::DirEntry> Listing(const Text& folder) {
    std::vector<platform::DirEntry> entries;
    testing::DirSearch search(files(), folder + "\\*.*");
    for (bool more = search.valid(); more; more = search.Next()) entries.push_back(search.entry());
    return entries;
  }
  // The files of a folder with their bytes, folders left out.
  std::map<std::string, std::string> FilesIn(const Text& folder) {
    std::map<std::string, std::string> found;
    for (const platform::DirEntry& entry : Listing(folder)) {
      if ((entry.attributes & kAttrDirectory) == 0) {
        found[entry.name.bytes()] = testing::ReadFile(folder + "\\" + entry.name);
      }
    }
    return found;
  }
  bool ReadOnly(const Text& path) { return (files().GetAttributes(path) & kAttrReadOnly) != 0; }

  Text root_, payload_, dest_;
  testing::ProgramFiles files_;
  testing::CountingProgressBar bar_;
};

TEST_F(PayloadCopy, CopiesTopLevelFilesAndLeavesOutTheExcludedNamesAndFolders) {
  const std::map<std::string, std::string> installed = {
      {"Quorin2010.arx", std::string("arx\0\r\n2010", 10)},
      {"Quorin2018.arx", "arx 2018"},
      {"Quorin.prt5", "plot driver"},
      {"Quorin_EN.shx.bak", "not the font itself"},
      {"\xCB\xB5\xC3\xF7.txt", "readme in Chinese"},  // 说明.txt
  };
  for (const auto& [name, bytes] : installed) Put(payload_ + "\\" + name.c_str(), bytes);
  for (const char* left_out : {"setup.exe", "quorin_en.SHX", "QUORIN_HZ.shx", "readme",
                               "Quorin\xC0\xA9\xD5\xB9\xBB\xE6\xCD\xBC\xBF\xE2.zip",  // Quorin扩展绘图库.zip
                               "\xC0\xA9\xD5\xB9\xBB\xE6\xCD\xBC\xBF\xE2"}) {  // 扩展绘图库 (a file)
    Put(payload_ + "\\" + left_out, "left out");
  }
  // Folders of every kind: with a full stop, hidden, read-only, the library.
  for (const char* folder : {"Sub.dir", ".hidden", "ReadOnly.dir", kLibrary}) {
    ASSERT_TRUE(files().MakeDirectory(payload_ + "\\" + folder));
    Put(payload_ + "\\" + folder + "\\inner.arx", "inner");
  }
  ASSERT_TRUE(files().SetAttributes(payload_ + "\\ReadOnly.dir", kAttrReadOnly));
  // What the install folder held before stays.
  ASSERT_TRUE(files().MakeDirectory(dest_));
  Put(dest_ + "\\drawing.dwg", "the user's");

  ScriptedMessageBoxes boxes;
  EXPECT_TRUE(CopyPayloadFiles(Job(), files(), boxes));

  std::map<std::string, std::string> expected = installed;
  expected["drawing.dwg"] = "the user's";
  EXPECT_EQ(FilesIn(dest_), expected);
  EXPECT_EQ(Listing(dest_).size(), expected.size() + 2) << "a folder was copied";
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(bar_.steps, static_cast<int>(Listing(payload_).size()) + 1);
  files().SetAttributes(payload_ + "\\ReadOnly.dir", platform::kAttrNormal);
}

TEST_F(PayloadCopy, ReadOnlyFilesAreReplacedAndLoseTheBitInPayloadAndInstallFolder) {
  Put(payload_ + "\\Quorin2010.arx", "new module");
  Put(payload_ + "\\Quorin.dat", "new data");
  ASSERT_TRUE(files().SetAttributes(payload_ + "\\Quorin2010.arx", kAttrReadOnly));
  ASSERT_TRUE(files().MakeDirectory(dest_));
  Put(dest_ + "\\Quorin.dat", "old data");
  ASSERT_TRUE(files().SetAttributes(dest_ + "\\Quorin.dat", kAttrReadOnly));

  ScriptedMessageBoxes boxes;
  EXPECT_TRUE(CopyPayloadFiles(Job(), files(), boxes));

  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(testing::ReadFile(dest_ + "\\Quorin2010.arx"), "new module");
  EXPECT_EQ(testing::ReadFile(dest_ + "\\Quorin.dat"), "new data");
  EXPECT_FALSE(ReadOnly(payload_ + "\\Quorin2010.arx"));
  EXPECT_FALSE(ReadOnly(dest_ + "\\Quorin2010.arx"));
  EXPECT_FALSE(ReadOnly(dest_ + "\\Quorin.dat"));
}

// An installed file that is a link, or one name of a file with more, loses
// that name to the new copy: what it led to and its other names keep their
// bytes.
TEST_F(PayloadCopy, TargetsThatAreLinksOrSecondNamesAreReplacedNeverWrittenThrough) {
  if (testing::UnderWine()) {
    GTEST_SKIP() << "needs Windows: Wine 8 reports no second name and writes through links";
  }
  const Text elsewhere = testing::MakeScratchFolder();
  Put(elsewhere + "\\hosts", "the system's");
  Put(elsewhere + "\\victim.dll", "another program's");
  Put(payload_ + "\\Quorin.dat", "new data");
  Put(payload_ + "\\Quorin2010.arx", "new module");
  ASSERT_TRUE(files().MakeDirectory(dest_));
  ASSERT_TRUE(testing::MakeHardLink(dest_ + "\\Quorin.dat", elsewhere + "\\hosts"));
  ASSERT_TRUE(testing::MakeLink(dest_ + "\\Quorin2010.arx", elsewhere + "\\victim.dll"));

  ScriptedMessageBoxes boxes;
  EXPECT_TRUE(CopyPayloadFiles(Job(), files(), boxes));

  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(testing::ReadFile(dest_ + "\\Quorin.dat"), "new data");
  EXPECT_EQ(testing::ReadFile(dest_ + "\\Quorin2010.arx"), "new module");
  EXPECT_FALSE(testing::IsLinkPath(files(), dest_ + "\\Quorin2010.arx"));
  EXPECT_EQ(testing::ReadFile(elsewhere + "\\hosts"), "the system's");
  EXPECT_EQ(testing::ReadFile(elsewhere + "\\victim.dll"), "another program's");
}

// A payload file is installed with its named streams and last-write time,
// never with its download mark: the first pass takes the mark off the
// payload file itself, the library pass leaves the payload as it is and its
// copies alone go without. Wine has no named streams: the times only.
TEST_F(PayloadCopy, CopiesKeepNamedStreamsAndLastWriteTimeButNotTheDownloadMark) {
  constexpr std::int64_t kOldTime = 1000000000;  // 2001-09-09
  const std::string mark = "[ZoneTransfer]\r\nZoneId=3\r\n";
  const Text module = payload_ + "\\Quorin2010.arx";
  const Text block = payload_ + "\\" + kLibrary + "\\Block.dwg";
  ASSERT_TRUE(files().MakeDirectory(payload_ + "\\" + kLibrary));
  Put(module, "module");
  Put(block, "block");
  const bool streams = testing::WriteStream(module, "Zone.Identifier", mark);
  if (streams) {
    ASSERT_TRUE(testing::WriteStream(module, "Summary", "module summary"));
    ASSERT_TRUE(testing::WriteStream(block, "zone.identifier", mark));
    ASSERT_TRUE(testing::WriteStream(block, "Summary", "block summary"));
  }
  ASSERT_TRUE(testing::SetLastWriteTime(module, kOldTime));
  ASSERT_TRUE(testing::SetLastWriteTime(block, kOldTime));

  ScriptedMessageBoxes boxes;
  ASSERT_TRUE(CopyPayloadFiles(Job(), files(), boxes));
  CopyExtensionLibrary(Job(), files(), boxes);
  EXPECT_TRUE(boxes.shown().empty());

  const Text installed_module = dest_ + "\\Quorin2010.arx";
  const Text installed_block = dest_ + "\\" + kLibrary + "\\Block.dwg";
  EXPECT_EQ(testing::ReadFile(installed_module), "module");
  EXPECT_EQ(testing::ReadFile(installed_block), "block");
  // The payload file's time, whatever taking its mark off did to it.
  EXPECT_NE(testing::LastWriteTime(module), -1);
  EXPECT_EQ(testing::LastWriteTime(installed_module), testing::LastWriteTime(module));
  EXPECT_EQ(testing::LastWriteTime(installed_block), kOldTime);
  if (!streams) return;
  using testing::StreamMap;
  EXPECT_EQ(testing::ReadStreams(module), (StreamMap{{"Summary", "module summary"}}));
  EXPECT_EQ(testing::ReadStreams(installed_module), (StreamMap{{"Summary", "module summary"}}));
  EXPECT_EQ(testing::ReadStreams(block),
            (StreamMap{{"Summary", "block summary"}, {"zone.identifier", mark}}));
  EXPECT_EQ(testing::ReadStreams(installed_block), (StreamMap{{"Summary", "block summary"}}));
}

TEST_F(PayloadCopy, EveryEntryOfLongListingsIsCopiedWithOneStepEach) {
  std::map<std::string, std::string> top, library;
  for (int i = 0; i < 120; ++i) top[Text::Format("Q%03d.arx", i).bytes()] = Text::Format("top %d", i).bytes();
  for (int i = 0; i < 90; ++i)
    library[Text::Format("B%03d.dwg", i).bytes()] = Text::Format("block %d", i).bytes();
  for (const auto& [name, bytes] : top) Put(payload_ + "\\" + name.c_str(), bytes);
  const Text library_source = payload_ + "\\" + kLibrary;
  ASSERT_TRUE(files().MakeDirectory(library_source));
  for (const auto& [name, bytes] : library) Put(library_source + "\\" + name.c_str(), bytes);

  ScriptedMessageBoxes boxes;
  ASSERT_TRUE(CopyPayloadFiles(Job(), files(), boxes));
  EXPECT_EQ(bar_.steps, 124);  // 122 entries, then the end of the listing
  EXPECT_EQ(FilesIn(dest_), top);

  bar_.steps = 0;
  CopyExtensionLibrary(Job(), files(), boxes);
  EXPECT_EQ(bar_.steps, 93);
  EXPECT_EQ(FilesIn(dest_ + "\\" + kLibrary), library);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PayloadCopy, LibraryFilesAreCopiedWhateverTheirNamesButNotItsFolders) {
  const Text source = payload_ + "\\" + kLibrary;
  ASSERT_TRUE(files().MakeDirectory(source));
  const std::map<std::string, std::string> library = {
      {"SetUp.EXE", "a block's own setup"},
      {"readme", "no full stop"},
      {"Quorin_EN.shx", "a font"},
      {"ReadOnly.dwg", "read-only block"},
  };
  for (const auto& [name, bytes] : library) Put(source + "\\" + name.c_str(), bytes);
  ASSERT_TRUE(files().SetAttributes(source + "\\ReadOnly.dwg", kAttrReadOnly));
  ASSERT_TRUE(files().MakeDirectory(source + "\\Nested.dir"));
  Put(source + "\\Nested.dir\\deep.dwg", "deep");

  // Without the install folder the library's folder cannot be made (one
  // level only): every copy fails, silently.
  ScriptedMessageBoxes boxes;
  CopyExtensionLibrary(Job(), files(), boxes);
  EXPECT_FALSE(files().Exists(dest_));
  ASSERT_TRUE(files().MakeDirectory(dest_));
  bar_.steps = 0;
  CopyExtensionLibrary(Job(), files(), boxes);

  const Text target = dest_ + "\\" + kLibrary;
  EXPECT_EQ(FilesIn(target), library);
  EXPECT_EQ(Listing(target).size(), library.size() + 2) << "a folder was copied";
  EXPECT_FALSE(ReadOnly(source + "\\ReadOnly.dwg"));
  EXPECT_FALSE(ReadOnly(target + "\\ReadOnly.dwg"));
  EXPECT_EQ(bar_.steps, static_cast<int>(Listing(source).size()) + 1);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PayloadCopy, PayloadWithoutLibraryGetsAnEmptyLibraryFolderAndNoStep) {
  Put(payload_ + "\\Quorin2010.arx", "arx");
  ScriptedMessageBoxes boxes;
  ASSERT_TRUE(CopyPayloadFiles(Job(), files(), boxes));
  bar_.steps = 0;
  CopyExtensionLibrary(Job(), files(), boxes);
  EXPECT_EQ(files().GetAttributes(dest_ + "\\" + kLibrary) & kAttrDirectory, kAttrDirectory);
  EXPECT_EQ(Listing(dest_ + "\\" + kLibrary).size(), 2u);
  EXPECT_EQ(bar_.steps, 0);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PayloadCopy, MissingPayloadShowsItsBoxAndCopiesNothing) {
  const Text elsewhere = testing::MakeScratchFolder();
  files_.program_path = elsewhere + "\\SetUp.exe";
  ScriptedMessageBoxes boxes;
  EXPECT_FALSE(CopyPayloadFiles(Job(), files(), boxes));
  CopyExtensionLibrary(Job(), files(), boxes);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].kind, testing::ShownBox::kOk);
  EXPECT_EQ(boxes.shown()[1].kind, testing::ShownBox::kOk);
  EXPECT_FALSE(files().Exists(dest_));
  EXPECT_EQ(bar_.steps, 0);
}

// Four payload files and what becomes of them when the copy of one of them
// (counted in listing order) fails and the user answers the box.
class FailedCopy : public PayloadCopy {
 protected:
  void SetUp() override {
    PayloadCopy::SetUp();
    for (const char* name : {"a.arx", "b.arx", "c.arx", "d.arx"}) Put(payload_ + "\\" + name, "new");
    for (const platform::DirEntry& entry : Listing(payload_)) {
      if ((entry.attributes & kAttrDirectory) == 0) order_.push_back(entry.name);
    }
    ASSERT_EQ(order_.size(), 4u);
    ASSERT_TRUE(files().MakeDirectory(dest_));
  }
  // Makes the copy of the `n`th file (from 0) fail: a folder has its name.
  Text BlockWithFolder(size_t n) {
    const Text target = dest_ + "\\" + order_[n];
    EXPECT_TRUE(files().MakeDirectory(target));
    return target;
  }
  bool Installed(size_t n) { return testing::ReadFile(dest_ + "\\" + order_[n]) == "new"; }

  std::vector<Text> order_;  // the payload files in listing order
};

TEST_F(FailedCopy, AbortOnTheThirdFileKeepsTheFirstTwoAndStops) {
  const Text blocked = BlockWithFolder(2);
  const long handles = testing::OpenPlatformHandleCount();
  ScriptedMessageBoxes boxes({BoxAnswer::kAbort});
  EXPECT_FALSE(CopyPayloadFiles(Job(), files(), boxes));
  if (handles >= 0) EXPECT_EQ(testing::OpenPlatformHandleCount(), handles) << "listing left open";

  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].kind, testing::ShownBox::kAbortRetryIgnore);
  EXPECT_EQ(boxes.shown()[0].text, CopyFailedText(blocked));
  EXPECT_EQ(boxes.shown()[0].title, testing::kSetupTitle);
  EXPECT_TRUE(Installed(0));
  EXPECT_TRUE(Installed(1));
  EXPECT_FALSE(Installed(3));
  EXPECT_FALSE(files().Exists(dest_ + "\\" + kLibrary));
}

TEST_F(FailedCopy, IgnoreLeavesTheFileOutAndGoesOn) {
  BlockWithFolder(1);
  ScriptedMessageBoxes boxes({BoxAnswer::kIgnore});
  EXPECT_TRUE(CopyPayloadFiles(Job(), files(), boxes));
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_TRUE(Installed(0));
  EXPECT_FALSE(Installed(1));
  EXPECT_TRUE(Installed(2));
  EXPECT_TRUE(Installed(3));
  EXPECT_EQ(bar_.steps, 7);  // ., .., four files, the end
}

// A real sharing violation on the win32 backend: the sleeper holds the
// target open without sharing. On the host backend HoldOpen stands in.
TEST_F(FailedCopy, RetryAsOftenAsAskedThenSucceedsWhenTheOtherProcessLetsGo) {
  const Text held = dest_ + "\\" + order_[1];
  Put(held, "old");
  testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(held);
  ASSERT_TRUE(holder.valid());
  ScriptedMessageBoxes boxes({BoxAnswer::kRetry, BoxAnswer::kRetry, BoxAnswer::kRetry});
  boxes.before_answer = [&](size_t index, const testing::ShownBox&) {
    if (index == 1) holder.Stop();  // the user closes AutoCAD, then retries
  };

  EXPECT_TRUE(CopyPayloadFiles(Job(), files(), boxes));
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].text, CopyFailedText(held));
  EXPECT_EQ(boxes.shown()[1].text, CopyFailedText(held));
  for (size_t n = 0; n < order_.size(); ++n) EXPECT_TRUE(Installed(n)) << order_[n].bytes();
}

// A copy stopped half way (a full disk, the power gone) never reaches the
// installed file: the earlier version stays whole and nothing else stays.
TEST_F(FailedCopy, ACopyStoppedHalfWayLeavesTheEarlierFileWholeAndNoTemporaryFile) {
  for (const Text& name : order_) Put(dest_ + "\\" + name, "old");
  Put(dest_ + "\\~Quorin-0badf00d.tmp", "left by an interrupted run");
  Put(dest_ + "\\~Quorin-notmine.tmp", "a name of someone else's");
  // Writes half of the second file's data, then fails, as a full disk does.
  class HalfWrites final : public platform::ForwardingFileSystem {
   public:
    explicit HalfWrites(platform::FileSystem& real) : ForwardingFileSystem(real) {}
    bool CopyFileData(platform::NodeHandle source, platform::NodeHandle target) override {
      if (++copies != 2) return real().CopyFileData(source, target);
      real().CopyFileData(source, target);
      return false;
    }
    int copies = 0;
  } half(files());
  ScriptedMessageBoxes boxes({BoxAnswer::kIgnore});
  EXPECT_TRUE(CopyPayloadFiles(Job(), half, boxes));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, CopyFailedText(dest_ + "\\" + order_[1]));
  std::map<std::string, std::string> expected = {{"~Quorin-notmine.tmp", "a name of someone else's"}};
  for (size_t n = 0; n < order_.size(); ++n) expected[order_[n].bytes()] = n == 1 ? "old" : "new";
  EXPECT_EQ(FilesIn(dest_), expected);
}

TEST_F(FailedCopy, LibraryFailuresAreSilent) {
  const Text source = payload_ + "\\" + kLibrary;
  const Text target = dest_ + "\\" + kLibrary;
  ASSERT_TRUE(files().MakeDirectory(source));
  ASSERT_TRUE(files().MakeDirectory(target));
  Put(source + "\\held.dwg", "new");
  Put(source + "\\free.dwg", "new");
  Put(target + "\\held.dwg", "old");
  testing::OtherProcess holder = testing::OtherProcess::HoldingOpen(target + "\\held.dwg");
  ASSERT_TRUE(holder.valid());
  ScriptedMessageBoxes boxes;
  CopyExtensionLibrary(Job(), files(), boxes);
  holder.Stop();
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(testing::ReadFile(target + "\\held.dwg"), "old");
  EXPECT_EQ(testing::ReadFile(target + "\\free.dwg"), "new");
}

TEST_F(PayloadCopy, InstallFolderThatCannotBeMadeReportsEveryFile) {
  Put(payload_ + "\\a.arx", "a");
  Put(payload_ + "\\b.arx", "b");
  dest_ = root_ + "\\missing\\Q-Velmarix";
  ScriptedMessageBoxes boxes({BoxAnswer::kIgnore, BoxAnswer::kIgnore});
  EXPECT_TRUE(CopyPayloadFiles(Job(), files(), boxes));
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_FALSE(files().Exists(root_ + "\\missing"));
}

// An install folder of 260 bytes or more is used whole: the copies land in
// it or fail and are reported by the whole path; nothing lands in a folder
// named by a cut-off text.
TEST_F(PayloadCopy, InstallFolderOf260BytesOrMoreIsNeverCut) {
  Put(payload_ + "\\a.arx", "a");
  const Text library_source = payload_ + "\\" + kLibrary;
  ASSERT_TRUE(files().MakeDirectory(library_source));
  Put(library_source + "\\block.dwg", "block");
  Text parent = root_;
  while (parent.size() < 200) {
    parent += "\\deep-folder-of-the-install-path";
    ASSERT_TRUE(files().MakeDirectory(parent)) << parent.bytes();
  }
  dest_ = parent + "\\" + std::string(300 - parent.size() - 1, 'q').c_str();
  ASSERT_EQ(dest_.size(), 300u);

  ScriptedMessageBoxes boxes({BoxAnswer::kIgnore});
  EXPECT_TRUE(CopyPayloadFiles(Job(), files(), boxes));
  CopyExtensionLibrary(Job(), files(), boxes);

  // Copied whole where the system takes such a path (the host, and Wine's
  // wide calls), reported where it does not (Windows' wide calls stop at
  // 260 characters for a program that does not declare long paths).
  const Text target = dest_ + "\\a.arx";
  if (testing::OnHostBackend()) EXPECT_TRUE(boxes.shown().empty());
  if (boxes.shown().empty()) {
    EXPECT_EQ(testing::ReadFile(target), "a");
    EXPECT_EQ(testing::ReadFile(dest_ + "\\" + kLibrary + "\\block.dwg"), "block");
  } else {
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, CopyFailedText(target));
  }
  // The parent holds the install folder under its whole name or nothing.
  for (const platform::DirEntry& entry : Listing(parent)) {
    if (entry.name != "." && entry.name != "..") EXPECT_EQ(parent + "\\" + entry.name, dest_);
  }
}

// Listings with entries added at their end, as a file system may list
// names that lead out of the folder (Windows lists none such, a Unix file
// system under Wine can); records every name the other file calls get.
class ForeignEntries final : public platform::ForwardingFileSystem {
 public:
  ForeignEntries(platform::FileSystem& real, std::vector<platform::DirEntry> added)
      : ForwardingFileSystem(real), added_(std::move(added)) {}

  bool ListChildren(platform::NodeHandle folder, std::vector<platform::DirEntry>* entries) override {
    if (!real().ListChildren(folder, entries)) return false;
    entries->insert(entries->end(), added_.begin(), added_.end());
    return true;
  }
  platform::NodeResult OpenChild(platform::NodeHandle folder, const Text& name, platform::NodeHandle* child,
                                 platform::NodeInfo* info) override {
    paths.push_back(name);
    return real().OpenChild(folder, name, child, info);
  }
  platform::NodeResult OpenFile(platform::NodeHandle folder, const Text& name, platform::FileAccess access,
                                platform::NodeHandle* file, platform::NodeInfo* info) override {
    paths.push_back(name);
    return real().OpenFile(folder, name, access, file, info);
  }
  platform::NodeResult MakeChildFolder(platform::NodeHandle folder, const Text& name,
                                       const platform::FileSecurity* security,
                                       platform::NodeHandle* child) override {
    paths.push_back(name);
    return real().MakeChildFolder(folder, name, security, child);
  }

  TextList paths;  // every name a file call was given

 private:
  std::vector<platform::DirEntry> added_;
};

TEST_F(PayloadCopy, NamesThatCannotBeJoinedAreFilesThatCannotBeCopied) {
  Put(payload_ + "\\Quorin2021.arx", "module");
  const Text library_source = payload_ + "\\" + kLibrary;
  ASSERT_TRUE(files().MakeDirectory(library_source));
  Put(library_source + "\\block.dwg", "block");
  // A real file in each folder whose name code page 936 cannot hold.
  const Text unnamed = testing::MakeFileNamedOutsideCp936(payload_, "lost");
  ASSERT_EQ(unnamed, "??.txt");
  ASSERT_EQ(testing::MakeFileNamedOutsideCp936(library_source, "lost"), unnamed);
  // Names that would lead the joined path out of the install folder.
  const std::vector<platform::DirEntry> foreign = {
      {"..\\..\\evil.dll", 0, true}, {"../evil.dll", 0, true}, {"C:evil.dll", 0, true}};
  ForeignEntries listed(files(), foreign);

  ScriptedMessageBoxes boxes(
      {BoxAnswer::kRetry, BoxAnswer::kIgnore, BoxAnswer::kIgnore, BoxAnswer::kIgnore, BoxAnswer::kIgnore});
  EXPECT_TRUE(CopyPayloadFiles(Job(), listed, boxes));
  CopyExtensionLibrary(Job(), listed, boxes);

  // One box for each, Retry asking again; the library's are silent.
  std::vector<std::string> shown;
  for (const testing::ShownBox& box : boxes.shown()) shown.push_back(box.text.bytes());
  EXPECT_EQ(shown, (std::vector<std::string>{CopyFailedText(dest_ + "\\??.txt").bytes(),
                                             CopyFailedText(dest_ + "\\??.txt").bytes(),
                                             CopyFailedText(dest_ + "\\..\\..\\evil.dll").bytes(),
                                             CopyFailedText(dest_ + "\\../evil.dll").bytes(),
                                             CopyFailedText(dest_ + "\\C:evil.dll").bytes()}));
  EXPECT_EQ(boxes.answered(), 5u);
  // No file call ever saw one of those names.
  for (const Text& path : listed.paths) {
    EXPECT_EQ(path.Find("evil.dll"), Text::npos) << path.bytes();
    EXPECT_EQ(path.Find("??"), Text::npos) << path.bytes();
  }
  EXPECT_EQ(FilesIn(dest_), (std::map<std::string, std::string>{{"Quorin2021.arx", "module"}}));
  EXPECT_EQ(FilesIn(dest_ + "\\" + kLibrary), (std::map<std::string, std::string>{{"block.dwg", "block"}}));
  bool written = true;
  testing::ReadFile(root_.Left(root_.ReverseFindChar('\\')) + "\\evil.dll", &written);
  EXPECT_FALSE(written);
}

// The bits are cleared through a handle of the file itself: only on what
// exists and is a file of one name, and only the bits asked for.
TEST(ClearFileAttributes, ClearsOnlyTheBitsOfAFileOfOneName) {
  testing::ProgramFiles files;
  const Text folder = testing::MakeScratchFolder();
  ASSERT_TRUE(testing::WriteFile(folder + "\\file.arx", "x"));
  ASSERT_TRUE(files.SetAttributes(folder + "\\file.arx", kAttrReadOnly | platform::kAttrArchive));
  platform::OpenNode held;
  ASSERT_EQ(OpenFolderFromRoot(files, folder, &held), Reached::kOpened);
  ClearFileAttributes(files, held, "file.arx", kAttrReadOnly);
  EXPECT_EQ(files.GetAttributes(folder + "\\file.arx") & (kAttrReadOnly | platform::kAttrArchive),
            platform::kAttrArchive);
  ClearFileAttributes(files, held, "file.arx", kAttrReadOnly);  // already writable: stays so
  EXPECT_EQ(files.GetAttributes(folder + "\\file.arx") & kAttrReadOnly, 0u);
  ClearFileAttributes(files, held, "missing.arx", kAttrReadOnly);
  EXPECT_FALSE(files.Exists(folder + "\\missing.arx"));
  if (testing::UnderWine()) return;  // Wine 8 reports no second name
  ASSERT_TRUE(testing::WriteFile(folder + "\\elsewhere", "y"));
  ASSERT_TRUE(files.SetAttributes(folder + "\\elsewhere", kAttrReadOnly));
  ASSERT_TRUE(testing::MakeHardLink(folder + "\\linked.arx", folder + "\\elsewhere"));
  ClearFileAttributes(files, held, "linked.arx", kAttrReadOnly);
  EXPECT_NE(files.GetAttributes(folder + "\\elsewhere") & kAttrReadOnly, 0u);
}

// Several bits asked for at once all go, whichever of them the file has,
// and none is set; the bits not asked for stay.
TEST(ClearFileAttributes, ClearsSeveralBitsAtOnceAndSetsNone) {
  testing::ProgramFiles files;
  const Text folder = testing::MakeScratchFolder();
  platform::OpenNode held;
  ASSERT_EQ(OpenFolderFromRoot(files, folder, &held), Reached::kOpened);
  const std::uint32_t cleared = kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem;
  const std::uint32_t before[] = {cleared | platform::kAttrArchive, kAttrReadOnly | platform::kAttrSystem,
                                  platform::kAttrHidden, platform::kAttrArchive};
  for (const std::uint32_t bits : before) {
    SCOPED_TRACE(bits);
    ASSERT_TRUE(testing::WriteFile(folder + "\\file.arx", "x"));
    ASSERT_TRUE(files.SetAttributes(folder + "\\file.arx", bits));
    const std::uint32_t had = files.GetAttributes(folder + "\\file.arx");
    if (!testing::OnHostBackend() && (had & cleared) != (bits & cleared)) {
      GTEST_SKIP() << "Wine keeps no hidden or system bit on this volume";
    }
    ASSERT_EQ(had & cleared, bits & cleared);
    ClearFileAttributes(files, held, "file.arx", cleared);
    EXPECT_EQ(files.GetAttributes(folder + "\\file.arx"), had & ~cleared);
    ASSERT_TRUE(files.SetAttributes(folder + "\\file.arx", platform::kAttrNormal));
    ASSERT_TRUE(files.RemoveFile(folder + "\\file.arx"));
  }
}

}  // namespace
}  // namespace quorin
