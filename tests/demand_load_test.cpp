// Demand-load registration in the installation keys below HKEY_LOCAL_MACHINE,
// on whichever backend the tests run.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/demand_load.h"
#include "core/discovery.h"
#include "core/trusted_paths.h"
#include "tests/support/expected_texts.h"
#include "tests/support/faulty_registry.h"
#include "tests/support/test_machine.h"

namespace quorin {
namespace {

using platform::Access;
using platform::RegKey;

platform::Registry& registry() { return platform::SystemRegistry(); }

RegKey OpenMachineKey(const Text& path) {
  return RegKey::Open(registry(), platform::kLocalMachine, path, Access::kRead);
}

// What one Applications subkey holds: LOADER, or a note of what is wrong
// with LOADCTRLS.
std::string Entry(const Text& application_path) {
  const RegKey key = OpenMachineKey(application_path);
  if (!key.valid()) return "<missing>";
  unsigned char data[8] = {};
  std::uint32_t type = platform::kRegNone;
  std::uint32_t size = sizeof data;
  if (registry().QueryValue(key.get(), "LOADCTRLS", &type, data, &size) != platform::kOk ||
      type != platform::kRegDword || size != 4 || data[0] != 2 || data[1] || data[2] || data[3]) {
    return "<LOADCTRLS is not the DWORD 2>";
  }
  std::uint32_t loader_size = 0;
  Text loader;
  if (key.QueryValueSize("LOADER", &loader_size) != platform::kOk ||
      !key.ReadText("LOADER", loader_size + 1, &loader)) {
    return "<no LOADER>";
  }
  return loader.bytes();
}

// Subkey name -> Entry() of every subkey of `installation_key`\Applications.
std::map<std::string, std::string> Applications(const Text& installation_key) {
  std::map<std::string, std::string> all;
  const Text path = installation_key + "Applications";
  const RegKey key = OpenMachineKey(path);
  const std::uint32_t count = key.SubkeyCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    Text name;
    if (key.SubkeyName(i, &name)) all[name.bytes()] = Entry(path + "\\" + name);
  }
  return all;
}

ReleaseSelection Select(std::vector<int> years) {
  ReleaseSelection selection{};
  for (int year : years) selection[ReleaseIndex(year)] = 1;
  return selection;
}

TEST(ArxBuildYear, EveryRelease) {
  const std::map<int, int> expected = {{2006, 0},    {2007, 2008}, {2008, 2008}, {2009, 2009}, {2010, 2010},
                                       {2011, 2010}, {2012, 2010}, {2013, 2013}, {2014, 2013}, {2015, 2015},
                                       {2016, 2015}, {2017, 2017}, {2018, 2018}, {2019, 2019}, {2020, 2019},
                                       {2021, 2021}, {2022, 2021}, {2023, 2021}, {2024, 2021}, {2025, 2025},
                                       {2026, 2025}, {2027, 2027}, {2028, 0},    {0, 0}};
  for (const auto& [release, arx] : expected) EXPECT_EQ(ArxBuildYear(release), arx) << release;
}

class EveryRelease : public ::testing::TestWithParam<int> {};

// One installation key per release, all selected: each gets exactly its own
// entries, the 64-bit edition one more for 2009 and for 2010.
TEST_P(EveryRelease, GetsItsOwnEntries) {
  const int bits = GetParam();
  const std::string f = "D:\\Tools\\Q-Velmarix\\";
  using Entries = std::map<std::string, std::string>;
  std::map<int, Entries> expected = {
      {2007, {{"Quorin2007", f + "Quorin2008.ARX"}}}, {2008, {{"Quorin2008", f + "Quorin2008.ARX"}}},
      {2009, {{"Quorin2009", f + "Quorin2009.ARX"}}}, {2010, {{"Quorin2010", f + "Quorin2010.ARX"}}},
      {2011, {{"Quorin2011", f + "Quorin2010.ARX"}}}, {2012, {{"Quorin2012", f + "Quorin2010.ARX"}}},
      {2013, {{"Quorin2013", f + "Quorin2013.ARX"}}}, {2014, {{"Quorin2014", f + "Quorin2013.ARX"}}},
      {2015, {{"Quorin2015", f + "Quorin2015.ARX"}}}, {2016, {{"Quorin2016", f + "Quorin2015.ARX"}}},
      {2017, {{"Quorin2017", f + "Quorin2017.ARX"}}}, {2018, {{"Quorin2018", f + "Quorin2018.ARX"}}},
      {2019, {{"Quorin2019", f + "Quorin2019.ARX"}}}, {2020, {{"Quorin2020", f + "Quorin2019.ARX"}}},
      {2021, {{"Quorin2021", f + "Quorin2021.ARX"}}}, {2022, {{"Quorin2022", f + "Quorin2021.ARX"}}},
      {2023, {{"Quorin2023", f + "Quorin2021.ARX"}}}, {2024, {{"Quorin2024", f + "Quorin2021.ARX"}}},
      {2025, {{"Quorin2025", f + "Quorin2025.ARX"}}}, {2026, {{"Quorin2026", f + "Quorin2025.ARX"}}},
      {2027, {{"Quorin2027", f + "Quorin2027.ARX"}}},
  };
  if (bits == 64) {
    expected[2009]["Quorin2008"] = f + "Quorin2008.ARX";
    expected[2010]["Quorin2010_32"] = f + "Quorin2010_32.ARX";
  }

  testing::ResetRegistry();
  AcadReleaseTable table;
  table.installFolder = "D:\\Tools\\Q-Velmarix";
  std::vector<int> all;
  for (int year = kFirstRelease; year <= kLastRelease; ++year) {
    const Text key = Text::Format("SOFTWARE\\Autodesk\\AutoCAD\\R%d\\ACAD-%d:804\\", year, year);
    ASSERT_TRUE(RegKey::Create(registry(), platform::kLocalMachine, key).valid());
    table.AddInstallation(year, key, "C:\\AutoCAD");
    all.push_back(year);
  }
  RegisterSelectedReleases(table, Select(all), registry(), bits);

  for (int year = kFirstRelease; year <= kLastRelease; ++year) {
    EXPECT_EQ(Applications(Text::Format("SOFTWARE\\Autodesk\\AutoCAD\\R%d\\ACAD-%d:804\\", year, year)),
              expected[year])
        << year << " on the " << bits << "-bit edition";
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, EveryRelease, ::testing::Values(64, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Bit";
                         });

const char k2009[] = "SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\R17.2\\ACAD-7001:804\\";
const char k2018[] = "SOFTWARE\\Autodesk\\AutoCAD\\R22.0\\ACAD-1001:804\\";
const char k2018En[] = "SOFTWARE\\Autodesk\\AutoCAD\\R22.0\\ACAD-1001:409\\";
const char k2020[] = "SOFTWARE\\Autodesk\\AutoCAD\\R23.1\\ACAD-3001:804\\";
const char k2021[] = "SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\ACAD-4101:804\\";
const Text kUnnamedVariables = Text("SOFTWARE\\Autodesk\\AutoCAD\\R22.0\\ACAD-1001:804\\Profiles\\") +
                               testing::kUnnamedProfile + "\\Variables";

// The machine of the fixture as discovery sees it, installing into `folder`.
AcadReleaseTable DiscoveredMachine(const Text& folder) {
  testing::LoadRegistryFixture("demand_load/machine");
  AcadReleaseTable table;
  DiscoverAcadReleases(table, registry());
  table.installFolder = folder;
  return table;
}

// "TRUSTEDPATHS" of the fixture's one profile. The list was missing, so one
// run of AddTrustedPath leaves the folder as given, a second one upper-cased.
std::string TrustedPaths() {
  Text text;
  const RegKey key = RegKey::Open(registry(), platform::kCurrentUser, kUnnamedVariables, Access::kRead);
  return key.ReadText(kTrustedPathsValue, 1000, &text) ? text.bytes() : "<missing>";
}

TEST(RegisterSelectedReleases, ReplacesEarlierEntriesOnARealisticMachine) {
  const char folder[] = "D:\\Tools\\Q-Velmarix";
  AcadReleaseTable table = DiscoveredMachine(folder);
  ASSERT_EQ(table.InstallationKeys(ReleaseIndex(2018)).size(), 2u);
  // An installation that discovery listed and that is gone by now.
  const Text gone = "SOFTWARE\\Autodesk\\AutoCAD\\R22.0\\ACAD-1001:411\\";
  table.AddInstallation(2018, gone, "C:\\AutoCAD 2018 JP");

  RegisterSelectedReleases(table, Select({2009, 2018, 2021}), registry());

  const std::string f = std::string(folder) + "\\";
  using Entries = std::map<std::string, std::string>;
  // 2009 of the 32-bit view on the 64-bit edition: its own entry and 2008's.
  EXPECT_EQ(Applications(k2009),
            (Entries{{"Quorin2008", f + "Quorin2008.ARX"}, {"Quorin2009", f + "Quorin2009.ARX"}}));
  // Both languages of 2018; another application's entry stays.
  EXPECT_EQ(Applications(k2018),
            (Entries{{"AcadVBA", "<LOADCTRLS is not the DWORD 2>"}, {"Quorin2018", f + "Quorin2018.ARX"}}));
  EXPECT_EQ(Applications(k2018En), (Entries{{"Quorin2018", f + "Quorin2018.ARX"}}));
  EXPECT_FALSE(OpenMachineKey(gone).valid()) << "an installation key was created";
  // The earlier entry was replaced, not merged: its other values are gone.
  Text description;
  EXPECT_FALSE(
      OpenMachineKey(Text(k2018) + "Applications\\Quorin2018").ReadText("DESCRIPTION", 100, &description));
  // Not selected: untouched.
  EXPECT_FALSE(OpenMachineKey(Text(k2020) + "Applications").valid());
  // An earlier entry with a subkey cannot be deleted: the two values are
  // overwritten in place and the rest stays.
  EXPECT_EQ(Applications(k2021), (Entries{{"Quorin2021", f + "Quorin2021.ARX"}}));
  EXPECT_TRUE(OpenMachineKey(Text(k2021) + "Applications\\Quorin2021\\Commands").valid());
  EXPECT_TRUE(
      OpenMachineKey(Text(k2021) + "Applications\\Quorin2021").ReadText("DESCRIPTION", 100, &description));

  EXPECT_EQ(TrustedPaths(), folder) << "AddTrustedPath did not run exactly once";
}

TEST(RegisterSelectedReleases, NoReleaseSelectedStillAddsTheTrustedPathOnce) {
  const char folder[] = "D:\\Tools\\Q-Velmarix";
  const AcadReleaseTable table = DiscoveredMachine(folder);
  RegisterSelectedReleases(table, ReleaseSelection{}, registry());

  EXPECT_FALSE(OpenMachineKey(Text(k2009) + "Applications").valid());
  EXPECT_FALSE(OpenMachineKey(Text(k2018En) + "Applications").valid());
  EXPECT_EQ(Entry(Text(k2018) + "Applications\\Quorin2018"), "<LOADCTRLS is not the DWORD 2>");
  EXPECT_EQ(TrustedPaths(), folder) << "AddTrustedPath did not run exactly once";
}

TEST(RegisterDemandLoad, WritesLongInstallFoldersWhole) {
  // Folders of D:\长路径\ and then x up to the length: with \Quorin2010_32.ARX
  // the LOADER text reaches 259 bytes, then 260, then far more.
  for (size_t length : {241u, 242u, 300u, 2000u}) {
    std::string folder = "D:\\\xB3\xA4\xC2\xB7\xBE\xB6\\";
    folder.resize(length, 'x');
    AcadReleaseTable table = DiscoveredMachine(Text(folder));
    table.AddInstallation(2010, k2009, "C:\\AutoCAD 2010");  // any existing key
    RegisterDemandLoad(table, 2010, registry());

    const std::map<std::string, std::string> entries = Applications(k2009);
    EXPECT_EQ(entries.at("Quorin2010"), folder + "\\Quorin2010.ARX") << length;
    EXPECT_EQ(entries.at("Quorin2010_32"), folder + "\\Quorin2010_32.ARX") << length;
  }
}

TEST(RegisterDemandLoad, IgnoresYearsOutsideTheReleases) {
  AcadReleaseTable table = DiscoveredMachine("D:\\Q");
  for (int year : {2006, 2028}) RegisterDemandLoad(table, year, registry());
  EXPECT_FALSE(OpenMachineKey(Text(k2018En) + "Applications").valid());
}

// The user's choice is a flag per release: any nonzero one selects it.
TEST(RegisterSelectedReleases, AnyNonzeroFlagSelectsARelease) {
  const char folder[] = "D:\\Tools\\Q-Velmarix";
  const std::string f = std::string(folder) + "\\";
  const AcadReleaseTable table = DiscoveredMachine(folder);
  ReleaseSelection selection{};
  selection[ReleaseIndex(2009)] = 2;
  selection[ReleaseIndex(2018)] = -1;
  selection[ReleaseIndex(2020)] = 0;
  selection[ReleaseIndex(2021)] = INT32_MIN;
  RegisterSelectedReleases(table, selection, registry());

  using Entries = std::map<std::string, std::string>;
  EXPECT_EQ(Applications(k2009),
            (Entries{{"Quorin2008", f + "Quorin2008.ARX"}, {"Quorin2009", f + "Quorin2009.ARX"}}));
  EXPECT_EQ(Applications(k2018En), (Entries{{"Quorin2018", f + "Quorin2018.ARX"}}));
  EXPECT_FALSE(OpenMachineKey(Text(k2020) + "Applications").valid());
  EXPECT_EQ(Applications(k2021), (Entries{{"Quorin2021", f + "Quorin2021.ARX"}}));
}

// An entry that cannot be made is left out: the installation's other
// entries, the other installations and the trusted paths are still
// written, and no key is left open.
TEST(RegisterSelectedReleases, AnEntryThatCannotBeMadeIsLeftOutAlone) {
  const char folder[] = "D:\\Tools\\Q-Velmarix";
  const std::string f = std::string(folder) + "\\";
  const AcadReleaseTable table = DiscoveredMachine(folder);
  testing::RefusingRegistry refusing(registry(), {},
                                     {Text("HKLM\\") + k2009 + "Applications\\Quorin2009",
                                      Text("HKLM\\") + k2018En + "Applications\\Quorin2018"});
  RegisterSelectedReleases(table, Select({2009, 2018}), refusing);

  EXPECT_EQ(refusing.refused(), 2);
  using Entries = std::map<std::string, std::string>;
  EXPECT_EQ(Applications(k2009), (Entries{{"Quorin2008", f + "Quorin2008.ARX"}}));
  EXPECT_EQ(Applications(k2018En), Entries());
  EXPECT_EQ(Applications(k2018),
            (Entries{{"AcadVBA", "<LOADCTRLS is not the DWORD 2>"}, {"Quorin2018", f + "Quorin2018.ARX"}}));
  EXPECT_EQ(TrustedPaths(), folder);
  EXPECT_EQ(refusing.open_keys(), 0u);
}

TEST(RegisterSelectedReleases, ClosesEveryKeyItOpens) {
  const AcadReleaseTable table = DiscoveredMachine("D:\\Q");
  const long before = testing::OpenPlatformHandleCount();
  testing::KeyPathRegistry counting(registry());
  RegisterSelectedReleases(table, Select({2009, 2018, 2020, 2021}), counting);
  EXPECT_EQ(counting.open_keys(), 0u);
  if (before >= 0) EXPECT_EQ(testing::OpenPlatformHandleCount(), before);
}

}  // namespace
}  // namespace quorin
