// The folder picker's path checks and folder creation, on both backends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/expected_texts.h"
#include "tests/support/program_files.h"
#include "tests/support/test_machine.h"
#include "ui/folder_rules.h"

namespace quorin {
namespace {

class ScriptedPrompts : public FolderPrompts {
 public:
  explicit ScriptedPrompts(bool yes) : yes_(yes) {}
  bool AskYesNo(const Text& text) override {
    questions.push_back(text.bytes());
    return yes_;
  }
  void Warn(const Text& text) override { warnings.push_back(text.bytes()); }

  std::vector<std::string> questions;
  std::vector<std::string> warnings;

 private:
  bool yes_;
};

enum Asked { kNoQuestion, kQuestion };
enum Warned { kNoWarning, kInvalidWarning, kCannotCreateWarning };
enum Exists { kAbsent, kPresent, kEither };

struct PathCase {
  std::string path;  // "@" stands for the scratch folder
  bool answer_yes;
  int result;
  Asked asked;
  Warned warned;
  Exists exists_after;
};

class FolderRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = testing::MakeScratchFolder();
    ASSERT_FALSE(scratch_.empty());
    ASSERT_TRUE(testing::WriteFile(scratch_ + "\\file.txt", "x"));
  }
  Text Expand(const std::string& path) const {
    std::string out;
    for (char c : path) out += (c == '@') ? scratch_.bytes() : std::string(1, c);
    return Text(out);
  }
  Text scratch_;
};

TEST_F(FolderRulesTest, ValidateOrCreatePath) {
  testing::ProgramFiles files;
  const std::string root = scratch_.Left(3).bytes();  // an existing drive root
  const PathCase cases[] = {
      // "C:" is the current folder of drive C: where there is one.
      {"C:", true, kPathInvalid, kNoQuestion, kInvalidWarning, kEither},
      {root, true, kPathUsable, kNoQuestion, kNoWarning, kPresent},
      {"Q:\\", true, kPathCannotCreate, kQuestion, kCannotCreateWarning, kAbsent},  // no drive Q:
      {"1:\\a", true, kPathInvalid, kNoQuestion, kInvalidWarning, kAbsent},
      {"C:/a", true, kPathInvalid, kNoQuestion, kInvalidWarning, kAbsent},
      {"\\\\server\\share", true, kPathInvalid, kNoQuestion, kInvalidWarning, kAbsent},
      {"@\\a\\", true, kPathInvalid, kNoQuestion, kInvalidWarning, kAbsent},
      {"@\\a\\\\b", true, kPathInvalid, kNoQuestion, kInvalidWarning, kAbsent},
      {"@\\ a", true, kPathInvalid, kNoQuestion, kInvalidWarning, kAbsent},
      {"@\\a.", true, kPathInvalid, kNoQuestion, kInvalidWarning, kAbsent},
      {"@\\.", true, kPathInvalid, kNoQuestion, kInvalidWarning, kPresent},  // the scratch folder
      {"@\\..", true, kPathInvalid, kNoQuestion, kInvalidWarning, kPresent},
      {"@\\a|b", true, kPathInvalid, kNoQuestion, kInvalidWarning, kAbsent},
      {"@\\a?b", true, kPathInvalid, kNoQuestion, kInvalidWarning, kAbsent},
      {"@\\file.txt", true, kPathUsable, kNoQuestion, kNoWarning, kPresent},
      // 新建文件夹: declined, then accepted.
      {"@\\\xD0\xC2\xBD\xA8\xCE\xC4\xBC\xFE\xBC\xD0", false, kPathDeclined, kQuestion, kNoWarning, kAbsent},
      {"@\\\xD0\xC2\xBD\xA8\xCE\xC4\xBC\xFE\xBC\xD0", true, kPathUsable, kQuestion, kNoWarning, kPresent},
      // Every missing level, from the drive down.
      {"@\\x\\y\\z", true, kPathUsable, kQuestion, kNoWarning, kPresent},
      // 乗 (81 5C) and 乢 (81 7C) are letters of a name, not \ and |.
      {"@\\\x81\x5C\\\x81\x7C", true, kPathUsable, kQuestion, kNoWarning, kPresent},
  };
  for (const PathCase& c : cases) {
    const Text path = Expand(c.path);
    ScriptedPrompts prompts(c.answer_yes);
    EXPECT_EQ(ValidateOrCreatePath(path, files, prompts), c.result) << c.path;
    EXPECT_EQ(prompts.questions.size(), c.asked == kQuestion ? 1u : 0u) << c.path;
    ASSERT_EQ(prompts.warnings.size(), c.warned == kNoWarning ? 0u : 1u) << c.path;
    if (c.warned == kInvalidWarning) {
      EXPECT_EQ(prompts.warnings[0], testing::WithPath(testing::kInvalidFolderFormat, path));
    } else if (c.warned == kCannotCreateWarning) {
      EXPECT_EQ(prompts.warnings[0], testing::WithPath(testing::kCannotCreateFolderFormat, path));
    }
    if (c.asked == kQuestion) {
      EXPECT_EQ(prompts.questions[0], testing::WithPath(testing::kCreateFolderQuestionFormat, path));
    }
    if (c.exists_after != kEither) EXPECT_EQ(files.Exists(path), c.exists_after == kPresent) << c.path;
  }
}

