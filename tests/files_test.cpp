// What the installer relies on from the file system and the process list,
// checked on both backends.
#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/test_files.h"
#include "tests/support/test_machine.h"

namespace quorin::platform {
namespace {

// Gives the tests a scratch folder to work in. They rely on it starting empty: the listing test,
// for one, expects exactly the three entries it made besides "." and "..".
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::MakeScratchFolder();
    // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to build
    // paths from an empty folder name.
    ASSERT_FALSE(folder_.empty());
  }
  // The name may hold backslashes of its own, as "Data\\missing" does, and is given in bytes of
  // code page 936.
  Text Path(const char* name) const { return folder_ + "\\" + name; }
  quorin::testing::TestFiles& files() { return quorin::testing::SystemTestFiles(); }

  Text folder_;
};

TEST_F(FilesTest, CopyOverwritesUnlessAskedNotTo) {
  ASSERT_TRUE(testing::WriteFile(Path("a.txt"), "new"));
  // The old contents are longer than the new ones on purpose: a copy that overwrote without
  // cutting the file would leave "new contents" instead of "new".
  ASSERT_TRUE(testing::WriteFile(Path("b.txt"), "old contents"));
  // With true as the last argument a target that is there makes the copy fail. This goes first,
  // while b.txt still holds its old contents to compare with.
  EXPECT_FALSE(files().CopyFileTo(Path("a.txt"), Path("b.txt"), true));
  EXPECT_EQ(testing::ReadFile(Path("b.txt")), "old contents");
  EXPECT_TRUE(files().CopyFileTo(Path("a.txt"), Path("b.txt"), false));
  EXPECT_EQ(testing::ReadFile(Path("b.txt")), "new");
  // A copy that fails for want of a source must not leave an empty target behind.
  EXPECT_FALSE(files().CopyFileTo(Path("missing.txt"), Path("c.txt"), false));
  EXPECT_FALSE(SystemFileSystem().Exists(Path("c.txt")));
}

TEST_F(FilesTest, ReadOnlyTargetsRefuseCopiesAndCopiesTakeTheSourceAttribute) {
  ASSERT_TRUE(testing::WriteFile(Path("src.txt"), "payload"));
  ASSERT_TRUE(testing::WriteFile(Path("dst.txt"), "old"));
  ASSERT_TRUE(files().SetAttributes(Path("dst.txt"), kAttrReadOnly));
  EXPECT_NE(files().GetAttributes(Path("dst.txt")) & kAttrReadOnly, 0u);
  if (testing::UnderWineAsRoot()) {
    // Wine run by root replaces a read-only file; Windows refuses, even to
    // an administrator, and so does the host backend.
  } else {
    EXPECT_FALSE(files().CopyFileTo(Path("src.txt"), Path("dst.txt"), false));
    EXPECT_EQ(testing::ReadFile(Path("dst.txt")), "old");
  }

  // Only the read-only bit is cleared; the other attributes are written back as they were read.
  // The same copy then has to succeed, which ties the refusal above to that bit.
  ASSERT_TRUE(
      files().SetAttributes(Path("dst.txt"), files().GetAttributes(Path("dst.txt")) & ~kAttrReadOnly));
  EXPECT_TRUE(files().CopyFileTo(Path("src.txt"), Path("dst.txt"), false));

  // Now the source carries the bit and the target does not exist yet, so the attribute found on
  // ro-copy.txt can only have come with the copy.
  ASSERT_TRUE(files().SetAttributes(Path("src.txt"), kAttrReadOnly));
  EXPECT_TRUE(files().CopyFileTo(Path("src.txt"), Path("ro-copy.txt"), false));
  EXPECT_NE(files().GetAttributes(Path("ro-copy.txt")) & kAttrReadOnly, 0u);
  if (!testing::UnderWineAsRoot()) {
    EXPECT_FALSE(files().RemoveFile(Path("ro-copy.txt")));  // read-only files stay
  }
}

