// Links and hidden files in the payload, and what the file system must do
// for them: a junction or symbolic link is never copied (the program would
// copy, with its rights, whatever it leads to), a hidden or system file is
// installed again on the next run. Linux symbolic links stand for both
// kinds of link on the host; Wine shows a Unix link to a folder as a
// reparse point and a link to a file as a plain file, so the file links
// are proven on the host only.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/payload_copy.h"
#include "core/preinstall_checks.h"
#include "core/support_files.h"
#include "platform/forwarding_files.h"
#include "tests/support/expected_texts.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_machine.h"

namespace quorin {
namespace {

using platform::kAttrHidden;
using platform::kAttrReadOnly;
using platform::kAttrReparsePoint;
using platform::kAttrSystem;
using testing::kLibrary;
using testing::ScriptedMessageBoxes;

class PayloadLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::LayOutProgramFolder(files_, "", &root_, &payload_));
    dest_ = root_ + "\\Q-Velmarix";
    secret_ = root_ + "\\secret";
    ASSERT_TRUE(files_.MakeDirectory(secret_));
    Put(secret_ + "\\secret.arx", "only administrators may read this");
    ASSERT_TRUE(files_.SetAttributes(secret_ + "\\secret.arx", kAttrReadOnly));
  }
  void TearDown() override { files_.SetAttributes(secret_ + "\\secret.arx", platform::kAttrNormal); }

  void Put(const Text& path, const std::string& bytes) {
    ASSERT_TRUE(testing::WriteFile(path, bytes)) << path.bytes();
  }
  PayloadCopyJob Job() { return PayloadCopyJob{dest_, bar_}; }
  // The box of a file that cannot be copied, as the user reads it.
  static Text CopyFailedText(const Text& target) {
    return Text(testing::WithPath(testing::kCopyFailedFormat, target));
  }
  bool Has(const Text& path) { return files_.Exists(path); }

  Text root_, payload_, dest_, secret_;
  testing::ProgramFiles files_;
  testing::CountingProgressBar bar_;
};

// Thumbs.db and desktop.ini are hidden and system: Windows refuses to
// replace such a file, so the second run must clear the bits first.
TEST_F(PayloadLinks, AJunctionALinkAndHiddenFilesInstalledTwice) {
  ASSERT_TRUE(files_.MakeDirectory(payload_));
  ASSERT_TRUE(files_.MakeDirectory(payload_ + "\\" + kLibrary));
  const Text library = payload_ + "\\" + kLibrary;
  ASSERT_TRUE(testing::MakeLink(payload_ + "\\Linked.dir", secret_));                   // a junction
  ASSERT_TRUE(testing::MakeLink(payload_ + "\\linked.arx", secret_ + "\\secret.arx"));  // a link
  ASSERT_TRUE(testing::MakeLink(library + "\\linked.dwg", secret_ + "\\secret.arx"));
  ASSERT_TRUE(testing::MakeLink(library + "\\Linked.dir", secret_));

  for (const char* version : {"first", "second"}) {
    SCOPED_TRACE(version);
    // Windows refuses to write over a hidden or system file by its path
    // (CREATE_ALWAYS): the payload's own are laid out anew.
    files_.SetAttributes(payload_ + "\\Thumbs.db", platform::kAttrNormal);
    files_.SetAttributes(library + "\\desktop.ini", platform::kAttrNormal);
    Put(payload_ + "\\Quorin2010.arx", version);
    Put(payload_ + "\\Thumbs.db", version);
    Put(library + "\\desktop.ini", version);
    ASSERT_TRUE(files_.SetAttributes(payload_ + "\\Thumbs.db", kAttrHidden | kAttrSystem));
    ASSERT_TRUE(files_.SetAttributes(library + "\\desktop.ini", kAttrHidden | kAttrSystem));

    // The link to a file cannot be copied: asked, and left out on Ignore;
    // the library's links go silently, as its failures do. Wine shows a
    // link to a file as the file.
    ScriptedMessageBoxes boxes({BoxAnswer::kIgnore});
    EXPECT_TRUE(CopyPayloadFiles(Job(), files_, boxes));
    CopyExtensionLibrary(Job(), files_, boxes);
    std::vector<Text> asked;
    for (const testing::ShownBox& box : boxes.shown()) asked.push_back(box.text);
    EXPECT_EQ(asked, !testing::UnderWine() ? std::vector<Text>{CopyFailedText(dest_ + "\\linked.arx")}
                                           : std::vector<Text>{});

    EXPECT_EQ(testing::ReadFile(dest_ + "\\Quorin2010.arx"), version);
    EXPECT_EQ(testing::ReadFile(dest_ + "\\Thumbs.db"), version);
    EXPECT_EQ(testing::ReadFile(dest_ + "\\" + kLibrary + "\\desktop.ini"), version);
    EXPECT_FALSE(Has(dest_ + "\\Linked.dir"));
    EXPECT_FALSE(Has(dest_ + "\\" + kLibrary + "\\Linked.dir"));
    if (!testing::UnderWine()) {
      // The copy carries the source's bits, as CopyFile does.
      EXPECT_EQ(files_.GetAttributes(dest_ + "\\Thumbs.db") & (kAttrHidden | kAttrSystem),
                kAttrHidden | kAttrSystem);
      EXPECT_FALSE(Has(dest_ + "\\linked.arx"));
      EXPECT_FALSE(Has(dest_ + "\\" + kLibrary + "\\linked.dwg"));
      // Nothing was done to what the links lead to.
      EXPECT_NE(files_.GetAttributes(secret_ + "\\secret.arx") & kAttrReadOnly, 0u);
    }
  }
}

