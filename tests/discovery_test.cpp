// Discovery against registry fixtures, on whichever backend the tests run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/discovery.h"
#include "tests/support/faulty_registry.h"
#include "tests/support/test_machine.h"
#include "tests/support/two_walk_discovery.h"

namespace quorin {
namespace {

struct Installation {
  int year;
  std::string key;
  std::string folder;
  bool operator==(const Installation& o) const {
    return year == o.year && key == o.key && folder == o.folder;
  }
};

std::ostream& operator<<(std::ostream& out, const Installation& i) {
  return out << "{" << i.year << ", \"" << i.key << "\", \"" << i.folder << "\"}";
}

// Everything the table holds, release by release, in the order found.
std::vector<Installation> Contents(const AcadReleaseTable& table) {
  std::vector<Installation> all;
  for (int index = 0; index < kReleaseCount; ++index) {
    const TextList& keys = table.InstallationKeys(index);
    const TextList& folders = table.AcadLocations(index);
    EXPECT_EQ(keys.size(), folders.size());
    for (size_t k = 0; k < keys.size() && k < folders.size(); ++k) {
      all.push_back({kFirstRelease + index, keys[k].bytes(), folders[k].bytes()});
    }
  }
  return all;
}

std::vector<Installation> Discover(const std::string& fixture) {
  testing::LoadRegistryFixture(fixture);
  AcadReleaseTable table;
  DiscoverAcadReleases(table, platform::SystemRegistry());
  return Contents(table);
}

const char kNative[] = "SOFTWARE\\Autodesk\\AutoCAD\\";
const char kWow64[] = "SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\";

struct DiscoveryCase {
  const char* fixture;
  std::vector<Installation> expected;
};

class DiscoveryFixtures : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryFixtures, FindsExactlyTheExpectedInstallations) {
  EXPECT_EQ(Discover(std::string("discovery/") + GetParam().fixture), GetParam().expected);
}

const std::string N = kNative;
const std::string W = kWow64;

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DiscoveryFixtures,
    ::testing::Values(
        DiscoveryCase{"no_acad", {}},
        // Enumeration order puts :409 before :804.
        DiscoveryCase{"two_installations",
                      {{2018, N + "R22.0\\ACAD-1001:409\\", "C:\\Program Files\\Autodesk\\AutoCAD 2018 EN"},
                       {2018, N + "R22.0\\ACAD-1001:804\\", "C:\\Program Files\\Autodesk\\AutoCAD 2018"}}},
        DiscoveryCase{"wow64_before_native",
                      {{2009, W + "R17.2\\ACAD-7001:804\\", "C:\\Program Files (x86)\\AutoCAD 2009"},
                       {2009, N + "R17.2\\ACAD-7001:804\\", "C:\\Program Files\\AutoCAD 2009"}}},
        // "2018 AutoCAD 2018" names 2018 first at position 0: no match at all;
        // "2018 版 AutoCAD 2016" still matches 2016.
        DiscoveryCase{"year_at_position_0", {{2016, N + "R21.0\\ACAD-0001:804\\", "D:\\B"}}},
        DiscoveryCase{
            "two_years_in_name",
            {{2015, N + "R20.0\\ACAD-E001:804\\", "D:\\D"}, {2015, N + "R20.1\\ACAD-F001:804\\", "D:\\C"}}},
        DiscoveryCase{"values_in_different_keys", {}},
        DiscoveryCase{"both_values_in_release_key", {{2020, N + "R23.1\\", "D:\\F"}}},
        DiscoveryCase{"wow64_names_2012", {}},
        DiscoveryCase{"two_trailing_backslashes",
                      {{2021, N + "R24.0\\ACAD-4101:804\\", "D:\\CAD\\AutoCAD 2021\\"}}},
        DiscoveryCase{"two_levels_down",
                      {{2022, N + "R25.0\\Installs\\ACAD-5101:804\\", "E:\\AutoCAD 2022"}}},
        // "ProductName" in R19.0 itself hides the installation key below it;
        // in R19.1 the location search stops at Group while the product search
        // goes on below it, and only Other holds both.
        DiscoveryCase{"values_at_different_depths", {{2014, N + "R19.1\\Other\\", "D:\\J"}}},
        // 乗 is 81 5C: the folder keeps its own last backslash only.
        DiscoveryCase{"trail_byte_5c", {{2022, N + "R24.1\\ACAD-5101:804\\", "D:\\\x81\x5C"}}}),
    [](const ::testing::TestParamInfo<DiscoveryCase>& info) { return std::string(info.param.fixture); });