TEST_F(FilesTest, ListingShowsEveryEntryWithItsAttributes) {
  // The folder has a dot in its name and the file "readme" has none, so a listing that told
  // folders from files by their names would fail here. "readme" also checks that "*.*" matches a
  // name without a dot.
  ASSERT_TRUE(files().MakeDirectory(Path("Sub.dir")));
  ASSERT_TRUE(testing::WriteFile(Path("readme"), "x"));
  // The second byte of this character is 5C, the same as a backslash. Code that splits paths byte
  // by byte would take the name apart.
  ASSERT_TRUE(testing::WriteFile(Path("\x81\x5C.txt"), "x"));  // 乗.txt
  std::map<std::string, std::uint32_t> seen;
  {
    quorin::testing::DirSearch search(files(), folder_ + "\\*.*");
    ASSERT_TRUE(search.valid());
    // A valid search already holds its first entry, so the entry is read before Next is called.
    // Once Next returns false, the search is no longer valid.
    do {
      seen[search.entry().name.bytes()] = search.entry().attributes;
    } while (search.Next());
    EXPECT_FALSE(search.valid());
  }
  ASSERT_EQ(seen.size(), 5u) << "., .., Sub.dir, readme and 乗.txt";
  EXPECT_NE(seen["."] & kAttrDirectory, 0u);
  EXPECT_NE(seen[".."] & kAttrDirectory, 0u);
  EXPECT_NE(seen["Sub.dir"] & kAttrDirectory, 0u);
  EXPECT_EQ(seen["readme"] & kAttrDirectory, 0u);
  EXPECT_EQ(seen["\x81\x5C.txt"] & kAttrDirectory, 0u);
}

TEST_F(FilesTest, ANameTheCodePageLacksIsListedAsAFormToShowOnly) {
  ASSERT_TRUE(testing::WriteFile(Path("\x81\x5C.txt"), "x"));  // 乗.txt
  const Text shown = testing::MakeFileNamedOutsideCp936(folder_, "y");
  ASSERT_EQ(shown, "??.txt");
  std::map<std::string, bool> exact;
  {
    quorin::testing::DirSearch search(files(), folder_ + "\\*.*");
    for (bool more = search.valid(); more; more = search.Next()) {
      exact[search.entry().name.bytes()] = search.entry().exact_name;
    }
  }
  // Comparing the whole map catches a missing entry and an extra one as well as a wrong flag.
  EXPECT_EQ(exact, (std::map<std::string, bool>{
                       {".", true}, {"..", true}, {"\x81\x5C.txt", true}, {"??.txt", false}}));
  // The shown form names no file.
  EXPECT_FALSE(SystemFileSystem().Exists(Path("??.txt")));
}

TEST_F(FilesTest, OneEntrySearchesAndCaseInsensitivePaths) {
  ASSERT_TRUE(files().MakeDirectory(Path("Data")));
  ASSERT_TRUE(testing::WriteFile(Path("Data\\Quorin2010.arx"), "arx"));
  struct Case {
    const char* path;
    bool found;
    bool folder;
  };
  // A path without wildcards finds the one entry it names. In "data\\QUORIN2010.ARX" both the
  // folder and the file differ in case from what was made, so each part of the path has to be
  // matched without regard to case. "missing\\Data" ends in a name that exists, but under a parent
  // that does not.
  const Case cases[] = {
      {"Data", true, true},
      {"DATA", true, true},
      {"data\\QUORIN2010.ARX", true, false},
      {"Data\\missing", false, false},
      {"missing\\Data", false, false},
  };
  for (const Case& c : cases) {
    quorin::testing::DirSearch search(files(), Path(c.path));
    EXPECT_EQ(search.valid(), c.found) << c.path;
    // The entry is read only from a valid search; for the missing paths there is none.
    if (search.valid()) {
      EXPECT_EQ((search.entry().attributes & kAttrDirectory) != 0, c.folder) << c.path;
    }
    EXPECT_EQ(SystemFileSystem().Exists(Path(c.path)), c.found) << c.path;
  }
}

TEST_F(FilesTest, MakeDirectoryMakesOneLevel) {
  // The parent "a" does not exist yet, so this fails, and it must not make "a" on the way: the
  // next call succeeds only while "a" is still free.
  EXPECT_FALSE(files().MakeDirectory(Path("a\\b")));
  EXPECT_TRUE(files().MakeDirectory(Path("a")));
  EXPECT_FALSE(files().MakeDirectory(Path("a")));  // already there
  EXPECT_TRUE(files().MakeDirectory(Path("a\\b")));
  EXPECT_NE(files().GetAttributes(Path("a\\b")) & kAttrDirectory, 0u);
  EXPECT_EQ(files().GetAttributes(Path("nothing")), kInvalidAttributes);
}

