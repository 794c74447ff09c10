// Code page 936 texts: searches never match inside a double-byte character.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/path.h"
#include "text/text.h"

namespace quorin {
namespace {

// Three characters whose trail byte is 0x5C, the backslash.
const char kJou[] = "\x81\x5C";  // 乗
const char kKi[] = "\x87\x5C";   // 嘰
const char kSen[] = "\x9C\x5C";  // 淺

TEST(Text, BackslashSearchesSkipTrailBytes) {
  struct Case {
    Text text;
    size_t first;
    size_t last;
  };
  const Case cases[] = {
      {Text(kJou), Text::npos, Text::npos},
      {Text("C:\\") + kKi, 2, 2},
      {Text("C:\\") + kSen + "\\" + kJou, 2, 5},
      {Text(kJou) + kKi + kSen, Text::npos, Text::npos},
      {Text("\\") + kJou + "\\", 0, 3},
      // A lone lead byte at the end is a character of its own.
      {Text("a\\\x81"), 1, 1},
      // Runs of bytes that may lead: 亖 then 乗, and 亖 then a backslash.
      {Text("\x81\x81") + kJou, Text::npos, Text::npos},
      {Text("\x81\x81\\"), 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text.FindChar('\\'), c.first) << c.text.bytes();
    EXPECT_EQ(c.text.ReverseFindChar('\\'), c.last) << c.text.bytes();
    EXPECT_EQ(c.text.EndsWithChar('\\'), c.last != Text::npos && c.last + 1 == c.text.size())
        << c.text.bytes();
  }
}

TEST(Text, SubstringSearchMatchesOnlyOnCharacterBoundaries) {
  struct Case {
    Text haystack;
    Text needle;
    size_t at;
  };
  const Case cases[] = {
      {Text(kJou) + "A", "\\A", Text::npos},  // 5C 41 straddles 乗 and A
      {Text(kJou) + "\\A", "\\A", 2},
      {Text("\x81\x81\x81"), "\x81\x81", 0},
      {Text("a") + "\x81\x81\x81", "\x81\x81", 1},
      {Text("\xB0\xA1\xB0\xA1"), "\xA1\xB0", Text::npos},  // 啊啊 has no 啊 starting at byte 1
      {"acad.exe.bak", "acad.exe", 0},
      {"myacad.exe", "acad.exe", 2},
      {"Quorin\xC0\xA9\xD5\xB9\xBB\xE6\xCD\xBC\xBF\xE2.zip", "\xC0\xA9\xD5\xB9\xBB\xE6\xCD\xBC\xBF\xE2", 6},
      {"abc", "", 0},
      {"", "a", Text::npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.haystack.Find(c.needle), c.at) << c.haystack.bytes() << " / " << c.needle.bytes();
  }
  EXPECT_EQ(Text("abab").Find("ab", 1), 2u);
  EXPECT_EQ(Text(kJou).Find("\\", 1), Text::npos);
}

TEST(Text, CaseChangesWorkCharacterByCharacter) {
  // ASCII letters change, a trail byte that looks like a letter does not.
  EXPECT_EQ(Text("c:\\quorin\\q-velmarix").Upper(), "C:\\QUORIN\\Q-VELMARIX");
  EXPECT_EQ(Text("ACAD.EXE").Lower(), "acad.exe");
  EXPECT_EQ(Text("\x81\x61z").Upper().bytes(), "\x81\x61Z");
  EXPECT_EQ(Text("\x81\x41Z").Lower().bytes(), "\x81\x41z");
  EXPECT_EQ(Text(std::string(kJou) + "a").Upper().bytes(), std::string(kJou) + "A");
}

TEST(Text, AsciiCaseInsensitiveEquality) {
  EXPECT_TRUE(Text("setup.exe").EqualsIgnoringAsciiCase("SetUp.EXE"));
  EXPECT_TRUE(Text("Quorin_en.SHX").EqualsIgnoringAsciiCase("Quorin_EN.shx"));
  EXPECT_FALSE(Text("setup.exe").EqualsIgnoringAsciiCase("setup.ex"));
  // 0x81 0x61 and 0x81 0x41 are two different characters.
  EXPECT_FALSE(Text("\x81\x61").EqualsIgnoringAsciiCase("\x81\x41"));
  EXPECT_TRUE(Text("\x81\x61x").EqualsIgnoringAsciiCase("\x81\x61X"));
}

// A lead byte as the last byte has no trail byte: it is a character of one
// byte, found where it is, and nothing is read past the end or swallowed.
TEST(Text, ALeadByteAtTheEndIsACharacterOfItsOwn) {
  struct Case {
    Text text;
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"\x81", "\x81", "\x81"},
      {"a\xFE", "A\xFE", "a\xFE"},
      {"C:\\\x81", "C:\\\x81", "c:\\\x81"},
      {Text(kJou) + "q\x81", "\x81\x5CQ\x81", "\x81\x5Cq\x81"},
      {"\x81\x81\x81", "\x81\x81\x81", "\x81\x81\x81"},  // 亖 then a lone 81
  };
  for (const Case& c : cases) {
    const std::string& b = c.text.bytes();
    const size_t last = b.size() - 1;
    SCOPED_TRACE(::testing::PrintToString(b));
    EXPECT_EQ(c.text.CharSizeAt(last), 1u);
    size_t end = 0;
    while (end < b.size()) end += c.text.CharSizeAt(end);
    EXPECT_EQ(end, b.size());
    EXPECT_EQ(c.text.FindChar(b[last]), last);
    EXPECT_EQ(c.text.ReverseFindChar(b[last]), last);
    EXPECT_TRUE(c.text.EndsWithChar(b[last]));
    EXPECT_EQ(c.text.Find(Text(b.substr(last)), last), last);
    EXPECT_EQ(c.text.Find("", b.size()), b.size());
    EXPECT_EQ(c.text.Find("", b.size() + 1), Text::npos);
    EXPECT_EQ(c.text.Find(c.text), 0u);
    EXPECT_EQ(c.text.Upper().bytes(), c.upper);
    EXPECT_EQ(c.text.Lower().bytes(), c.lower);
    EXPECT_TRUE(c.text.EqualsIgnoringAsciiCase(Text(c.upper)));
    EXPECT_FALSE(c.text.EqualsIgnoringAsciiCase(Text(b.substr(0, last) + "\x82")));
  }
}

TEST(Text, FormatAndBuffers) {
  EXPECT_EQ(Text::Format("%s\\%s", "C:\\Quorin", "Q-Velmarix"), "C:\\Quorin\\Q-Velmarix");
  const std::string long_text(5000, 'x');
  EXPECT_EQ(Text::Format("%s;%s", long_text.c_str(), "y").size(), 5002u);
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(Text::FromBuffer(unterminated, 4), "abcd");
  EXPECT_EQ(Text::FromBuffer("ab\0cd", 5), "ab");
}

TEST(Paths, WithoutTrailingBackslashDropsOneRealOne) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"D:\\Tools\\", "D:\\Tools"},
      {"D:\\", "D:"},
      {"D:\\Tools", "D:\\Tools"},
      {"D:\\Tools\\\\", "D:\\Tools\\"},
      {"D:\\\x81\x5C", "D:\\\x81\x5C"},  // 乗 ends in 0x5C and stays whole
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutTrailingBackslash(c.in).bytes(), c.out) << c.in;
}

