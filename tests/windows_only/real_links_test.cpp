// Links as Windows makes them, where the link rows of the other tests use
// Linux's symbolic links (host) or Wine's stand-ins: a junction (a mount
// point set with FSCTL_SET_REPARSE_POINT), a symbolic link to a folder and
// one to a file (CreateSymbolicLinkW). Each is put in every place where the
// programs meet a link: the install folder's levels and what it holds, the
// payload and its library, AutoCAD's folders and the payload's fonts, the
// uninstaller's folder, and the file calls that open one. None is ever
// followed: nothing is written into, copied from or deleted in what a link
// leads to.
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/held_folders.h"
#include "core/install_folder.h"
#include "core/install_run.h"
#include "core/payload_copy.h"
#include "core/support_files.h"
#include "core/uninstall_files.h"
#include "platform/system_folders.h"
#include "tests/support/expected_texts.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_machine.h"
#include "tests/support/wide_text.h"
#include "tests/windows_only/windows_only.h"

namespace quorin {
namespace {

using platform::NodeInfo;
using platform::NodeResult;
using platform::OpenNode;
using testing::kLibrary;
using testing::LinkKind;
using testing::Narrow;
using testing::Wide;
using testing::WithPath;
using windows_only::LastError;

constexpr LinkKind kFolderLinks[] = {LinkKind::kJunction, LinkKind::kFolderSymlink};

const char* NameOf(LinkKind kind) {
  switch (kind) {
    case LinkKind::kJunction:
      return "a junction";
    case LinkKind::kFolderSymlink:
      return "a symbolic link to a folder";
    case LinkKind::kFileSymlink:
      return "a symbolic link to a file";
  }
  return "";
}

std::uint32_t TagOf(LinkKind kind) {
  return kind == LinkKind::kJunction ? platform::kReparseTagMountPoint : platform::kReparseTagSymlink;
}

bool Exists(const Text& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool MakeFolder(const Text& path) { return CreateDirectoryW(Wide(path).c_str(), nullptr) != FALSE; }

// The files below `folder` and what each holds, by their paths below it.
using Tree = std::map<std::string, std::string>;
void AddFilesBelow(const std::wstring& folder, const std::string& prefix, Tree* tree) {
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::string path = prefix + Narrow(name).bytes();
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*tree)[path + "\\"] = "";
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        AddFilesBelow(folder + L"\\" + name, path + "\\", tree);
      }
    } else {
      (*tree)[path] = testing::ReadFile(Narrow(folder + L"\\" + name));
    }
  } while (FindNextFileW(search, &data));
  FindClose(search);
}
Tree FilesBelow(const Text& folder) {
  Tree tree;
  AddFilesBelow(Wide(folder), "", &tree);
  return tree;
}

// What a link may lead to: a folder of the administrators' holding a file
// and the folders the programs write into, and a file, each checked
// unchanged afterwards.
class Elsewhere {
 public:
  explicit Elsewhere(const Text& base) : folder_(base + "\\elsewhere"), file_(base + "\\victim.dll") {
    EXPECT_TRUE(MakeFolder(folder_)) << LastError();
    // Folders of the names the programs write into, for a link followed
    // to find.
    EXPECT_TRUE(MakeFolder(folder_ + "\\Fonts"));
    EXPECT_TRUE(MakeFolder(folder_ + "\\Drv"));
    EXPECT_TRUE(MakeFolder(folder_ + "\\Q-Velmarix"));
    EXPECT_TRUE(testing::WriteFile(folder_ + "\\x.dwg", "theirs"));
    EXPECT_TRUE(testing::WriteFile(file_, "a system file"));
    folder_before_ = FilesBelow(folder_);
  }
  // Where a link of `kind` leads.
  const Text& TargetFor(LinkKind kind) const { return kind == LinkKind::kFileSymlink ? file_ : folder_; }
  void ExpectUnchanged() const {
    EXPECT_EQ(FilesBelow(folder_), folder_before_) << "written through a link";
    EXPECT_EQ(testing::ReadFile(file_), "a system file") << "written through a link";
  }