TEST_F(FilesTest, ANamedStreamIsRemovedByItsPathAndTheFileStays) {
  ASSERT_TRUE(testing::WriteFile(Path("file.arx"), "x"));
  // Wine has no named streams to write.
  if (testing::WriteStream(Path("file.arx"), "Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n")) {
    EXPECT_TRUE(files().RemoveFile(Path("file.arx") + ":Zone.Identifier"));
    // The streams are listed again because the removal has to take the stream itself, not merely
    // report success.
    EXPECT_TRUE(testing::ReadStreams(Path("file.arx")).empty());
  }
  // None left: the removal fails.
  EXPECT_FALSE(files().RemoveFile(Path("file.arx") + ":Zone.Identifier"));
  // Neither the removal that worked nor the one that failed may touch the file the stream belonged
  // to. Only the plain path on the next line removes it.
  EXPECT_TRUE(SystemFileSystem().Exists(Path("file.arx")));
  EXPECT_TRUE(files().RemoveFile(Path("file.arx")));
  EXPECT_FALSE(SystemFileSystem().Exists(Path("file.arx")));
}

TEST_F(FilesTest, TheProgramPathIsThisProgramsOwn) {
  // Compared in upper case, as the path may come in any. The test program has to keep
  // "quorin_tests" in its file name for this test and for the process list test.
  const Text path = SystemFileSystem().ModuleFileName();
  EXPECT_NE(path.Upper().Find("QUORIN_TESTS"), Text::npos) << path.bytes();
}