// A payload file is opened through the payload folder's handle, as the
// name itself: one swapped for a link after the listing, or one with a
// second name (whose data anyone who can write that name chose), is a file
// that cannot be copied, asked about, and left out on Ignore, also when
// Retry finds it as it was; nothing is done to what it leads to.
TEST_F(PayloadLinks, ASourceSwappedForALinkOrWithASecondNameIsNotCopied) {
  if (testing::UnderWine()) GTEST_SKIP() << "needs Windows: Wine shows a link to a file as a plain file";
  class SwapAfterListing final : public platform::ForwardingFileSystem {
   public:
    SwapAfterListing(platform::FileSystem& real, Text payload, Text secret)
        : ForwardingFileSystem(real), payload_(std::move(payload)), secret_(std::move(secret)) {}
    bool ListChildren(platform::NodeHandle folder, std::vector<platform::DirEntry>* entries) override {
      const bool listed = real().ListChildren(folder, entries);
      if (!swapped_ && listed) {
        swapped_ = true;
        EXPECT_TRUE(testing::RenameForTest(payload_ + "\\swapped.arx", payload_ + "\\swapped.old"));
        EXPECT_TRUE(testing::MakeLink(payload_ + "\\swapped.arx", secret_ + "\\secret.arx"));
      }
      return listed;
    }

   private:
    Text payload_, secret_;
    bool swapped_ = false;
  };
  ASSERT_TRUE(files_.MakeDirectory(payload_));
  Put(payload_ + "\\Quorin2010.arx", "arx");
  Put(payload_ + "\\swapped.arx", "listed as a file");
  ASSERT_TRUE(testing::MakeHardLink(payload_ + "\\linked.arx", secret_ + "\\secret.arx"));
  SwapAfterListing swapping(files_, payload_, secret_);

  ScriptedMessageBoxes boxes({BoxAnswer::kRetry, BoxAnswer::kIgnore, BoxAnswer::kIgnore});
  ASSERT_TRUE(CopyPayloadFiles(Job(), swapping, boxes));
  // In listing order, which the file system chooses: the first one twice.
  ASSERT_EQ(boxes.shown().size(), 3u);
  EXPECT_EQ(boxes.shown()[0].text, boxes.shown()[1].text);
  std::set<std::string> asked;
  for (const testing::ShownBox& box : boxes.shown()) asked.insert(box.text.bytes());
  EXPECT_EQ(asked, (std::set<std::string>{CopyFailedText(dest_ + "\\linked.arx").bytes(),
                                          CopyFailedText(dest_ + "\\swapped.arx").bytes()}));
  EXPECT_EQ(testing::ReadFile(dest_ + "\\Quorin2010.arx"), "arx");
  EXPECT_FALSE(Has(dest_ + "\\swapped.arx"));
  EXPECT_FALSE(Has(dest_ + "\\linked.arx"));
  // Not even its read-only bit was cleared through either name.
  EXPECT_NE(files_.GetAttributes(secret_ + "\\secret.arx") & kAttrReadOnly, 0u);
}