TEST(Discovery, RealisticMachine) {
  const std::vector<Installation> expected = {
      {2008, W + "R17.1\\ACAD-6001:804\\", "C:\\Program Files (x86)\\AutoCAD 2008"},
      {2020, N + "R23.1\\ACAD-3001:804\\", "D:\\Autodesk\\AutoCAD 2020"},
      {2021, N + "R24.0\\ACAD-4101:409\\", "C:\\Program Files\\Autodesk\\AutoCAD 2021"},
      {2021, N + "R24.0\\ACAD-4101:804\\", "C:\\Program Files\\Autodesk\\AutoCAD 2021"},
  };
  EXPECT_EQ(Discover("realistic_machine"), expected);
}

TEST(Discovery, ClosesEveryKeyItOpens) {
  testing::LoadRegistryFixture("realistic_machine");
  const long before = testing::OpenPlatformHandleCount();
  testing::KeyPathRegistry registry(platform::SystemRegistry());
  AcadReleaseTable table;
  DiscoverAcadReleases(table, registry);
  EXPECT_EQ(registry.open_keys(), 0u);
  if (before >= 0) EXPECT_EQ(testing::OpenPlatformHandleCount(), before);
  EXPECT_TRUE(table.IsDetected(2021));
}

TEST(Discovery, SkipsASubkeyWhoseNameCannotBeRead) {
  testing::LoadRegistryFixture("realistic_machine");
  // Subkey 0 of R24.0 is ACAD-4101:409: only :804 must be found, and nothing
  // may be searched under the empty name (that would be R24.0 itself again).
  testing::FaultyRegistry registry(platform::SystemRegistry(), "R24.0", 0);
  AcadReleaseTable table;
  DiscoverAcadReleases(table, registry);
  const std::vector<Installation> expected_2021 = {
      {2021, N + "R24.0\\ACAD-4101:804\\", "C:\\Program Files\\Autodesk\\AutoCAD 2021"}};
  std::vector<Installation> found_2021;
  for (const Installation& i : Contents(table)) {
    if (i.year == 2021) found_2021.push_back(i);
  }
  EXPECT_EQ(found_2021, expected_2021);
}

// A key that does not open counts as absent: what lies below it is not
// found, everything else is, and no key is left open.
TEST(Discovery, KeysThatDoNotOpenHideOnlyWhatLiesBelowThem) {
  const Installation r2008 = {2008, W + "R17.1\\ACAD-6001:804\\", "C:\\Program Files (x86)\\AutoCAD 2008"};
  const Installation r2020 = {2020, N + "R23.1\\ACAD-3001:804\\", "D:\\Autodesk\\AutoCAD 2020"};
  const Installation r2021en = {2021, N + "R24.0\\ACAD-4101:409\\",
                                "C:\\Program Files\\Autodesk\\AutoCAD 2021"};
  const Installation r2021 = {2021, N + "R24.0\\ACAD-4101:804\\",
                              "C:\\Program Files\\Autodesk\\AutoCAD 2021"};
  struct Case {
    const char* unopenable;
    std::vector<Installation> expected;
  };
  const Case cases[] = {
      {"HKLM", {}},
      {"HKLM\\SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD", {r2020, r2021en, r2021}},
      {"HKLM\\SOFTWARE\\Autodesk\\AutoCAD", {r2008}},
      {"HKLM\\SOFTWARE\\Autodesk\\AutoCAD\\R23.1", {r2008, r2021en, r2021}},
      {"HKLM\\SOFTWARE\\Autodesk\\AutoCAD\\R24.0", {r2008, r2020}},
      {"HKLM\\SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\ACAD-4101:409", {r2008, r2020, r2021}},
  };
  for (const Case& c : cases) {
    testing::LoadRegistryFixture("realistic_machine");
    testing::RefusingRegistry registry(platform::SystemRegistry(), {c.unopenable});
    AcadReleaseTable table;
    DiscoverAcadReleases(table, registry);
    EXPECT_GT(registry.refused(), 0) << c.unopenable;
    EXPECT_EQ(Contents(table), c.expected) << c.unopenable;
    EXPECT_EQ(registry.open_keys(), 0u) << c.unopenable;
  }
  // Nor is a release key whose name cannot be read: subkey 0 of both views'
  // AutoCAD keys, R17.1 and R23.1.
  testing::LoadRegistryFixture("realistic_machine");
  testing::FaultyRegistry unnameable(platform::SystemRegistry(), "Autodesk\\AutoCAD", 0);
  AcadReleaseTable table;
  DiscoverAcadReleases(table, unnameable);
  EXPECT_EQ(Contents(table), (std::vector<Installation>{r2021en, r2021}));
}