TEST(Paths, JoinPathPutsOneBackslashBetweenWholeTexts) {
  EXPECT_EQ(JoinPath("C:\\Quorin", "Q-Velmarix"), "C:\\Quorin\\Q-Velmarix");
  EXPECT_EQ(JoinPath("D:", "Q-Velmarix"), "D:\\Q-Velmarix");
  // A folder ending in 乗 (81 5C) still gets its own separator.
  EXPECT_EQ(JoinPath("D:\\\x81\x5C", "a"), "D:\\\x81\x5C\\a");
  const Text long_folder = Text(std::string(300, 'x'));
  EXPECT_EQ(JoinPath(long_folder, "f").size(), 302u);
}

// An absolute folder splits into its root and its levels by whole
// characters; every other form, and an empty, "." or ".." level, is no
// absolute folder.
TEST(Paths, SplitAbsoluteFolderGivesTheRootAndTheLevels) {
  struct Case {
    const char* folder;
    bool split;
    const char* root;
    std::vector<std::string> levels;
  };
  const Case cases[] = {
      {"C:", true, "C:\\", {}},
      {"C:\\a", true, "C:\\", {"a"}},
      {"c:\\a\\b c", true, "c:\\", {"a", "b c"}},
      {"\\\\srv\\share", true, "\\\\srv\\share\\", {}},
      {"\\\\srv\\share\\a", true, "\\\\srv\\share\\", {"a"}},
      {"D:\\\x81\x5C\\x", true, "D:\\", {"\x81\x5C", "x"}},  // 乗 ends in 0x5C: one level
      {"C:a", false, "", {}},
      {"a\\b", false, "", {}},
      {"\\a", false, "", {}},
      {"\\\\srv", false, "", {}},
      {"\\\\srv\\", false, "", {}},
      {"\\\\\\share", false, "", {}},
      {"C:\\a\\", false, "", {}},
      {"C:\\a\\\\b", false, "", {}},
      {"C:\\.", false, "", {}},
      {"C:\\a\\..\\b", false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Text root;
    std::vector<Text> levels;
    ASSERT_EQ(SplitAbsoluteFolder(c.folder, &root, &levels), c.split);
    if (!c.split) continue;
    EXPECT_EQ(root, c.root);
    std::vector<std::string> got;
    for (const Text& level : levels) got.push_back(level.bytes());
    EXPECT_EQ(got, c.levels);
  }
}

TEST(Paths, SplitAtBackslashesCutsAtWholeCharacters) {
  struct Case {
    const char* text;
    bool slashes_too;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"", false, {""}},
      {"a", false, {"a"}},
      {"a\\b\\", false, {"a", "b", ""}},
      {"\\\\a", false, {"", "", "a"}},
      {"\x81\x5C\\x\x81\x5C", false, {"\x81\x5C", "x\x81\x5C"}},  // 乗's 0x5C cuts nothing
      {"a/b\\c", false, {"a/b", "c"}},
      {"a/b\\c", true, {"a", "b", "c"}},
      {"\x81\x5C/x", true, {"\x81\x5C", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> got;
    for (const Text& part : SplitAtBackslashes(c.text, c.slashes_too)) got.push_back(part.bytes());
    EXPECT_EQ(got, c.parts);
  }
}

}  // namespace
}  // namespace quorin
