// The fonts and the 2008 plot driver copied into AutoCAD's own folders, over
// real folders that stand in for AutoCAD installations.
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/support_files.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_files.h"
#include "tests/support/test_machine.h"

namespace quorin {
namespace {

using Tree = std::map<std::string, std::string>;  // relative path -> bytes

const std::string kEnglishFont("EN font\0\x1A\xFF", 10);
const std::string kChineseFont("HZ font \xBA\xBA\xD7\xD6", 12);  // 汉字
const std::string kPlotDriver("driver\r\n\0\x81\x5C\r\n", 13);
const std::string kAutodeskDriver = "Autodesk's own pdfplot9.hdi";

class SupportFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::LayOutProgramFolder(
        files_, "",
        {{"Quorin_EN.shx", kEnglishFont}, {"Quorin_HZ.shx", kChineseFont}, {"Quorin.prt5", kPlotDriver}},
        &root_));

    acad_ = root_ + "\\Autodesk";
    ASSERT_TRUE(files().MakeDirectory(acad_));
    AddAcad(2008, "AutoCAD 2008");
    AddAcad(2008, "AutoCAD 2008 without Fonts", /*fonts=*/false);
    AddAcad(2009, "AutoCAD 2009");
    AddAcad(2018, "AutoCAD 2018");
    AddAcad(2021, "AutoCAD 2021");
  }
  testing::ProgramFiles& files() { return files_; }

  void AddAcad(int year, const char* name, bool fonts = true) {
    const Text folder = acad_ + "\\" + name;
    ASSERT_TRUE(files().MakeDirectory(folder));
    if (fonts) ASSERT_TRUE(files().MakeDirectory(folder + "\\Fonts"));
    ASSERT_TRUE(files().MakeDirectory(folder + "\\Drv"));
    ASSERT_TRUE(testing::WriteFile(folder + "\\Drv\\pdfplot9.hdi", kAutodeskDriver));
    table_.AddInstallation(year, Text::Format("SOFTWARE\\Autodesk\\AutoCAD\\R%d\\", year), folder);
  }

  // Every file below `folder`, by its path relative to it.
  Tree FilesBelow(const Text& folder, const std::string& relative = "") {
    Tree tree;
    testing::DirSearch search(files(), folder + "\\*.*");
    for (bool more = search.valid(); more; more = search.Next()) {
      const platform::DirEntry entry = search.entry();
      if (entry.name == "." || entry.name == "..") continue;
      const std::string path = relative + entry.name.bytes();
      if (entry.attributes & platform::kAttrDirectory) {
        const Tree below = FilesBelow(folder + "\\" + entry.name, path + "\\");
        tree.insert(below.begin(), below.end());
      } else {
        tree[path] = testing::ReadFile(folder + "\\" + entry.name);
      }
    }
    return tree;
  }

  static ReleaseSelection Select(const std::vector<int>& years) {
    ReleaseSelection selection{};
    for (int year : years) selection[ReleaseIndex(year)] = 1;
    return selection;
  }

  Text root_, acad_;
  testing::ProgramFiles files_;
  AcadReleaseTable table_;
};