// A rename or move within a volume never takes a name that is there, in
// any letter case, whatever is at either name: both stay as they were.
TEST_F(FilesTest, RenamesAndMovesNeverReplaceWhatIsThere) {
  FileSystem& system = SystemFileSystem();
  struct Case {
    const char* what;
    bool move;             // MoveChild into the folder "into", else RenameChild in place
    bool folder;           // the entry moved is a folder, else a file
    bool taken_by_folder;  // the name taken is an empty folder, else a file
    const char* new_name;  // the name asked for; "Taken" is there
  };
  const Case cases[] = {
      {"a file renamed over a file", false, false, false, "Taken"},
      {"a file renamed over a file named in another case", false, false, false, "TAKEN"},
      {"a folder renamed over an empty folder", false, true, true, "Taken"},
      {"a folder renamed over an empty folder named in another case", false, true, true, "taken"},
      {"a file moved over a file", true, false, false, "Taken"},
      {"a file moved over a file named in another case", true, false, false, "tAKEN"},
      {"a folder moved over an empty folder", true, true, true, "Taken"},
      {"a folder moved over an empty folder named in another case", true, true, true, "TAKEN"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case works in a numbered folder of its own, so what one case leaves behind cannot take
    // a name in the next.
    const Text here = folder_ + Text::Format("\\%d", ++round);
    ASSERT_TRUE(files().MakeDirectory(here));
    ASSERT_TRUE(files().MakeDirectory(here + "\\into"));
    // The taken name lies where the entry is headed. The first case, a rename, has it at
    // "\\1\\Taken" beside the entry; the fifth, a move, at "\\5\\into\\Taken".
    const Text target_folder = c.move ? here + "\\into" : here;
    if (c.folder) {
      ASSERT_TRUE(files().MakeDirectory(here + "\\entry"));
      // The file inside marks the folder, so the checks below can tell whether it stayed or took
      // the place of the empty one.
      ASSERT_TRUE(testing::WriteFile(here + "\\entry\\inside", "moved"));
    } else {
      ASSERT_TRUE(testing::WriteFile(here + "\\entry", "moved"));
    }
    if (c.taken_by_folder) {
      // The folder stays empty because that is the hard case: a POSIX rename silently replaces an
      // empty folder, but refuses one with something in it.
      ASSERT_TRUE(files().MakeDirectory(target_folder + "\\Taken"));
    } else {
      ASSERT_TRUE(testing::WriteFile(target_folder + "\\Taken", "there"));
    }

    NodeHandle folder = kNoNode, into = kNoNode;
    ASSERT_EQ(system.OpenFolder(here, &folder), NodeResult::kDone);
    const OpenNode held_folder(system, folder);
    ASSERT_EQ(system.OpenFolder(here + "\\into", &into), NodeResult::kDone);
    const OpenNode held_into(system, into);
    const NodeResult result = c.move ? system.MoveChild(folder, "entry", into, c.new_name)
                                     : system.RenameChild(folder, "entry", c.new_name);
    // The result has to be kExists and not just any failure, so that a caller can tell a taken
    // name from other trouble.
    EXPECT_EQ(result, NodeResult::kExists);

    if (c.folder) {
      EXPECT_EQ(testing::ReadFile(here + "\\entry\\inside"), "moved");
    } else {
      EXPECT_EQ(testing::ReadFile(here + "\\entry"), "moved");
    }
    if (c.taken_by_folder) {
      EXPECT_NE(files().GetAttributes(target_folder + "\\Taken") & kAttrDirectory, 0u);
      // "inside" would turn up here if the moved folder had replaced the empty one or been put in
      // its place.
      EXPECT_FALSE(system.Exists(target_folder + "\\Taken\\inside"));
    } else {
      EXPECT_EQ(testing::ReadFile(target_folder + "\\Taken"), "there");
    }
    // A free name is taken.
    EXPECT_EQ(c.move ? system.MoveChild(folder, "entry", into, "free")
                     : system.RenameChild(folder, "entry", "free"),
              NodeResult::kDone);
    // The same call with a free name succeeds, so the refusal above came from the taken name and
    // not from the handles or the entry.
    EXPECT_TRUE(system.Exists(target_folder + "\\free"));
  }
}

// A file made new never opens one that is there; a replacement takes the
// place of a file whole, or leaves it as it was.
TEST_F(FilesTest, NewFilesAreNewAndReplacementsTakeAPlaceWholeOrNotAtAll) {
  FileSystem& system = SystemFileSystem();
  NodeHandle handle = kNoNode;
  ASSERT_EQ(system.OpenFolder(folder_, &handle), NodeResult::kDone);
  const OpenNode folder(system, handle);
  ASSERT_TRUE(testing::WriteFile(Path("old.arx"), "old module"));
  NodeInfo info;
  {
    NodeHandle file = kNoNode;
    // "OLD.arx" differs from the file there only in case. An exclusive create on a file system
    // that tells cases apart would succeed, so the names have to be compared without case first.
    EXPECT_EQ(system.OpenFile(folder.get(), "OLD.arx", FileAccess::kWriteNew, &file, &info),
              NodeResult::kExists);
    // A refused open leaves the handle at kNoNode, so there is nothing to close before the next
    // open reuses the variable.
    EXPECT_EQ(file, kNoNode);
    ASSERT_EQ(system.OpenFile(folder.get(), "new.tmp", FileAccess::kWriteNew, &file, &info),
              NodeResult::kDone);
    system.CloseNode(file);
  }
  // The refused open must not have emptied the file either.
  EXPECT_EQ(testing::ReadFile(Path("old.arx")), "old module");

  struct Case {
    const char* what;
    const char* target;  // "old.arx" holds "old module"
    int kind;            // 0: as it is, 1: read-only, 2: held open without sharing, 3: a folder
    NodeResult result;
  };
  // The first three replacements go through, and the last three are stopped by the state of
  // old.arx. With "free.arx" there is nothing to replace, and the file simply gets the new name.
  const Case cases[] = {
      {"over a file", "old.arx", 0, NodeResult::kDone},
      {"over a file named in another case", "OLD.ARX", 0, NodeResult::kDone},
      {"onto a free name", "free.arx", 0, NodeResult::kDone},
      {"over a read-only file", "old.arx", 1, NodeResult::kFailed},
      {"over a file held open", "old.arx", 2, NodeResult::kFailed},
      {"over a folder", "old.arx", 3, NodeResult::kFailed},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Text here = folder_ + Text::Format("\\%d", ++round);
    ASSERT_TRUE(files().MakeDirectory(here));
    if (c.kind == 3) {
      ASSERT_TRUE(files().MakeDirectory(here + "\\old.arx"));
    } else {
      ASSERT_TRUE(testing::WriteFile(here + "\\old.arx", "old module"));
    }
    if (c.kind == 1) ASSERT_TRUE(files().SetAttributes(here + "\\old.arx", kAttrReadOnly));
    ASSERT_TRUE(testing::WriteFile(here + "\\new.tmp", "new module"));
    testing::OtherProcess holder;
    if (c.kind == 2) {
      holder = testing::OtherProcess::HoldingOpen(here + "\\old.arx");
      ASSERT_TRUE(holder.valid());
    }
    NodeHandle opened = kNoNode;
    ASSERT_EQ(system.OpenFolder(here, &opened), NodeResult::kDone);
    const OpenNode held(system, opened);
    // Root, under Wine, replaces read-only files as Windows never does.
    if (c.kind == 1 && testing::UnderWineAsRoot()) continue;
    EXPECT_EQ(system.ReplaceChild(held.get(), "new.tmp", c.target), c.result);
    // Stopped before the checks, because a file held without sharing could not be read back below.
    // The other cases have a holder that was never started.
    holder.Stop();
    if (c.result == NodeResult::kDone) {
      EXPECT_EQ(testing::ReadFile(here + "\\" + c.target), "new module");
      // The replacement uses up its source: new.tmp becomes the target, so its old name must be
      // gone.
      EXPECT_FALSE(system.Exists(here + "\\new.tmp"));
    } else {
      EXPECT_EQ(testing::ReadFile(here + "\\new.tmp"), "new module");
      // In the folder case old.arx has no contents to read.
      if (c.kind != 3) EXPECT_EQ(testing::ReadFile(here + "\\old.arx"), "old module");
    }
    // A missing source gives kMissing even where old.arx is still read-only or a folder, so it
    // must not be hidden behind the kFailed such a target would give.
    EXPECT_EQ(system.ReplaceChild(held.get(), "gone.tmp", "old.arx"), NodeResult::kMissing);
  }
}

// ---- A copy through handles ---------------------------------------------

// Copies the file `source` of `folder` over `target` there (made when
// missing) through handles, as the installer does.
bool CopyThroughHandles(const Text& folder, const Text& source, const Text& target) {
  FileSystem& system = SystemFileSystem();
  NodeHandle held = kNoNode, from = kNoNode, to = kNoNode;
  NodeInfo info;
  // Each handle goes into an OpenNode before the next step can return early.
  if (system.OpenFolder(folder, &held) != NodeResult::kDone) return false;
  const OpenNode held_folder(system, held);
  // The source is opened before the target, so a missing source returns false before the target
  // has been made or touched.
  if (system.OpenFile(held, source, FileAccess::kRead, &from, &info) != NodeResult::kDone) return false;
  const OpenNode held_source(system, from);
  // Unlike kWriteNew, kWrite opens a file that is there and makes one that is not; the tests below
  // use it both ways.
  if (system.OpenFile(held, target, FileAccess::kWrite, &to, &info) != NodeResult::kDone) return false;
  const OpenNode held_target(system, to);
  return system.CopyFileData(from, to);
}

// An old time no copy or write of now can have: 2001-09-09 01:46:40 UTC.
constexpr std::int64_t kOldTime = 1000000000;

TEST_F(FilesTest, ACopyTakesTheSourcesLastWriteTime) {
  struct Case {
    const char* what;
    const char* target;     // in the scratch folder
    bool target_there;      // else the copy makes it
    bool read_only_source;  // the copy is read-only too
  };
  const Case cases[] = {
      {"over a file that is there", "there.txt", true, false},
      {"to a file the copy makes", "made.txt", false, false},
      {"of a read-only source", "read-only.txt", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built from the target's name, as "source-of-there.txt", so the cases can share one folder.
    const Text source = Text::Format("source-of-%s", c.target);
    ASSERT_TRUE(testing::WriteFile(folder_ + "\\" + source, "new data"));
    ASSERT_TRUE(testing::SetLastWriteTime(folder_ + "\\" + source, kOldTime));
    // The attribute comes last, since the file has to be writable while its contents are written.
    if (c.read_only_source) ASSERT_TRUE(files().SetAttributes(folder_ + "\\" + source, kAttrReadOnly));
    // The old data is 20 bytes long and the new data 8, so a copy that did not cut the target
    // would leave "new data, and longer".
    if (c.target_there) ASSERT_TRUE(testing::WriteFile(Path(c.target), "old data, and longer"));

    ASSERT_TRUE(CopyThroughHandles(folder_, source, c.target));
    EXPECT_EQ(testing::ReadFile(Path(c.target)), "new data");
    EXPECT_EQ(testing::LastWriteTime(Path(c.target)), kOldTime);
    EXPECT_EQ(testing::LastWriteTime(folder_ + "\\" + source), kOldTime);
    // Checked both ways: the copy is read-only when the source is, and is not when the source is
    // not.
    EXPECT_EQ((files().GetAttributes(Path(c.target)) & kAttrReadOnly) != 0, c.read_only_source);
  }
}

// The copy holds the source's named streams, but the download mark, and
// none of its own: as a file copied anew. Where files keep no named streams
// (Wine) there is nothing to see.
TEST_F(FilesTest, ACopyTakesTheSourcesNamedStreamsButTheDownloadMark) {
  // Whether streams work is found by writing one, not by asking for the platform, so the test runs
  // wherever the file system keeps them.
  if (!testing::WriteFile(Path("probe"), "") || !testing::WriteStream(Path("probe"), "probe", "")) {
    GTEST_SKIP() << "files keep no named streams here";
  }
  using testing::StreamMap;
  const std::string mark = "[ZoneTransfer]\r\nZoneId=3\r\n";
  struct Case {
    const char* what;
    StreamMap source;
    StreamMap target;  // what the target had before; none: the copy makes it
    StreamMap copied;
  };
  // In the last case the target's "older, and longer" has to be cut to "new", its "Old" stream has
  // to go, and so does its own download mark, though the source has none to put in its place.
  const Case cases[] = {
      {"no stream", {}, {}, {}},
      {"one stream", {{"Summary", "by Quorin"}}, {}, {{"Summary", "by Quorin"}}},
      {"an empty stream", {{"Empty", ""}}, {}, {{"Empty", ""}}},
      {"names in double bytes, one with a trail byte 5C",
       {{"\xCB\xB5\xC3\xF7", "readme"}, {"\x81\x5C", "jo"}},  // 说明, 乗
       {},
       {{"\xCB\xB5\xC3\xF7", "readme"}, {"\x81\x5C", "jo"}}},
      {"the download mark stays behind",
       {{"Zone.Identifier", mark}, {"Summary", "x"}},
       {},
       {{"Summary", "x"}}},
      {"the download mark in another letter case", {{"zone.IDENTIFIER", mark}}, {}, {}},
      {"the target's own streams go",
       {{"Summary", "new"}},
       {{"Old", "stale"}, {"SUMMARY", "older, and longer"}, {"Zone.Identifier", mark}},
       {{"Summary", "new"}}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The round goes up here and is used again for the target, giving pairs such as source-1 and
    // target-1.
    const Text source = Text::Format("source-%d", ++round);
    const Text target = Text::Format("target-%d", round);
    ASSERT_TRUE(testing::WriteFile(folder_ + "\\" + source, "data"));
    for (const auto& [name, bytes] : c.source) {
      ASSERT_TRUE(testing::WriteStream(folder_ + "\\" + source, Text(name), bytes));
    }
    // A case without target streams makes no target file at all, so the copy itself has to create
    // it.
    if (!c.target.empty()) ASSERT_TRUE(testing::WriteFile(folder_ + "\\" + target, "old data"));
    for (const auto& [name, bytes] : c.target) {
      ASSERT_TRUE(testing::WriteStream(folder_ + "\\" + target, Text(name), bytes));
    }

    ASSERT_TRUE(CopyThroughHandles(folder_, source, target));
    EXPECT_EQ(testing::ReadFile(folder_ + "\\" + target), "data");
    // The whole set is compared, so a stale stream of the target or a copied download mark shows
    // up as an extra entry.
    EXPECT_EQ(testing::ReadStreams(folder_ + "\\" + target), c.copied);
    EXPECT_EQ(testing::ReadStreams(folder_ + "\\" + source), c.source) << "the source is left as it was";
  }
}

TEST(ProcessListTest, FindsThisProgramAndClosesItsSnapshot) {
  // The count is taken before the snapshot is made and again after the inner block has destroyed
  // it, so a handle left open shows as a difference.
  const long before = testing::OpenPlatformHandleCount();
  bool found = false;
  {
    ProcessSnapshot snapshot(SystemProcessList());
    ASSERT_TRUE(snapshot.valid());
    Text name;
    // The walk goes on after the program is found, so Next is also taken to the end of the list.
    for (bool more = snapshot.First(&name); more; more = snapshot.Next(&name)) {
      if (name.Upper().Find("QUORIN_TESTS") != Text::npos) found = true;
    }
  }
  EXPECT_TRUE(found);
  // A negative count means there is none to compare, and the check is left out.
  if (before >= 0) EXPECT_EQ(testing::OpenPlatformHandleCount(), before);
}

}  // namespace
}  // namespace quorin::platform
