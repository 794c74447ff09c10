// Tests of what only the host file system keeps for Linux files: the named
// streams of its files go with a file's last name, as NTFS's go with the file.
#ifndef _WIN32

#include <gtest/gtest.h>

#include "platform/host/host_files.h"
#include "tests/support/test_machine.h"

namespace quorin::platform {
namespace {

// A file's streams are kept by its number, which a new file may get once
// the file is gone: none may outlive it, whichever way it goes.
TEST(HostStreams, GoWithTheFilesLastName) {
  HostFileSystem& files = HostSystemFileSystem();
  const Text folder = testing::MakeScratchFolder();
  const size_t before = files.FilesWithStreams();
  NodeHandle node = kNoNode;
  ASSERT_EQ(files.OpenFolder(folder, &node), NodeResult::kDone);
  const OpenNode held(files, node);

  // Deleted through a handle, one name after the other.
  ASSERT_TRUE(testing::WriteFile(folder + "\\a", "a"));
  ASSERT_TRUE(files.SetStream(folder + "\\a", "Summary", "of a"));
  ASSERT_TRUE(testing::MakeHardLink(folder + "\\b", folder + "\\a"));
  ASSERT_EQ(files.DeleteChild(node, "a"), NodeResult::kDone);
  EXPECT_EQ(files.Streams(folder + "\\b"), (HostFileSystem::StreamMap{{"Summary", "of a"}}));
  ASSERT_EQ(files.DeleteChild(node, "b"), NodeResult::kDone);
  EXPECT_EQ(files.FilesWithStreams(), before);

  // Deleted by its path.
  ASSERT_TRUE(testing::WriteFile(folder + "\\c", "c"));
  ASSERT_TRUE(files.SetStream(folder + "\\c", "Summary", "of c"));
  ASSERT_TRUE(files.RemoveFile(folder + "\\c"));
  EXPECT_EQ(files.FilesWithStreams(), before);

  // Replaced by a copy of a file that has none.
  ASSERT_TRUE(testing::WriteFile(folder + "\\d", "d"));
  ASSERT_TRUE(testing::WriteFile(folder + "\\e", "e"));
  ASSERT_TRUE(files.SetStream(folder + "\\e", "Summary", "of e"));
  ASSERT_TRUE(files.CopyFileTo(folder + "\\d", folder + "\\e", false));
  EXPECT_TRUE(files.Streams(folder + "\\e").empty());
  EXPECT_EQ(files.FilesWithStreams(), before);
}

}  // namespace
}  // namespace quorin::platform

#endif  // _WIN32
