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

void FindValueInTree(AcadReleaseTable& table, platform::Registry& registry, KeyHandle parent,
                     const Text& name, const Text& relative_path, const Text& prefix) {
  const RegKey key = RegKey::Open(registry, parent, name, Access::kRead);
  if (!key.valid()) return;  // neither the value nor subkeys

  Text data;
  if (key.ReadText(table.SearchValueName(), kDiscoveryValueBufferSize, &data)) {
    table.RecordHit(prefix + relative_path, data);
    return;  // never below a key that holds the value
  }

  const std::uint32_t count = key.SubkeyCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    Text child;
    // A name that cannot be read is skipped rather than searched as "".
    if (!key.SubkeyName(i, &child)) continue;
    FindValueInTree(table, registry, key.get(), child, relative_path + child + "\\", prefix);
  }
}

namespace {

struct Hits {
  TextList keys;
  TextList values;
};

Hits SearchReleaseKey(AcadReleaseTable& table, platform::Registry& registry,
                      const RegKey& release_key, const Text& prefix, const Text& value_name) {
  table.BeginSearch(value_name);
  FindValueInTree(table, registry, release_key.get(), Text(), Text(), prefix);
  return Hits{table.FoundKeys(), table.FoundValues()};
}

}  // namespace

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

    const Hits locations = SearchReleaseKey(table, registry, release_key, prefix, "AcadLocation");
    const Hits products = SearchReleaseKey(table, registry, release_key, prefix, "ProductName");

    for (size_t j = 0; j < locations.keys.size(); ++j) {
      const Text& key_path = locations.keys[j];
      Text folder = locations.values[j];
      TrimTrailingBackslash(folder);
      for (size_t k = 0; k < products.keys.size(); ++k) {
        if (products.keys[k] != key_path) continue;
        const int year = MatchReleaseYear(products.values[k], years);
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