 private:
  Text folder_, file_;
  Tree folder_before_;
};

// ---- The install folder ------------------------------------------------

TEST(RealLinks, AnywhereOnTheInstallFolderRefuseTheInstallWithNothingMade) {
  QUORIN_SKIP_UNDER_WINE(
      "Wine makes no junction (FSCTL_SET_REPARSE_POINT fails with error 50) and shows a link to a file as a "
      "plain file");
  struct Place {
    const char* where;
    bool file_links_too;  // a link to a file stands there too
    // Lays out what is below `parent` ("above"); returns the link's path.
    Text (*arrange)(const Text& parent);
  };
  const Place places[] = {
      {"the folder above the chosen one", false, [](const Text& parent) { return parent; }},
      {"the chosen folder", true,
       [](const Text& parent) {
         EXPECT_TRUE(MakeFolder(parent));
         return parent + "\\Quorin";
       }},
      {"Q-Velmarix", false,
       [](const Text& parent) {
         EXPECT_TRUE(MakeFolder(parent));
         EXPECT_TRUE(MakeFolder(parent + "\\Quorin"));
         return parent + "\\Quorin\\Q-Velmarix";
       }},
      {"an entry of an earlier Q-Velmarix", true,
       [](const Text& parent) {
         EXPECT_TRUE(MakeFolder(parent));
         EXPECT_TRUE(MakeFolder(parent + "\\Quorin"));
         EXPECT_TRUE(MakeFolder(parent + "\\Quorin\\Q-Velmarix"));
         EXPECT_TRUE(testing::WriteFile(parent + "\\Quorin\\Q-Velmarix\\Quorin2010.arx", "earlier"));
         return parent + "\\Quorin\\Q-Velmarix\\" + kLibrary;
       }},
  };
  for (const LinkKind kind : {LinkKind::kJunction, LinkKind::kFolderSymlink, LinkKind::kFileSymlink}) {
    for (const Place& place : places) {
      if (kind == LinkKind::kFileSymlink && !place.file_links_too) continue;
      SCOPED_TRACE(std::string(NameOf(kind)) + " as " + place.where);
      const windows_only::ProtectedFolder base;
      ASSERT_FALSE(base.path().empty());
      const Elsewhere elsewhere(base.path());
      const Text parent = base.path() + "\\above";
      const Text link = place.arrange(parent);
      ASSERT_TRUE(testing::MakeLinkOfKind(link, elsewhere.TargetFor(kind), kind)) << LastError();

      FolderPath install;
      ASSERT_TRUE(ReadInstallFolder(parent + "\\Quorin", &install));
      testing::ScriptedMessageBoxes boxes;
      HeldFolder held;
      EXPECT_EQ(PrepareInstallFolders(install, platform::SystemFileSystem(), boxes, &held),
                FolderPreparation::kRefused);
      EXPECT_EQ(boxes.Texts(), std::vector<std::string>{WithPath(testing::kLinkRefusedFormat, link)});
      EXPECT_TRUE(held.chain.empty());
      elsewhere.ExpectUnchanged();
    }
  }
}

// ---- The payload and its library --------------------------------------

class PayloadWithLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    QUORIN_SKIP_UNDER_WINE(
        "Wine makes no junction (FSCTL_SET_REPARSE_POINT fails with error 50) and shows a link to a file as "
        "a plain file");
    base_ = std::make_unique<windows_only::ProtectedFolder>();
    ASSERT_FALSE(base().empty());
    elsewhere_ = std::make_unique<Elsewhere>(base());
    root_ = base() + "\\package";
    ASSERT_TRUE(MakeFolder(root_));
    files_.program_path = root_ + "\\SetUp.exe";
    payload_ = root_ + "\\Data";
    ASSERT_TRUE(MakeFolder(payload_));
    ASSERT_TRUE(MakeFolder(payload_ + "\\" + kLibrary));
    ASSERT_TRUE(testing::WriteFile(payload_ + "\\Quorin2010.arx", "module"));
    ASSERT_TRUE(testing::WriteFile(payload_ + "\\" + kLibrary + "\\block.dwg", "block"));
    dest_ = base() + "\\Q-Velmarix";
  }
  const Text& base() const { return base_->path(); }
  PayloadCopyJob Job() { return PayloadCopyJob{dest_, bar_}; }

  // Made once the test is known to run: none under Wine.
  std::unique_ptr<windows_only::ProtectedFolder> base_;
  std::unique_ptr<Elsewhere> elsewhere_;
  Text root_, payload_, dest_;
  testing::ProgramFiles files_;
  testing::CountingProgressBar bar_;
};

// A payload file that is a link is a file that cannot be copied: asked
// about, left out on Ignore; a library entry that is one, and a library
// folder that is one, copy nothing.
TEST_F(PayloadWithLinks, AreNeverCopiedFrom) {
  ASSERT_TRUE(testing::MakeLinkOfKind(payload_ + "\\linked.arx",
                                      elsewhere_->TargetFor(LinkKind::kFileSymlink), LinkKind::kFileSymlink))
      << LastError();
  ASSERT_TRUE(testing::MakeLinkOfKind(payload_ + "\\" + kLibrary + "\\linked.dwg",
                                      elsewhere_->TargetFor(LinkKind::kFileSymlink), LinkKind::kFileSymlink))
      << LastError();
  testing::ScriptedMessageBoxes boxes({BoxAnswer::kIgnore});
  EXPECT_TRUE(CopyPayloadFiles(Job(), files_, boxes));
  CopyExtensionLibrary(Job(), files_, boxes);
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{WithPath(testing::kCopyFailedFormat, dest_ + "\\linked.arx")});
  EXPECT_EQ(FilesBelow(dest_), (Tree{{"Quorin2010.arx", "module"},
                                     {std::string(kLibrary) + "\\", ""},
                                     {std::string(kLibrary) + "\\block.dwg", "block"}}));
  elsewhere_->ExpectUnchanged();

  for (const LinkKind kind : kFolderLinks) {
    SCOPED_TRACE(NameOf(kind));
    windows_only::RemoveTree(dest_);
    windows_only::RemoveTree(payload_ + "\\" + kLibrary);
    ASSERT_TRUE(testing::MakeLinkOfKind(payload_ + "\\" + kLibrary, elsewhere_->TargetFor(kind), kind))
        << LastError();
    testing::ScriptedMessageBoxes library_boxes({BoxAnswer::kIgnore});
    EXPECT_TRUE(CopyPayloadFiles(Job(), files_, library_boxes));
    CopyExtensionLibrary(Job(), files_, library_boxes);
    EXPECT_FALSE(Exists(dest_ + "\\" + kLibrary + "\\x.dwg"));
    elsewhere_->ExpectUnchanged();
  }
}