// A year outside 2007..2027 is never recorded nor found, whatever the table
// holds for the releases at its ends.
TEST(AcadReleaseTable, KnowsOnlyTheReleaseYears) {
  AcadReleaseTable table;
  for (int year : {2006, 2028, 0, -1, 3000}) table.AddInstallation(year, "K\\", "C:\\Other");
  EXPECT_EQ(Contents(table), std::vector<Installation>());
  table.AddInstallation(2007, "K2007\\", "C:\\2007");
  table.AddInstallation(2027, "K2027\\", "C:\\2027");
  for (int year : {2006, 2028, 0, -1}) EXPECT_FALSE(table.IsDetected(year)) << year;
  EXPECT_TRUE(table.IsDetected(2007));
  EXPECT_TRUE(table.IsDetected(2027));
  EXPECT_EQ(ReleaseIndex(2006), -1);
  EXPECT_EQ(ReleaseIndex(2007), 0);
  EXPECT_EQ(ReleaseIndex(2027), kReleaseCount - 1);
  EXPECT_EQ(ReleaseIndex(2028), -1);
}

// The table as text, search state included, for a readable difference.
std::vector<std::string> Snapshot(const AcadReleaseTable& table) {
  std::vector<std::string> lines;
  for (const Installation& i : Contents(table)) {
    lines.push_back(std::to_string(i.year) + " " + i.key + " -> " + i.folder);
  }
  lines.push_back("search: " + table.SearchValueName().bytes());
  for (size_t k = 0; k < table.FoundKeys().size(); ++k) {
    lines.push_back("found: " + table.FoundKeys()[k].bytes() + " = " +
                    (k < table.FoundValues().size() ? table.FoundValues()[k].bytes() : "?"));
  }
  if (table.FoundValues().size() != table.FoundKeys().size()) lines.push_back("lists differ");
  return lines;
}

// One walk per release key looking for both values must leave the table,
// search state included, exactly as one walk per value did.
TEST(Discovery, OneWalkGivesTheTableOfOneWalkPerValue) {
  const char* const fixtures[] = {"discovery/no_acad",
                                  "discovery/two_installations",
                                  "discovery/wow64_before_native",
                                  "discovery/year_at_position_0",
                                  "discovery/two_years_in_name",
                                  "discovery/values_in_different_keys",
                                  "discovery/both_values_in_release_key",
                                  "discovery/wow64_names_2012",
                                  "discovery/two_trailing_backslashes",
                                  "discovery/two_levels_down",
                                  "discovery/values_at_different_depths",
                                  "discovery/trail_byte_5c",
                                  "realistic_machine",
                                  "setup_dialog_machine",
                                  "demand_load/machine",
                                  "e2e/two_releases"};
  for (const char* fixture : fixtures) {
    testing::LoadRegistryFixture(fixture);
    AcadReleaseTable one_walk, two_walks;
    DiscoverAcadReleases(one_walk, platform::SystemRegistry());
    testing::TwoWalkDiscoverAcadReleases(two_walks, platform::SystemRegistry());
    EXPECT_EQ(Snapshot(one_walk), Snapshot(two_walks)) << "on " << fixture;
  }
  // A release key whose subkey 0 cannot be named, as when the registry changes
  // during the scan.
  testing::LoadRegistryFixture("realistic_machine");
  testing::FaultyRegistry registry(platform::SystemRegistry(), "R24.0", 0);
  AcadReleaseTable one_walk, two_walks;
  DiscoverAcadReleases(one_walk, registry);
  testing::TwoWalkDiscoverAcadReleases(two_walks, registry);
  EXPECT_EQ(Snapshot(one_walk), Snapshot(two_walks)) << "with a subkey that cannot be named";
}

