// The setup dialog's decisions that need no window.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/expected_texts.h"
#include "ui/setup_logic.h"

namespace quorin {
namespace {

TEST(SetupCaptions, VersionAndBitness) {
  struct Case {
    int version;
    const char* caption;
  };
  // "Velmarix软件 V..."
  const Case cases[] = {
      {20260715, "Velmarix\xC8\xED\xBC\xFE V2026.07.15"},
      {20261205, "Velmarix\xC8\xED\xBC\xFE V2026.12.05"},
      {20260101, "Velmarix\xC8\xED\xBC\xFE V2026.01.01"},
      {20261231, "Velmarix\xC8\xED\xBC\xFE V2026.12.31"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatVersionCaption(c.version).bytes(), c.caption);
  EXPECT_EQ(FormatVersionCaption(kVersionNumber).bytes(), testing::BuildVersionCaption());
  // "( 64位 AutoCAD版 )"
  EXPECT_EQ(FormatBitnessCaption(64).bytes(), "( 64\xCE\xBB AutoCAD\xB0\xE6 )");
  EXPECT_EQ(FormatBitnessCaption(32).bytes(), "( 32\xCE\xBB AutoCAD\xB0\xE6 )");
}

TEST(SetupReleaseBoxes, FollowWhatWasFoundAndTheEdition) {
  struct Case {
    std::vector<int> found;
    int bits;
    std::vector<int> ticked;  // enabled, visible and ticked
    std::vector<int> hidden;
  };
  const std::vector<int> late = {2017, 2018, 2019, 2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027};
  const Case cases[] = {
      {{}, 64, {}, {}},
      {{2010}, 64, {2010}, {}},
      {{2011}, 64, {2011}, {}},
      {{2016, 2018}, 32, {2016}, late},
      {{2018, 2027}, 32, {}, late},
      {{2007, 2027}, 64, {2007, 2027}, {}},
  };
  // Any nonzero flag is a tick, and a release that stays ticked keeps it.
  for (const std::int32_t flag : {1, 2, -1}) {
    for (const Case& c : cases) {
      AcadReleaseTable table;
      for (int year : c.found) table.AddInstallation(year, "K\\", "C:\\CAD");
      ReleaseSelection selection;
      selection.fill(flag);
      const ReleaseBoxes boxes = InitialReleaseBoxes(table, c.bits, &selection);
      for (int year = kFirstRelease; year <= kLastRelease; ++year) {
        const int i = ReleaseIndex(year);
        const bool found = std::count(c.found.begin(), c.found.end(), year) > 0;
        const bool ticked = std::count(c.ticked.begin(), c.ticked.end(), year) > 0;
        const bool hidden = std::count(c.hidden.begin(), c.hidden.end(), year) > 0;
        EXPECT_EQ(boxes[i].enabled, found) << year;
        EXPECT_EQ(boxes[i].visible, !hidden) << year;
        EXPECT_EQ(selection[i], ticked ? flag : 0) << year << " ticked with " << flag;
      }
      EXPECT_EQ(IsInstallEnabled(selection), !c.ticked.empty()) << "ticked with " << flag;
    }
  }
}

TEST(SetupInstallButton, AnyTickedReleaseEnablesIt) {
  ReleaseSelection selection{};
  EXPECT_FALSE(IsInstallEnabled(selection));
  selection[ReleaseIndex(2027)] = 1;
  EXPECT_TRUE(IsInstallEnabled(selection));
  selection[ReleaseIndex(2027)] = 0;
  selection[0] = -5;  // any nonzero flag counts
  EXPECT_TRUE(IsInstallEnabled(selection));
}

}  // namespace
}  // namespace quorin