// An installed file that is a link loses its name to the new copy; what
// it led to keeps its bytes.
TEST_F(PayloadWithLinks, AsInstalledFilesAreReplacedNeverWrittenThrough) {
  ASSERT_TRUE(MakeFolder(dest_));
  ASSERT_TRUE(testing::MakeLinkOfKind(dest_ + "\\Quorin2010.arx",
                                      elsewhere_->TargetFor(LinkKind::kFileSymlink), LinkKind::kFileSymlink))
      << LastError();
  testing::ScriptedMessageBoxes boxes;
  EXPECT_TRUE(CopyPayloadFiles(Job(), files_, boxes));
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(GetFileAttributesW(Wide(dest_ + "\\Quorin2010.arx").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(testing::ReadFile(dest_ + "\\Quorin2010.arx"), "module");
  elsewhere_->ExpectUnchanged();
}

// ---- AutoCAD's folders ---------------------------------------------------

// Where users may change an AutoCAD folder they may put a link where the
// fonts and the plot driver go, or make a payload font one: nothing is
// written through it, and what is no link still gets its file.
TEST_F(PayloadWithLinks, InAutoCadsFoldersOrAsPayloadFontsAreNeverWrittenThrough) {
  ASSERT_TRUE(testing::WriteFile(payload_ + "\\Quorin_HZ.shx", "chinese font"));
  ASSERT_TRUE(testing::WriteFile(payload_ + "\\Quorin.prt5", "driver"));
  struct Place {
    const char* where;
    LinkKind kind;
    const char* link;  // below the AutoCAD folder; "" for the folder itself
  };
  const Place places[] = {
      {"Fonts", LinkKind::kJunction, "\\Fonts"},
      {"Fonts", LinkKind::kFolderSymlink, "\\Fonts"},
      {"the AutoCAD folder", LinkKind::kJunction, ""},
      {"the AutoCAD folder", LinkKind::kFolderSymlink, ""},
      {"the plot driver", LinkKind::kFileSymlink, "\\Drv\\pdfplot9.hdi"},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(std::string(NameOf(place.kind)) + " as " + place.where);
    const Text acad = base() + "\\AutoCAD 2008";
    windows_only::RemoveTree(acad);
    ASSERT_TRUE(MakeFolder(acad));
    ASSERT_TRUE(MakeFolder(acad + "\\Fonts"));
    ASSERT_TRUE(MakeFolder(acad + "\\Drv"));
    const Text link = acad + place.link;
    windows_only::RemoveTree(link);
    ASSERT_TRUE(testing::MakeLinkOfKind(link, elsewhere_->TargetFor(place.kind), place.kind)) << LastError();
    testing::ScriptedMessageBoxes boxes;
    CopySupportFiles(acad, /*plot_driver=*/true, files_, boxes);
    EXPECT_TRUE(boxes.Texts().empty());
    elsewhere_->ExpectUnchanged();
    if (*place.link == '\0') continue;
    if (place.kind != LinkKind::kFileSymlink) {
      EXPECT_EQ(testing::ReadFile(acad + "\\Drv\\pdfplot9.hdi"), "driver");
    } else {
      EXPECT_EQ(testing::ReadFile(acad + "\\Fonts\\Quorin_HZ.shx"), "chinese font");
    }
  }

  // A payload font that is a link is not copied; the other one is.
  windows_only::RemoveTree(base() + "\\AutoCAD 2008");
  const Text acad = base() + "\\AutoCAD 2008";
  ASSERT_TRUE(MakeFolder(acad));
  ASSERT_TRUE(MakeFolder(acad + "\\Fonts"));
  ASSERT_TRUE(MakeFolder(acad + "\\Drv"));
  ASSERT_TRUE(testing::MakeLinkOfKind(payload_ + "\\Quorin_EN.shx",
                                      elsewhere_->TargetFor(LinkKind::kFileSymlink), LinkKind::kFileSymlink))
      << LastError();
  testing::ScriptedMessageBoxes boxes;
  CopySupportFiles(acad, /*plot_driver=*/false, files_, boxes);
  EXPECT_EQ(FilesBelow(acad),
            (Tree{{"Drv\\", ""}, {"Fonts\\", ""}, {"Fonts\\Quorin_HZ.shx", "chinese font"}}));
}

// ---- The uninstaller -----------------------------------------------------

// Links inside the install folder go as links, what they lead to stays;
// an install folder reached through a link is no install folder.
TEST(RealLinks, TheUninstallerRemovesLinksAsLinksAndWalksThroughNone) {
  QUORIN_SKIP_UNDER_WINE(
      "Wine makes no junction (FSCTL_SET_REPARSE_POINT fails with error 50) and deletes through a link");
  for (const LinkKind kind : {LinkKind::kJunction, LinkKind::kFolderSymlink, LinkKind::kFileSymlink}) {
    SCOPED_TRACE(NameOf(kind));
    const windows_only::ProtectedFolder base;
    ASSERT_FALSE(base.path().empty());
    const Elsewhere elsewhere(base.path());
    platform::FileSystem& files = platform::SystemFileSystem();
    const Text install = windows_only::PreparedInstall(base.path());
    ASSERT_FALSE(install.empty());
    ASSERT_TRUE(MakeFolder(install + "\\lib"));
    ASSERT_TRUE(testing::MakeLinkOfKind(install + "\\lib\\link", elsewhere.TargetFor(kind), kind))
        << LastError();

    if (kind != LinkKind::kFileSymlink) {
      // The same install folder reached through a link to the chosen folder.
      ASSERT_TRUE(testing::MakeLinkOfKind(base.path() + "\\linked", base.path() + "\\Quorin", kind))
          << LastError();
      HeldInstallFolder through_link;
      EXPECT_EQ(OpenInstallFolder(base.path() + "\\linked\\Q-Velmarix", files, &through_link),
                Reached::kLink);
      through_link.chain.clear();
      ASSERT_TRUE(RemoveDirectoryW(Wide(base.path() + "\\linked").c_str())) << LastError();
    }

    HeldInstallFolder held;
    ASSERT_EQ(OpenInstallFolder(install, files, &held), Reached::kOpened);
    testing::ScriptedMessageBoxes boxes;
    EXPECT_EQ(RemoveInstallFolder(held, "", files, platform::SystemFolderCalls(), boxes),
              RemovalOutcome::kDone);
    held.chain.clear();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_FALSE(Exists(install));
    elsewhere.ExpectUnchanged();
  }
}

// ---- The file calls ----------------------------------------------------

// The handle opened on a link is the link's: its reparse tag says which
// kind, and a file link is never opened as a file to read or write.
TEST(RealLinks, TheirTagsAreReadThroughTheHandleAndFileLinksAreNeverOpenedAsFiles) {
  QUORIN_SKIP_UNDER_WINE("Wine opens a link as what it leads to and shows a link to a file as a plain file");
  const windows_only::ProtectedFolder base;
  ASSERT_FALSE(base.path().empty());
  const Elsewhere elsewhere(base.path());
  platform::FileSystem& files = platform::SystemFileSystem();
  OpenNode folder;
  ASSERT_EQ(OpenFolderFromRoot(files, base.path(), &folder), Reached::kOpened);
  for (const LinkKind kind : {LinkKind::kJunction, LinkKind::kFolderSymlink, LinkKind::kFileSymlink}) {
    SCOPED_TRACE(NameOf(kind));
    const Text name = Text::Format("link%d", static_cast<int>(kind));
    ASSERT_TRUE(testing::MakeLinkOfKind(base.path() + "\\" + name, elsewhere.TargetFor(kind), kind))
        << LastError();
    platform::NodeHandle child = platform::kNoNode;
    NodeInfo info;
    ASSERT_EQ(files.OpenChild(folder.get(), name, &child, &info), NodeResult::kDone);
    const OpenNode opened(files, child);
    EXPECT_NE(info.attributes & platform::kAttrReparsePoint, 0u);
    EXPECT_EQ(info.reparse_tag, TagOf(kind));
    EXPECT_TRUE(platform::IsLinkAttributes(info.attributes, info.reparse_tag));

    if (kind != LinkKind::kFileSymlink) continue;
    for (const platform::FileAccess access : {platform::FileAccess::kRead, platform::FileAccess::kWrite}) {
      platform::NodeHandle file = platform::kNoNode;
      NodeInfo file_info;
      EXPECT_EQ(files.OpenFile(folder.get(), name, access, &file, &file_info), NodeResult::kFailed);
      EXPECT_EQ(file, platform::kNoNode);
      EXPECT_EQ(file_info.reparse_tag, platform::kReparseTagSymlink);
      if (file != platform::kNoNode) files.CloseNode(file);
    }
  }
  folder.Close();
  elsewhere.ExpectUnchanged();
}

}  // namespace
}  // namespace quorin
