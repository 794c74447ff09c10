// Discovery as it was done with one walk per value: below each release key,
// a depth-first search for "AcadLocation", then another for "ProductName",
// each through the table's search state. It is the yardstick that the one
// walk of core/discovery.cpp must match (tests/discovery_test.cpp) and
// outrun (bench/discovery_bench.cpp).
#ifndef QUORIN_TESTS_SUPPORT_TWO_WALK_DISCOVERY_H_
#define QUORIN_TESTS_SUPPORT_TWO_WALK_DISCOVERY_H_

#include <vector>

#include "core/discovery.h"
#include "core/release_table.h"
#include "platform/registry.h"
#include "text/text.h"

namespace quorin::testing {

// Searches the key `name` below `parent` and the keys below it for the value
// named by the table's SearchValueName(), recording each key that holds it
// and not descending below such a key.
inline void TwoWalkFindValueInTree(AcadReleaseTable& table, platform::Registry& registry,
                                   platform::KeyHandle parent, const Text& name, const Text& relative_path,
                                   const Text& prefix) {
  const platform::RegKey key = platform::RegKey::Open(registry, parent, name, platform::Access::kRead);
  if (!key.valid()) return;
  Text data;
  if (key.ReadText(table.SearchValueName(), kDiscoveryValueBufferSize, &data)) {
    table.RecordHit(prefix + relative_path, data);
    return;
  }
  const std::uint32_t count = key.SubkeyCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    Text child;
    if (!key.SubkeyName(i, &child)) continue;
    TwoWalkFindValueInTree(table, registry, key.get(), child, relative_path + child + "\\", prefix);
  }
}

inline void TwoWalkScanAcadView(AcadReleaseTable& table, platform::Registry& registry, const Text& root_path,
                                const char* prefix_format, const std::vector<int>& years) {
  using platform::Access;
  using platform::RegKey;
  const RegKey machine = RegKey::Open(registry, platform::kLocalMachine, Text(), Access::kDefault);
  if (!machine.valid()) return;
  const RegKey root = RegKey::Open(registry, machine.get(), root_path, Access::kRead);
  if (!root.valid()) return;
  const std::uint32_t count = root.SubkeyCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    Text release_name;
    if (!root.SubkeyName(i, &release_name)) continue;
    const Text prefix = Text::Format(prefix_format, release_name.c_str());
    const RegKey release_key = RegKey::Open(registry, root.get(), release_name, Access::kRead);
    if (!release_key.valid()) continue;

    table.BeginSearch(kLocationValueName);
    TwoWalkFindValueInTree(table, registry, release_key.get(), Text(), Text(), prefix);
    const TextList location_keys = table.FoundKeys();
    const TextList location_values = table.FoundValues();
    table.BeginSearch(kProductValueName);
    TwoWalkFindValueInTree(table, registry, release_key.get(), Text(), Text(), prefix);
    const TextList product_keys = table.FoundKeys();
    const TextList product_values = table.FoundValues();

    for (size_t j = 0; j < location_keys.size(); ++j) {
      Text folder = location_values[j];
      TrimTrailingBackslash(folder);
      for (size_t k = 0; k < product_keys.size(); ++k) {
        if (product_keys[k] != location_keys[j]) continue;
        const int year = MatchReleaseYear(product_values[k], years);
        if (year != 0) table.AddInstallation(year, location_keys[j], folder);
      }
    }
  }
}

inline void TwoWalkDiscoverAcadReleases(AcadReleaseTable& table, platform::Registry& registry) {
  TwoWalkScanAcadView(table, registry, kWow64AcadRoot, kWow64AcadPrefixFormat, {2007, 2008, 2009, 2010});
  std::vector<int> all_years;
  for (int year = kFirstRelease; year <= kLastRelease; ++year) all_years.push_back(year);
  TwoWalkScanAcadView(table, registry, kNativeAcadRoot, kNativeAcadPrefixFormat, all_years);
}

// True when two tables hold the same installations in the same order and the
// same search state.
inline bool SameTables(const AcadReleaseTable& a, const AcadReleaseTable& b) {
  for (int index = 0; index < kReleaseCount; ++index) {
    if (a.AcadLocations(index) != b.AcadLocations(index)) return false;
    if (a.InstallationKeys(index) != b.InstallationKeys(index)) return false;
  }
  return a.SearchValueName() == b.SearchValueName() && a.FoundKeys() == b.FoundKeys() &&
         a.FoundValues() == b.FoundValues() && a.installFolder == b.installFolder;
}

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_TWO_WALK_DISCOVERY_H_
