#include "core/discovery.h"

#include "text/path.h"

namespace quorin {

using platform::Access;
using platform::KeyHandle;
using platform::RegKey;

void TrimTrailingBackslash(Text& text) {
  if (text.size() > 1) text = WithoutTrailingBackslash(text);
}

int MatchReleaseYear(const Text& product_name, const std::vector<int>& years) {
  for (int year : years) {
    const size_t at = product_name.Find(Text::Format("%d", year));
    if (at != Text::npos && at > 0) return year;
  }
  return 0;
}

namespace {

// Which of the two values a walk still looks for below a key.
enum Wanted : unsigned { kWantLocation = 1, kWantProduct = 2, kWantBoth = 3 };

// Reads `value_name` of `key` into the search's value buffer; records a hit
// and answers true when it is there.
bool RecordIfPresent(const RegKey& key, const char* value_name, const Text& prefix, const Text& relative_path,
                     ValueHits* hits) {
  Text data;
  if (!key.ReadText(value_name, kDiscoveryValueBufferSize, &data)) return false;
  hits->keys.push_back(prefix + relative_path);
  hits->values.push_back(data);
  return true;
}

void WalkForValues(platform::Registry& registry, KeyHandle parent, const Text& name,
                   const Text& relative_path, const Text& prefix, unsigned wanted, InstallationHits* hits) {
  const RegKey key = RegKey::Open(registry, parent, name, Access::kRead);
  if (!key.valid()) return;  // neither value nor subkeys

  // Each search stops below the key that holds its value.
  if ((wanted & kWantLocation) &&
      RecordIfPresent(key, kLocationValueName, prefix, relative_path, &hits->locations)) {
    wanted &= ~kWantLocation;
  }
  if ((wanted & kWantProduct) &&
      RecordIfPresent(key, kProductValueName, prefix, relative_path, &hits->products)) {
    wanted &= ~kWantProduct;
  }
  if (wanted == 0) return;

  const std::uint32_t count = key.SubkeyCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    Text child;
    // A name that cannot be read is skipped rather than searched as "".
    if (!key.SubkeyName(i, &child)) continue;
    WalkForValues(registry, key.get(), child, relative_path + child + "\\", prefix, wanted, hits);
  }
}

}  // namespace

void FindInstallationValues(platform::Registry& registry, KeyHandle parent, const Text& name,
                            const Text& relative_path, const Text& prefix, InstallationHits* hits) {
  WalkForValues(registry, parent, name, relative_path, prefix, kWantBoth, hits);
}

void ScanAcadView(AcadReleaseTable& table, platform::Registry& registry, const Text& root_path,
                  const char* prefix_format, const std::vector<int>& years) {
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

    InstallationHits hits;
    FindInstallationValues(registry, release_key.get(), Text(), Text(), prefix, &hits);
    // The table's search state ends as a search for the product name, the
    // second of the two values, leaves it: its hits below this release key.
    table.BeginSearch(kProductValueName);
    for (size_t k = 0; k < hits.products.keys.size(); ++k) {
      table.RecordHit(hits.products.keys[k], hits.products.values[k]);
    }

    for (size_t j = 0; j < hits.locations.keys.size(); ++j) {
      const Text& key_path = hits.locations.keys[j];
      Text folder = hits.locations.values[j];
      TrimTrailingBackslash(folder);
      for (size_t k = 0; k < hits.products.keys.size(); ++k) {
        if (hits.products.keys[k] != key_path) continue;
        const int year = MatchReleaseYear(hits.products.values[k], years);
        if (year != 0) table.AddInstallation(year, key_path, folder);
      }
    }
  }
}

void DiscoverAcadReleases(AcadReleaseTable& table, platform::Registry& registry) {
  ScanAcadView(table, registry, kWow64AcadRoot, kWow64AcadPrefixFormat, {2007, 2008, 2009, 2010});
  std::vector<int> all_years;
  for (int year = kFirstRelease; year <= kLastRelease; ++year) all_years.push_back(year);
  ScanAcadView(table, registry, kNativeAcadRoot, kNativeAcadPrefixFormat, all_years);
}

}  // namespace quorin
