// The install folder in the trusted paths of the user's AutoCAD profiles, on
// whichever backend the tests run.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/trusted_paths.h"
#include "tests/support/expected_texts.h"
#include "tests/support/faulty_registry.h"
#include "tests/support/test_machine.h"

namespace quorin {
namespace {

using platform::Access;
using platform::RegKey;

const char kFolder[] = "C:\\Quorin\\Q-Velmarix";
const char kUpperFolder[] = "C:\\QUORIN\\Q-VELMARIX";
const char kProfiles2021[] = "SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\ACAD-4101:804\\Profiles";
// AutoCAD's unnamed profile in Chinese.
constexpr const char* kUnnamed = testing::kUnnamedProfile;

platform::Registry& registry() { return platform::SystemRegistry(); }

RegKey OpenUserKey(const Text& path) {
  return RegKey::Open(registry(), platform::kCurrentUser, path, Access::kRead);
}

// "TRUSTEDPATHS" of a variables key, read whole; "<missing>" when absent.
std::string TrustedPaths(const Text& variables_path) {
  const RegKey key = OpenUserKey(variables_path);
  std::uint32_t size = 0;
  if (key.QueryValueSize(kTrustedPathsValue, &size) != platform::kOk) return "<missing>";
  Text text;
  if (!key.ReadText(kTrustedPathsValue, size + 1, &text)) return "<unreadable>";
  return text.bytes();
}

Text Variables2021(const char* profile) { return Text(kProfiles2021) + "\\" + profile + "\\Variables"; }

AcadReleaseTable TableWithFolder(const Text& folder) {
  AcadReleaseTable table;
  table.installFolder = folder;
  return table;
}

struct ProfileCase {
  const char* variables_path;
  const char* after_first_run;
  const char* after_second_run;
};

TEST(AddTrustedPath, UpdatesEveryProfileOfTheUserTwice) {
  testing::LoadRegistryFixture("trusted_paths/profiles");
  const std::string u = kUpperFolder;
  const std::string p = std::string(kProfiles2021) + "\\";
  const ProfileCase cases[] = {
      // No value yet: the folder as given; upper-cased by the next run.
      {"NoValue", kFolder, kUpperFolder},
      {kUnnamed, "D:\\TOOLS;C:\\QUORIN\\Q-VELMARIX", "D:\\TOOLS;C:\\QUORIN\\Q-VELMARIX"},
      {"OtherCase", kUpperFolder, kUpperFolder},
      // The folder's text occurs in a longer entry: nothing is appended.
      {"Longer", "C:\\QUORIN\\Q-VELMARIX2", "C:\\QUORIN\\Q-VELMARIX2"},
      {"TwoBytes", kFolder, kUpperFolder},
      {"Separator", "D:\\TOOLS;;C:\\QUORIN\\Q-VELMARIX", "D:\\TOOLS;;C:\\QUORIN\\Q-VELMARIX"},
      // A profile without "Variables" gets one.
      {"NoVariables", kFolder, kUpperFolder},
      // 设计乗 ends in the trail byte 0x5C, which is no backslash to drop.
      {"\xC9\xE8\xBC\xC6\x81\x5C", "D:\\TOOLS;C:\\QUORIN\\Q-VELMARIX", "D:\\TOOLS;C:\\QUORIN\\Q-VELMARIX"},
  };
  // A release the machine does not have: its profiles are updated as well.
  const Text orphan =
      Text("SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:804\\Profiles\\") + kUnnamed + "\\Variables";
  const std::string orphan_after = "E:\\\xB2\xE5\xBC\xFE;" + u;  // E:\插件 has no case

  const AcadReleaseTable table = TableWithFolder(kFolder);
  for (int run = 1; run <= 2; ++run) {
    AddTrustedPath(table, registry());
    for (const ProfileCase& c : cases) {
      EXPECT_EQ(TrustedPaths(Variables2021(c.variables_path)),
                run == 1 ? c.after_first_run : c.after_second_run)
          << c.variables_path << " after run " << run;
    }
    EXPECT_EQ(TrustedPaths(orphan), orphan_after) << "after run " << run;
  }
  // Other variables stay; an installation without profiles gets none.
  Text other;
  EXPECT_TRUE(OpenUserKey(Variables2021("NoValue")).ReadText("ACADLSPASDOC", 16, &other));
  EXPECT_FALSE(OpenUserKey("SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\ACAD-4101:409\\Profiles").valid());
  EXPECT_EQ(OpenUserKey("SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\ACAD-4101:409").SubkeyCount(), 1u);
  // Dropping the trail byte of 乗 would have made a profile "设计乗Variables".
  EXPECT_FALSE(OpenUserKey(Text(kProfiles2021) + "\\\xC9\xE8\xBC\xC6\x81\\Variables").valid());
}

// A list with a character that code page 936 lacks could only be written
// back with something else in its place: it is left as it was, byte for
// byte, and every other profile is updated as ever.
TEST(AddTrustedPath, LeavesAListTheCodePageLacksByteForByte) {
  testing::LoadRegistryFixture("trusted_paths/profiles");
  const Text korean = Variables2021("OtherCase");
  // c:\quorin\q-velmarix;d:\한국
  ASSERT_TRUE(testing::WriteWideText(platform::kCurrentUser, korean, kTrustedPathsValue,
                                     u"c:\\quorin\\q-velmarix;d:\\\xD55C\xAD6D"));
  std::uint32_t type = 0;
  std::string before;
  ASSERT_TRUE(testing::ReadStoredValue(platform::kCurrentUser, korean, kTrustedPathsValue, &type, &before));

  AddTrustedPath(TableWithFolder(kFolder), registry());

  std::string after;
  ASSERT_TRUE(testing::ReadStoredValue(platform::kCurrentUser, korean, kTrustedPathsValue, &type, &after));
  EXPECT_EQ(type, platform::kRegSz);
  EXPECT_TRUE(after == before) << "the list was rewritten";
  EXPECT_EQ(TrustedPaths(Variables2021("NoValue")), kFolder);
  EXPECT_EQ(TrustedPaths(Variables2021(kUnnamed)), "D:\\TOOLS;C:\\QUORIN\\Q-VELMARIX");
}

TEST(AddTrustedPath, WritesNothingWhenTheUserHasNoAutoCadKey) {
  testing::ResetRegistry();
  AddTrustedPath(TableWithFolder(kFolder), registry());
  EXPECT_FALSE(OpenUserKey("SOFTWARE\\Autodesk").valid());
}

struct LongListCase {
  size_t bytes;           // length of the list before the run
  bool ends_with_folder;  // the folder is its last entry
};

// Lists far past the 10000 bytes that AutoCAD's own dialog stays within.
TEST(AddTrustedPath, ReadsAndWritesLongListsWhole) {
  const LongListCase cases[] = {{9999, false}, {10000, false}, {10001, true}, {13000, false},
                                {13000, true}, {65536, false}, {65536, true}};
  const Text variables = Variables2021(kUnnamed);
  for (const LongListCase& c : cases) {
    testing::LoadRegistryFixture("trusted_paths/profiles");
    // D:\项目 then numbered entries, cut to the length; the folder last.
    std::string list = "D:\\\xCF\xEE\xC4\xBF";
    const std::string tail = c.ends_with_folder ? std::string(";") + kFolder : "";
    for (int n = 0; list.size() < c.bytes - tail.size(); ++n) {
      list += Text::Format(";d:\\tools\\%05d", n).bytes();
    }
    list.resize(c.bytes - tail.size());
    list += tail;
    ASSERT_EQ(RegKey::Create(registry(), platform::kCurrentUser, variables)
                  .WriteText(kTrustedPathsValue, Text(list)),
              platform::kOk);

    AddTrustedPath(TableWithFolder(kFolder), registry());
    const std::string upper = Text(list).Upper().bytes();
    const std::string expected = c.ends_with_folder ? upper : upper + ";" + kUpperFolder;
    const std::string got = TrustedPaths(variables);
    EXPECT_EQ(got.size(), expected.size()) << c.bytes << " bytes";
    EXPECT_TRUE(got == expected) << c.bytes << " bytes, ends with folder: " << c.ends_with_folder;
  }
}

TEST(AddTrustedPath, ClosesEveryKeyItOpens) {
  testing::LoadRegistryFixture("trusted_paths/profiles");
  const long before = testing::OpenPlatformHandleCount();
  testing::KeyPathRegistry counting(registry());
  AddTrustedPath(TableWithFolder(kFolder), counting);
  EXPECT_EQ(counting.open_keys(), 0u);
  if (before >= 0) EXPECT_EQ(testing::OpenPlatformHandleCount(), before);
}

TEST(AddTrustedPath, SkipsProfilesThatCannotBeNamedOrOpened) {
  testing::LoadRegistryFixture("trusted_paths/profiles");
  // Profile 0 of 2021 is <<未命名配置>> ('<' sorts first on Wine and on
  // Windows); "Longer" does not open for reading.
  testing::FaultyRegistry faulty(platform::SystemRegistry(), "ACAD-4101:804\\Profiles", 0, "Longer");
  AddTrustedPath(TableWithFolder(kFolder), faulty);

  EXPECT_EQ(TrustedPaths(Variables2021(kUnnamed)), "D:\\tools");
  EXPECT_EQ(TrustedPaths(Variables2021("Longer")), "C:\\QUORIN\\Q-VELMARIX2");
  EXPECT_EQ(TrustedPaths(Variables2021("NoValue")), kFolder);
  // An empty name would have made "Profiles\Variables" a profile of its own.
  EXPECT_FALSE(OpenUserKey(Text(kProfiles2021) + "\\Variables").valid());
}

// Every profile of the fixture: its "TRUSTEDPATHS" as laid out, and after
// one run with kFolder.
struct Profile {
  const char* name;
  Text variables;
  std::string before;
  std::string after;
};

std::vector<Profile> FixtureProfiles() {
  const std::string updated_tools = std::string("D:\\TOOLS;") + kUpperFolder;
  return {
      {"unnamed", Variables2021(kUnnamed), "D:\\tools", updated_tools},
      {"NoValue", Variables2021("NoValue"), "<missing>", kFolder},
      {"OtherCase", Variables2021("OtherCase"), "c:\\quorin\\q-velmarix", kUpperFolder},
      {"Longer", Variables2021("Longer"), "C:\\QUORIN\\Q-VELMARIX2", "C:\\QUORIN\\Q-VELMARIX2"},
      {"TwoBytes", Variables2021("TwoBytes"), "D:", kFolder},
      {"Separator", Variables2021("Separator"), "D:\\tools;", "D:\\TOOLS;;C:\\QUORIN\\Q-VELMARIX"},
      {"NoVariables", Variables2021("NoVariables"), "<missing>", kFolder},
      {"ends in 0x5C", Variables2021("\xC9\xE8\xBC\xC6\x81\x5C"), "D:\\tools", updated_tools},
      {"orphan",
       Text("SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:804\\Profiles\\") + kUnnamed + "\\Variables",
       "E:\\\xB2\xE5\xBC\xFE", std::string("E:\\\xB2\xE5\xBC\xFE;") + kUpperFolder},
  };
}

// Another program lengthens a list while it is read: the list is read again
// and updated whole; one that never holds still is left as that program
// left it, never cut or replaced by the folder alone.
TEST(AddTrustedPath, ReadsAGrowingListAgainAndLeavesOneThatNeverHoldsStill) {
  struct Case {
    int growths;  // reads that find the list longer than its size said
    bool updated;
  };
  const Case cases[] = {{1, true}, {2, true}, {1000, false}};
  const Text addition = ";E:\\more";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.growths);
    testing::LoadRegistryFixture("trusted_paths/profiles");
    const Text unnamed = Variables2021(kUnnamed);
    testing::GrowingValueRegistry growing(registry(), unnamed, kTrustedPathsValue, c.growths, addition);