// The picker makes its levels from their parents' handles: a link on the
// way (a junction to a system folder, say) is never followed; the path is
// invalid, and nothing is made where the link leads.
TEST_F(FolderRulesTest, ALinkOnTheWayIsInvalidAndNothingIsMadeBeyondIt) {
  testing::ProgramFiles files;
  const Text target = scratch_ + "\\System32";
  ASSERT_TRUE(files.MakeDirectory(target));
  ASSERT_TRUE(testing::MakeLink(scratch_ + "\\linked", target));
  for (const char* typed : {"\\linked\\Quorin", "\\linked\\a\\Quorin"}) {
    SCOPED_TRACE(typed);
    ScriptedPrompts prompts(true);
    EXPECT_EQ(ValidateOrCreatePath(scratch_ + typed, files, prompts), kPathInvalid);
    ASSERT_EQ(prompts.warnings.size(), 1u);
    EXPECT_EQ(prompts.warnings[0], testing::WithPath(testing::kInvalidFolderFormat, scratch_ + typed));
    EXPECT_FALSE(files.Exists(target + "\\Quorin"));
    EXPECT_FALSE(files.Exists(target + "\\a"));
  }
}

TEST_F(FolderRulesTest, OnlyTheFirst259BytesAreChecked) {
  testing::ProgramFiles files;
  std::string head = scratch_.bytes() + "\\";
  const std::string name(kPickerPathLimit - head.size(), 'a');
  const Text bad_after = Text(head + name + "|tail");
  const Text bad_inside = Text(head + name.substr(1) + "|tail");
  EXPECT_EQ(WalkFolderPath(bad_after, false, files), kPathUsable);
  EXPECT_EQ(WalkFolderPath(bad_inside, false, files), kPathInvalid);
}

TEST(FolderNames, Validity) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"Tools", true},
      {"", false},
      {" a", false},
      {"a ", false},
      {"\ta", false},
      {"a.", false},
      {".a", false},
      {"a.b", true},
      {"a b", true},
      {"a\"b", false},
      {"a*b", false},
      {"a/b", false},
      {"a:b", false},
      {"a<b", false},
      {"a>b", false},
      {"a;b", false},                                      // it would split AutoCAD's trusted paths
      {"a%b%", false},                                     // an expanding list of trusted paths expands it
      {"a|b", false},
      {"a?b", false},
      {"\xD0\xC2\xBD\xA8\xCE\xC4\xBC\xFE\xBC\xD0", true},  // 新建文件夹
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidFolderName(c.name), c.valid) << c.name;
}

}  // namespace
}  // namespace quorin
