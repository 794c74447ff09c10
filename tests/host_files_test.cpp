// Tests of what only the host backend has: the named streams of its files go
// with a file's last name, as NTFS's go with the file; its calls beyond the
// file system take the nodes of any of its file systems.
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

// The calls beyond the file system take the nodes of any host file system
// (a fuzz target makes its own): each node's record is asked of the file
// system that opened it, not looked up among the system file system's.
TEST(HostSystemFolders, TakeTheNodesOfAnyHostFileSystem) {
  const Text folder = testing::MakeScratchFolder();
  HostFileSystem& system = HostSystemFileSystem();
  ASSERT_TRUE(system.MakeDirectory(folder + "\\plain"));
  ASSERT_TRUE(system.MakeDirectory(folder + "\\kept"));
  system.MarkKeptBySystem(folder + "\\kept");

  HostFileSystem own;
  NodeHandle handle = kNoNode;
  ASSERT_EQ(own.OpenFolder(folder, &handle), NodeResult::kDone);
  const OpenNode parent(own, handle);
  NodeInfo info;
  ASSERT_EQ(own.OpenChild(parent.get(), "plain", &handle, &info), NodeResult::kDone);
  const OpenNode plain(own, handle);
  ASSERT_EQ(own.OpenChild(parent.get(), "kept", &handle, &info), NodeResult::kDone);
  const OpenNode kept(own, handle);

  SystemFolders& calls = SystemFolderCalls();
  EXPECT_EQ(calls.FinalPathOf(plain).bytes(), (folder + "\\plain").bytes());
  EXPECT_TRUE(calls.OnFixedDisk(plain));
  EXPECT_FALSE(calls.IsSystemKeptFolder(plain, parent));
  EXPECT_TRUE(calls.IsSystemKeptFolder(kept, parent));
}

}  // namespace
}  // namespace quorin::platform

#endif  // _WIN32