TEST_F(PayloadLinks, ADataFolderThatIsALinkIsNoPayload) {
  Put(secret_ + "\\Quorin2010.arx", "secret module");
  ASSERT_TRUE(testing::MakeLink(payload_, secret_));
  ScriptedMessageBoxes boxes;
  Text folder;
  EXPECT_FALSE(LocatePayloadFolder(files_, boxes, &folder));
  EXPECT_FALSE(CopyPayloadFiles(Job(), files_, boxes));
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[1].kind, testing::ShownBox::kOk);
  EXPECT_FALSE(Has(dest_));
}

TEST_F(PayloadLinks, ALibraryFolderThatIsALinkIsNotCopied) {
  ASSERT_TRUE(files_.MakeDirectory(payload_));
  Put(payload_ + "\\Quorin2010.arx", "arx");
  ASSERT_TRUE(testing::MakeLink(payload_ + "\\" + kLibrary, secret_));
  ScriptedMessageBoxes boxes;
  ASSERT_TRUE(CopyPayloadFiles(Job(), files_, boxes));
  bar_.steps = 0;
  CopyExtensionLibrary(Job(), files_, boxes);
  EXPECT_FALSE(Has(dest_ + "\\" + kLibrary + "\\secret.arx"));
  EXPECT_EQ(bar_.steps, 0);
  EXPECT_TRUE(boxes.shown().empty());
}

// A deduplicated file or a cloud placeholder (a payload unpacked on a
// synchronised Desktop) is a reparse point but no link: an ordinary file,
// copied like any. Only the host can make one here.
TEST_F(PayloadLinks, ReparsePointsThatAreNoLinksAreCopiedLikeAnyFile) {
  if (!testing::OnHostBackend()) GTEST_SKIP() << "Wine makes no reparse point but links";
  const Text library = payload_ + "\\" + kLibrary;
  const Text acad = root_ + "\\AutoCAD 2008";
  for (const Text& folder : {payload_, library, acad, acad + "\\Fonts", acad + "\\Drv"}) {
    ASSERT_TRUE(files_.MakeDirectory(folder));
  }
  Put(payload_ + "\\Quorin2010.arx", "deduplicated");
  Put(library + "\\block.dwg", "in the cloud");
  Put(payload_ + "\\Quorin_EN.shx", "font");
  Put(payload_ + "\\Quorin.prt5", "driver");
  testing::MarkReparsePoint(payload_ + "\\Quorin2010.arx", platform::kReparseTagDedup);
  testing::MarkReparsePoint(library + "\\block.dwg", platform::kReparseTagCloud);
  testing::MarkReparsePoint(payload_ + "\\Quorin_EN.shx", platform::kReparseTagCloud);
  testing::MarkReparsePoint(payload_ + "\\Quorin.prt5", platform::kReparseTagDedup);
  EXPECT_FALSE(testing::IsLinkPath(files_, payload_ + "\\Quorin2010.arx"));

  ScriptedMessageBoxes boxes;
  ASSERT_TRUE(CopyPayloadFiles(Job(), files_, boxes));
  CopyExtensionLibrary(Job(), files_, boxes);
  CopySupportFiles(acad, true, files_, boxes);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(testing::ReadFile(dest_ + "\\Quorin2010.arx"), "deduplicated");
  EXPECT_EQ(testing::ReadFile(dest_ + "\\" + kLibrary + "\\block.dwg"), "in the cloud");
  EXPECT_EQ(testing::ReadFile(acad + "\\Fonts\\Quorin_EN.shx"), "font");
  EXPECT_EQ(testing::ReadFile(acad + "\\Drv\\" + kPlotDriverTarget), "driver");
}