    AddTrustedPath(TableWithFolder(kFolder), growing);

    Text grown = "D:\\tools";
    for (int i = 0; i < growing.grown(); ++i) grown += addition;
    if (c.updated) {
      EXPECT_EQ(growing.grown(), c.growths);
      EXPECT_EQ(TrustedPaths(unnamed), grown.Upper().bytes() + ";" + kUpperFolder);
    } else {
      EXPECT_GT(growing.grown(), 0);
      // As the other program wrote it last, of the type it had.
      EXPECT_EQ(TrustedPaths(unnamed), grown.bytes());
      std::uint32_t type = 0;
      std::string stored;
      ASSERT_TRUE(
          testing::ReadStoredValue(platform::kCurrentUser, unnamed, kTrustedPathsValue, &type, &stored));
      EXPECT_EQ(type, platform::kRegSz);
    }
    for (const Profile& p : FixtureProfiles()) {
      if (p.variables != unnamed) EXPECT_EQ(TrustedPaths(p.variables), p.after) << p.name;
    }
    EXPECT_EQ(growing.open_keys(), 0u);
  }
}

// A key that does not open counts as absent, and one that cannot be made is
// gone without it: the profiles below it keep their lists, every other one
// is updated, and no key is left open.
TEST(AddTrustedPath, KeysThatDoNotOpenOrCannotBeMadeLeaveOnlyTheirProfilesAlone) {
  const Text user = "HKCU\\";
  const Text release2020 = user + "SOFTWARE\\Autodesk\\AutoCAD\\R23.1";
  const Text release2021 = user + "SOFTWARE\\Autodesk\\AutoCAD\\R24.0";
  const Text unnamed = user + Variables2021(kUnnamed);
  const Text no_variables = user + Variables2021("NoVariables");
  struct Case {
    const char* what;
    std::vector<Text> unopenable;
    std::vector<Text> uncreatable;
    std::set<std::string> left_alone;
  };
  const std::set<std::string> all_of_2021 = {"unnamed",  "NoValue",   "OtherCase",   "Longer",
                                             "TwoBytes", "Separator", "NoVariables", "ends in 0x5C"};
  std::set<std::string> everyone = all_of_2021;
  everyone.insert("orphan");
  // R23.1 comes first: the next release key and Profiles key are still read.
  const Case cases[] = {
      {"HKEY_CURRENT_USER", {"HKCU"}, {}, everyone},
      {"the first release key", {release2020}, {}, {"orphan"}},
      {"the last release key", {release2021}, {}, all_of_2021},
      {"the first Profiles key", {release2020 + "\\ACAD-3001:804\\Profiles"}, {}, {"orphan"}},
      // Permissions that shut the program out of the key altogether.
      {"a profile's Variables", {unnamed}, {unnamed}, {"unnamed"}},
      // A Variables key that is there but does not open is no missing one:
      // making it again would open it, and its list would be replaced.
      {"a profile's Variables that only RegCreateKey opens", {unnamed}, {}, {"unnamed"}},
      {"a missing Variables that cannot be made", {}, {no_variables}, {"NoVariables"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::LoadRegistryFixture("trusted_paths/profiles");
    testing::RefusingRegistry refusing(registry(), c.unopenable, c.uncreatable);

    AddTrustedPath(TableWithFolder(kFolder), refusing);

    EXPECT_GT(refusing.refused(), 0);
    for (const Profile& p : FixtureProfiles()) {
      EXPECT_EQ(TrustedPaths(p.variables), c.left_alone.count(p.name) ? p.before : p.after) << p.name;
    }
    EXPECT_EQ(refusing.open_keys(), 0u);
  }
  // Nor do those of a release key whose name cannot be read: subkey 0,
  // R23.1.
  testing::LoadRegistryFixture("trusted_paths/profiles");
  testing::FaultyRegistry unnameable(registry(), "SOFTWARE\\Autodesk\\AutoCAD", 0);
  AddTrustedPath(TableWithFolder(kFolder), unnameable);
  for (const Profile& p : FixtureProfiles()) {
    EXPECT_EQ(TrustedPaths(p.variables), p.name == std::string("orphan") ? p.before : p.after) << p.name;
  }
}

TEST(ListSubkeys, AppendsTheNamesThatOpenInEnumerationOrder) {
  testing::LoadRegistryFixture("trusted_paths/profiles");
  testing::FaultyRegistry faulty(platform::SystemRegistry(), "ACAD-4101:804\\Profiles", 1, "NoValue");
  const RegKey profiles = RegKey::Open(faulty, platform::kCurrentUser, kProfiles2021, Access::kRead);
  ASSERT_TRUE(profiles.valid());
  TextList names = {"kept"};
  ListSubkeys(profiles, names);
  // Wine's order (lower-cased names): index 1, "Longer", cannot be named,
  // "NoValue" cannot be opened.
  const TextList expected = {
      "kept", kUnnamed, "NoVariables", "OtherCase", "Separator", "TwoBytes", "\xC9\xE8\xBC\xC6\x81\x5C"};
  EXPECT_EQ(names, expected);
}

// A "TRUSTEDPATHS" that is no plain list (another type, or more after its
// first NUL) could only be written back with part of it lost: it is left
// byte for byte. A list of REG_EXPAND_SZ stays one, and NULs that only pad a
// list are no part of it.
TEST(AddTrustedPath, LeavesWhatIsNoListByteForByte) {
  struct Case {
    const char* profile;
    std::uint32_t type;
    std::string data;
    const char* after;  // null: left as it was
  };
  using std::string_literals::operator""s;
  const Case cases[] = {
      {"MultiString", platform::kRegMultiSz, "D:\\a\0E:\\b\0\0"s, nullptr},
      {"Binary", platform::kRegBinary, "D:\\tools"s, nullptr},
      {"Number", platform::kRegDword, "\x01\0\0\0"s, nullptr},
      {"NoType", platform::kRegNone, "D:\\tools\0"s, nullptr},
      {"TextAfterNul", platform::kRegSz, "D:\\a\0E:\\b\0"s, nullptr},
      {"NulPadded", platform::kRegSz, "D:\\a\0\0\0"s, "D:\\A;C:\\QUORIN\\Q-VELMARIX"},
      {"Expandable", platform::kRegExpandSz, "%AppData%\\tools\0"s,
       "%APPDATA%\\TOOLS;C:\\QUORIN\\Q-VELMARIX"},
  };
  testing::LoadRegistryFixture("trusted_paths/profiles");
  std::vector<std::string> before;
  for (const Case& c : cases) {
    const RegKey variables = RegKey::Create(registry(), platform::kCurrentUser, Variables2021(c.profile));
    ASSERT_EQ(registry().SetValue(variables.get(), kTrustedPathsValue, c.type,
                                  reinterpret_cast<const unsigned char*>(c.data.data()),
                                  static_cast<std::uint32_t>(c.data.size())),
              platform::kOk)
        << c.profile;
    std::uint32_t type = 0;
    std::string stored;
    ASSERT_TRUE(testing::ReadStoredValue(platform::kCurrentUser, Variables2021(c.profile), kTrustedPathsValue,
                                         &type, &stored))
        << c.profile;
    before.push_back(stored);
  }

  AddTrustedPath(TableWithFolder(kFolder), registry());

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::uint32_t type = 0;
    std::string stored;
    ASSERT_TRUE(testing::ReadStoredValue(platform::kCurrentUser, Variables2021(c.profile), kTrustedPathsValue,
                                         &type, &stored))
        << c.profile;
    EXPECT_EQ(type, c.type) << c.profile;
    if (c.after != nullptr) {
      EXPECT_EQ(TrustedPaths(Variables2021(c.profile)), c.after) << c.profile;
    } else {
      EXPECT_TRUE(stored == before[i]) << c.profile << " was rewritten";
    }
  }
  // The other profiles are updated as ever.
  EXPECT_EQ(TrustedPaths(Variables2021(kUnnamed)), "D:\\TOOLS;C:\\QUORIN\\Q-VELMARIX");
}

struct TextCase {
  const char* current;
  const char* folder;
  const char* updated;
};

TEST(TrustedPathsWithFolder, UpperCasesAndAppendsCharacterByCharacter) {
  const TextCase cases[] = {
      {"", kFolder, kFolder},
      {"\xD6\xD0", kFolder, kFolder},  // 中: two bytes, replaced
      {"D:\\", kFolder, "D:\\;C:\\QUORIN\\Q-VELMARIX"},
      // Full-width ｔｏｏｌｓ becomes ＴＯＯＬＳ, as CharUpperA maps it.
      {"D:\\\xA3\xF4\xA3\xEF\xA3\xEF\xA3\xEC\xA3\xF3", kFolder,
       "D:\\\xA3\xD4\xA3\xCF\xA3\xCF\xA3\xCC\xA3\xD3;C:\\QUORIN\\Q-VELMARIX"},
      // 乤 is 81 61: its trail byte is no 'a' to upper-case.
      {"d:\\\x81\x61", kFolder, "D:\\\x81\x61;C:\\QUORIN\\Q-VELMARIX"},
      // 丆 is 81 43: "C:\QUORIN\Q-VELMARIX" starting at its trail byte is no match.
      {"D:\\\x81\x43:\\QUORIN\\Q-VELMARIX", kFolder,
       "D:\\\x81\x43:\\QUORIN\\Q-VELMARIX;C:\\QUORIN\\Q-VELMARIX"},
      // D:\插件\q-velmarix holds D:\插件\Q-Velmarix.
      {"d:\\\xB2\xE5\xBC\xFE\\q-velmarix", "D:\\\xB2\xE5\xBC\xFE\\Q-Velmarix",
       "D:\\\xB2\xE5\xBC\xFE\\Q-VELMARIX"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TrustedPathsWithFolder(c.current, c.folder).bytes(), c.updated) << c.current;
  }
}

}  // namespace
}  // namespace quorin