struct SelectionCase {
  const char* name;
  std::vector<int> selected;
  Tree added;  // files that the run adds or replaces below the AutoCAD folders
};
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class SupportFilesForSelection : public SupportFiles, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SupportFilesForSelection, CopiesIntoEveryFolderOfTheSelectedReleases) {
  Tree expected = FilesBelow(acad_);
  for (const auto& [path, bytes] : GetParam().added) expected[path] = bytes;

  testing::ScriptedMessageBoxes boxes;
  InstallSupportFiles(table_, Select(GetParam().selected), files(), boxes);
  EXPECT_EQ(FilesBelow(acad_), expected);
  // A second installation changes nothing more.
  InstallSupportFiles(table_, Select(GetParam().selected), files(), boxes);
  EXPECT_EQ(FilesBelow(acad_), expected);
  EXPECT_TRUE(boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Selections, SupportFilesForSelection,
    ::testing::Values(SelectionCase{"Releases2018And2021",
                                    {2018, 2021},
                                    {{"AutoCAD 2018\\Fonts\\Quorin_EN.shx", kEnglishFont},
                                     {"AutoCAD 2018\\Fonts\\Quorin_HZ.shx", kChineseFont},
                                     {"AutoCAD 2021\\Fonts\\Quorin_EN.shx", kEnglishFont},
                                     {"AutoCAD 2021\\Fonts\\Quorin_HZ.shx", kChineseFont}}},
                      // The second 2008 folder has no Fonts: its driver is still replaced.
                      SelectionCase{"Release2008TakesThePlotDriver",
                                    {2008},
                                    {{"AutoCAD 2008\\Fonts\\Quorin_EN.shx", kEnglishFont},
                                     {"AutoCAD 2008\\Fonts\\Quorin_HZ.shx", kChineseFont},
                                     {"AutoCAD 2008\\Drv\\pdfplot9.hdi", kPlotDriver},
                                     {"AutoCAD 2008 without Fonts\\Drv\\pdfplot9.hdi", kPlotDriver}}},
                      SelectionCase{"Release2009AloneTakesNoDriver",
                                    {2009},
                                    {{"AutoCAD 2009\\Fonts\\Quorin_EN.shx", kEnglishFont},
                                     {"AutoCAD 2009\\Fonts\\Quorin_HZ.shx", kChineseFont}}},
                      SelectionCase{"SelectedReleaseWithoutFolder", {2010}, {}},
                      SelectionCase{"NothingSelected", {}, {}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// The user's choice is a flag per release: any nonzero one selects it.
TEST_F(SupportFiles, AnyNonzeroFlagSelectsARelease) {
  ReleaseSelection selection{};
  selection[ReleaseIndex(2008)] = -1;
  selection[ReleaseIndex(2009)] = 0;
  selection[ReleaseIndex(2018)] = 2;
  selection[ReleaseIndex(2021)] = INT32_MIN;
  Tree expected = FilesBelow(acad_);
  for (const char* folder : {"AutoCAD 2008", "AutoCAD 2018", "AutoCAD 2021"}) {
    expected[std::string(folder) + "\\Fonts\\Quorin_EN.shx"] = kEnglishFont;
    expected[std::string(folder) + "\\Fonts\\Quorin_HZ.shx"] = kChineseFont;
  }
  expected["AutoCAD 2008\\Drv\\pdfplot9.hdi"] = kPlotDriver;
  expected["AutoCAD 2008 without Fonts\\Drv\\pdfplot9.hdi"] = kPlotDriver;

  testing::ScriptedMessageBoxes boxes;
  InstallSupportFiles(table_, selection, files(), boxes);
  EXPECT_EQ(FilesBelow(acad_), expected);
}

// A font or the plot driver of the payload that is a symbolic link is not
// copied (the program would copy, with its rights, whatever the link leads
// to), silently like any failed copy: what AutoCAD's folder holds in its
// place stays, and the files that are no links are still copied.
TEST_F(SupportFiles, APayloadFileThatIsALinkIsNotCopied) {
  if (testing::UnderWine()) GTEST_SKIP() << "needs Windows: Wine shows a link to a file as a plain file";
  const Text secret = root_ + "\\secret.txt";
  ASSERT_TRUE(testing::WriteFile(secret, "only administrators may read this"));
  const Text package = root_ + "\\linked";
  ASSERT_TRUE(files().MakeDirectory(package));
  ASSERT_TRUE(files().MakeDirectory(package + "\\Data"));
  ASSERT_TRUE(testing::MakeLink(package + "\\Data\\Quorin_EN.shx", secret));
  ASSERT_TRUE(testing::WriteFile(package + "\\Data\\Quorin_HZ.shx", kChineseFont));
  ASSERT_TRUE(testing::MakeLink(package + "\\Data\\Quorin.prt5", secret));
  files_.program_path = package + "\\SetUp.exe";
  ASSERT_TRUE(testing::WriteFile(acad_ + "\\AutoCAD 2008\\Fonts\\Quorin_EN.shx", "an earlier font"));

  Tree expected = FilesBelow(acad_);
  expected["AutoCAD 2008\\Fonts\\Quorin_HZ.shx"] = kChineseFont;
  testing::ScriptedMessageBoxes boxes;
  InstallSupportFiles(table_, Select({2008}), files(), boxes);
  EXPECT_EQ(FilesBelow(acad_), expected);
  EXPECT_TRUE(boxes.shown().empty());
}

// A payload font with a second name elsewhere is not copied either: whoever
// may write that other name chose what it holds. The other font goes in.
TEST_F(SupportFiles, APayloadFontWithASecondNameIsNotCopied) {
  if (testing::UnderWine()) GTEST_SKIP() << "needs Windows: Wine 8 reports no second name";
  const Text secret = root_ + "\\secret.txt";
  ASSERT_TRUE(testing::WriteFile(secret, "only administrators may read this"));
  const Text package = root_ + "\\linked";
  ASSERT_TRUE(files().MakeDirectory(package));
  ASSERT_TRUE(files().MakeDirectory(package + "\\Data"));
  ASSERT_TRUE(testing::MakeHardLink(package + "\\Data\\Quorin_EN.shx", secret));
  ASSERT_TRUE(testing::WriteFile(package + "\\Data\\Quorin_HZ.shx", kChineseFont));
  files_.program_path = package + "\\SetUp.exe";

  Tree expected = FilesBelow(acad_);
  expected["AutoCAD 2018\\Fonts\\Quorin_HZ.shx"] = kChineseFont;
  testing::ScriptedMessageBoxes boxes;
  InstallSupportFiles(table_, Select({2018}), files(), boxes);
  EXPECT_EQ(FilesBelow(acad_), expected);
  EXPECT_TRUE(boxes.shown().empty());
}

// Where users may change an AutoCAD folder, they may put a link where the
// program writes. A link as a level of the AutoCAD folder, as its Fonts or
// Drv, or as a target, and a target with a second name elsewhere, leave
// that file (or that installation) alone, silently; nothing is written
// outside AutoCAD's folders, and the other installations get their fonts.
TEST_F(SupportFiles, LinksOnTheWayOrAsTargetsAreNeverWrittenThrough) {
  struct Case {
    const char* state;
    bool not_under_wine;  // Wine shows a link to a file as a plain file
    // Lays out the attack on `acad` ("AutoCAD 2008"), leading to `elsewhere`.
    std::function<void(const Text& acad, const Text& elsewhere)> arrange;
    Tree added_in_2008;  // what the 2008 installation still gets
  };
  const Case cases[] = {
      {"Fonts is a link",
       false,
       [&](const Text& acad, const Text& elsewhere) {
         ASSERT_TRUE(testing::RenameForTest(acad + "\\Fonts", root_ + "\\moved"));
         ASSERT_TRUE(testing::MakeLink(acad + "\\Fonts", elsewhere));
       },
       {{"AutoCAD 2008\\Drv\\pdfplot9.hdi", kPlotDriver}}},
      {"Drv is a link",
       false,
       [&](const Text& acad, const Text& elsewhere) {
         ASSERT_TRUE(testing::RenameForTest(acad + "\\Drv", root_ + "\\moved"));
         ASSERT_TRUE(testing::MakeLink(acad + "\\Drv", elsewhere));
       },
       {{"AutoCAD 2008\\Fonts\\Quorin_EN.shx", kEnglishFont},
        {"AutoCAD 2008\\Fonts\\Quorin_HZ.shx", kChineseFont}}},
      {"a level of the AutoCAD folder is a link",
       false,
       [&](const Text& acad, const Text& elsewhere) {
         ASSERT_TRUE(files().MakeDirectory(elsewhere + "\\Fonts"));
         ASSERT_TRUE(files().MakeDirectory(elsewhere + "\\Drv"));
         ASSERT_TRUE(testing::RenameForTest(acad, root_ + "\\moved"));
         ASSERT_TRUE(testing::MakeLink(acad, elsewhere));
       },
       {}},
      {"a font target with a second name elsewhere",
       false,
       [&](const Text& acad, const Text& elsewhere) {
         ASSERT_TRUE(testing::MakeHardLink(acad + "\\Fonts\\Quorin_EN.shx", elsewhere + "\\victim.dll"));
       },
       {{"AutoCAD 2008\\Fonts\\Quorin_EN.shx", "a system file"},  // the same file, unchanged
        {"AutoCAD 2008\\Fonts\\Quorin_HZ.shx", kChineseFont},
        {"AutoCAD 2008\\Drv\\pdfplot9.hdi", kPlotDriver}}},
      {"a target that is a link",
       true,
       [&](const Text& acad, const Text& elsewhere) {
         ASSERT_TRUE(testing::MakeLink(acad + "\\Drv\\pdfplot9.hdi.new", elsewhere + "\\victim.dll"));
         ASSERT_TRUE(testing::RenameForTest(acad + "\\Drv\\pdfplot9.hdi", root_ + "\\moved"));
         ASSERT_TRUE(testing::RenameForTest(acad + "\\Drv\\pdfplot9.hdi.new", acad + "\\Drv\\pdfplot9.hdi"));
       },
       {{"AutoCAD 2008\\Fonts\\Quorin_EN.shx", kEnglishFont},
        {"AutoCAD 2008\\Fonts\\Quorin_HZ.shx", kChineseFont},
        {"AutoCAD 2008\\Drv\\pdfplot9.hdi", "a system file"}}},  // read through the link, unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    if (c.not_under_wine && testing::UnderWine()) continue;
    SetUp();  // a machine of its own
    const Text elsewhere = root_ + "\\System32";
    ASSERT_TRUE(files().MakeDirectory(elsewhere));
    ASSERT_TRUE(testing::WriteFile(elsewhere + "\\victim.dll", "a system file"));
    c.arrange(acad_ + "\\AutoCAD 2008", elsewhere);
    if (HasFatalFailure()) return;
    const Tree before_elsewhere = FilesBelow(elsewhere);
    Tree before_2018 = FilesBelow(acad_ + "\\AutoCAD 2018");

    testing::ScriptedMessageBoxes boxes;
    InstallSupportFiles(table_, Select({2008, 2018}), files(), boxes);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(FilesBelow(elsewhere), before_elsewhere) << "written through a link";
    EXPECT_EQ(testing::ReadFile(elsewhere + "\\victim.dll"), "a system file");
    before_2018["Fonts\\Quorin_EN.shx"] = kEnglishFont;
    before_2018["Fonts\\Quorin_HZ.shx"] = kChineseFont;
    EXPECT_EQ(FilesBelow(acad_ + "\\AutoCAD 2018"), before_2018);
    for (const auto& [path, bytes] : c.added_in_2008) {
      EXPECT_EQ(testing::ReadFile(acad_ + "\\" + path.c_str()), bytes) << path;
    }
  }
}

TEST_F(SupportFiles, MissingPayloadShowsItsBoxOncePerListedFolder) {
  const Tree before = FilesBelow(acad_);
  table_.AddInstallation(2018, "SOFTWARE\\Autodesk\\AutoCAD\\R22.0\\ACAD-1001:409\\",
                         acad_ + "\\AutoCAD 2018");  // the same folder, listed twice
  files_.program_path = testing::MakeScratchFolder() + "\\SetUp.exe";
  testing::ScriptedMessageBoxes boxes;
  InstallSupportFiles(table_, Select({2008, 2018}), files(), boxes);
  EXPECT_EQ(boxes.shown().size(), 4u);  // two 2008 folders, 2018 twice
  EXPECT_EQ(FilesBelow(acad_), before);
}

// A folder longer than 253 bytes is used whole: the fonts go into its own
// Fonts folder, never into one named by the first 259 bytes of the text.
TEST_F(SupportFiles, LongAutoCadFolderIsNeverCut) {
  Text acad = acad_;
  while (acad.size() < 200) {
    acad += "\\AutoCAD folder";
    ASSERT_TRUE(files().MakeDirectory(acad));
  }
  acad += Text("\\" + std::string(256 - acad.size() - 1, 'A'));
  ASSERT_EQ(acad.size(), 256u);
  if (!files().MakeDirectory(acad)) {
    GTEST_SKIP() << "the file calls here make no folder of 256 bytes";
  }
  const Text cut = Text::Format("%s\\Fonts", acad.c_str()).Left(259);  // "...\Fo"
  ASSERT_TRUE(files().MakeDirectory(cut));
  // Windows makes no folder past 259 characters for a program that does not
  // declare long paths; Wine's wide calls and the host backend do.
  const bool made_fonts = files().MakeDirectory(acad + "\\Fonts");
  if (testing::OnHostBackend()) ASSERT_TRUE(made_fonts);

  testing::ScriptedMessageBoxes boxes;
  CopySupportFiles(acad, /*plot_driver=*/false, files(), boxes);
  EXPECT_EQ(FilesBelow(cut), Tree());
  if (made_fonts) {
    EXPECT_EQ(FilesBelow(acad + "\\Fonts"),
              (Tree{{"Quorin_EN.shx", kEnglishFont}, {"Quorin_HZ.shx", kChineseFont}}));
  }
  EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
}  // namespace quorin