// A value with a character that code page 936 lacks counts as absent: the
// search goes on below its key as below a key without the value.
TEST(Discovery, ValuesTheCodePageLacksCountAsAbsent) {
  testing::LoadRegistryFixture("discovery/two_installations");
  const Text chinese(N + "R22.0\\ACAD-1001:804");
  const Text deeper = chinese + "\\Deeper";
  const Text english(N + "R22.0\\ACAD-1001:409");
  const platform::KeyHandle hklm = platform::kLocalMachine;
  // 한 (Hangul) is no character of code page 936.
  ASSERT_TRUE(testing::WriteWideText(hklm, chinese, "AcadLocation", u"C:\\\xD55C"));
  ASSERT_TRUE(testing::WriteWideText(hklm, chinese, "ProductName", u"AutoCAD 2018 \xD55C"));
  ASSERT_TRUE(testing::WriteWideText(hklm, deeper, "AcadLocation", u"E:\\AutoCAD 2018"));
  ASSERT_TRUE(testing::WriteWideText(hklm, deeper, "ProductName", u"AutoCAD 2018"));
  ASSERT_TRUE(testing::WriteWideText(hklm, english, "ProductName", u"AutoCAD 2018 \xD55C"));

  AcadReleaseTable table;
  DiscoverAcadReleases(table, platform::SystemRegistry());
  const std::vector<Installation> expected = {
      {2018, N + "R22.0\\ACAD-1001:804\\Deeper\\", "E:\\AutoCAD 2018"}};
  EXPECT_EQ(Contents(table), expected);
}

struct TrimCase {
  const char* in;
  const char* out;
};

TEST(TrimTrailingBackslash, RemovesOneRealBackslash) {
  const TrimCase cases[] = {
      {"D:\\CAD\\", "D:\\CAD"},
      {"D:\\CAD\\\\", "D:\\CAD\\"},
      {"D:\\CAD", "D:\\CAD"},
      {"\\", "\\"},
      {"", ""},
      {"D:\\", "D:"},
      {"D:\\\x81\x5C", "D:\\\x81\x5C"},    // 乗 ends in 5C: no backslash at the end
      {"D:\\\x87\x5C\\", "D:\\\x87\x5C"},  // 嘰 then a real backslash
      {"\x9C\x5C", "\x9C\x5C"},            // 淺 alone
  };
  for (const TrimCase& c : cases) {
    Text text(c.in);
    TrimTrailingBackslash(text);
    EXPECT_EQ(text.bytes(), c.out) << "for " << c.in;
  }
}

TEST(MatchReleaseYear, TakesTheFirstTestedYearFoundAfterPositionZero) {
  const std::vector<int> all = {2007, 2008, 2009, 2010, 2011, 2012, 2013, 2014, 2015, 2016, 2017,
                                2018, 2019, 2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027};
  EXPECT_EQ(MatchReleaseYear("AutoCAD 2016 2015", all), 2015);
  EXPECT_EQ(MatchReleaseYear("2018 AutoCAD", all), 0);
  EXPECT_EQ(MatchReleaseYear("2018 AutoCAD 2018", all), 0);
  EXPECT_EQ(MatchReleaseYear("AutoCAD 2012", {2007, 2008, 2009, 2010}), 0);
  EXPECT_EQ(MatchReleaseYear("AutoCAD 2030", all), 0);
  EXPECT_EQ(MatchReleaseYear("AutoCAD 20212", all), 2021);
}

}  // namespace
}  // namespace quorin