// What the host backend does where Wine is not Windows. Every case runs as
// root here, whom Windows refuses all the same.
TEST(HostFileSystemLikeWindows, HiddenOrSystemTargetsRefuseCopiesUntilTheBitsGo) {
  if (!testing::OnHostBackend()) GTEST_SKIP() << "Wine replaces hidden and system files";
  testing::ProgramFiles files;
  const Text folder = testing::MakeScratchFolder();
  ASSERT_TRUE(testing::WriteFile(folder + "\\new", "new"));
  const std::uint32_t refusing[] = {kAttrHidden, kAttrSystem, kAttrHidden | kAttrSystem, kAttrReadOnly};
  for (std::uint32_t bits : refusing) {
    SCOPED_TRACE(bits);
    const Text target = folder + "\\target";
    ASSERT_TRUE(testing::WriteFile(target, "old"));
    ASSERT_TRUE(files.SetAttributes(target, bits));
    EXPECT_EQ(files.GetAttributes(target) & bits, bits);
    EXPECT_FALSE(files.CopyFileTo(folder + "\\new", target, false));
    EXPECT_EQ(testing::ReadFile(target), "old");
    ASSERT_TRUE(files.SetAttributes(target, platform::kAttrNormal));
    EXPECT_TRUE(files.CopyFileTo(folder + "\\new", target, false));
    EXPECT_EQ(testing::ReadFile(target), "new");
  }
}

TEST(HostFileSystemLikeWindows, LinksAreReparsePointsWithTheirOwnSecurity) {
  testing::ProgramFiles files;
  const Text folder = testing::MakeScratchFolder();
  ASSERT_TRUE(files.MakeDirectory(folder + "\\target.dir"));
  ASSERT_TRUE(testing::WriteFile(folder + "\\target.txt", "x"));
  ASSERT_TRUE(testing::MakeLink(folder + "\\junction", folder + "\\target.dir"));
  ASSERT_TRUE(testing::MakeLink(folder + "\\link.txt", folder + "\\target.txt"));

  EXPECT_EQ(files.GetAttributes(folder + "\\junction") & (kAttrReparsePoint | platform::kAttrDirectory),
            kAttrReparsePoint | platform::kAttrDirectory);
  EXPECT_TRUE(testing::IsLinkPath(files, folder + "\\junction"));
  EXPECT_FALSE(testing::IsLinkPath(files, folder + "\\target.dir"));
  EXPECT_EQ(files.GetAttributes(folder + "\\target.dir") & kAttrReparsePoint, 0u);
  if (testing::UnderWine()) return;  // Wine shows a file link as a plain file
  EXPECT_TRUE(testing::IsLinkPath(files, folder + "\\link.txt"));
  EXPECT_EQ(files.GetAttributes(folder + "\\link.txt") & (kAttrReparsePoint | platform::kAttrDirectory),
            kAttrReparsePoint);
  EXPECT_EQ(files.SetSecurity(folder + "\\junction", platform::ProgramFilesSecurity()),
            platform::SecurityResult::kLink);
  EXPECT_EQ(files.SetSecurity(folder + "\\link.txt", platform::ProgramFilesSecurity()),
            platform::SecurityResult::kLink);
}

TEST(HostFileSystemLikeWindows, WhatTheProgramMakesIsAdministratorsAndInheritsItsFolder) {
  if (!testing::OnHostBackend()) GTEST_SKIP() << "Wine keeps no owners";
  testing::ProgramFiles files;
  const Text folder = testing::MakeScratchFolder() + "\\protected";
  ASSERT_TRUE(files.MakeDirectory(folder));
  ASSERT_EQ(files.SetSecurity(folder, platform::ProgramFilesSecurity()), platform::SecurityResult::kDone);
  platform::FileSecurity read;
  ASSERT_TRUE(files.GetSecurity(folder, &read));
  EXPECT_EQ(read, platform::ProgramFilesSecurity());

  ASSERT_TRUE(files.MakeDirectory(folder + "\\sub"));
  ASSERT_TRUE(testing::WriteFile(folder + "\\source", "x"));
  ASSERT_TRUE(files.CopyFileTo(folder + "\\source", folder + "\\sub\\copy", false));
  ASSERT_TRUE(files.GetSecurity(folder + "\\sub", &read));
  const platform::FileSecurity sub =
      platform::InheritedSecurity(platform::ProgramFilesSecurity(), true, platform::kSidAdministrators);
  EXPECT_EQ(read, sub) << platform::Describe(read);
  ASSERT_TRUE(files.GetSecurity(folder + "\\sub\\copy", &read));
  EXPECT_EQ(read, platform::InheritedSecurity(sub, false, platform::kSidAdministrators));
  EXPECT_EQ(read.entries.size(), 3u);
  for (const platform::AccessEntry& entry : read.entries) EXPECT_EQ(entry.flags, platform::kInherited);
}

}  // namespace
}  // namespace quorin
