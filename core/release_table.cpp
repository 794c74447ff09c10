/*
 * Records installations per release and hits per search in paired lists, whose entries match by
 * position.
 */
#include "core/release_table.h"

namespace quorin {

void AcadReleaseTable::AddInstallation(int year, const Text& installation_key, const Text& folder) {
  const int index = ReleaseIndex(year);
  if (index < 0) return;  // no other year is ever recorded
  installationKeys[index].push_back(installation_key);
  acadLocations[index].push_back(folder);
}

bool AcadReleaseTable::IsDetected(int year) const {
  const int index = ReleaseIndex(year);
  // The range test comes first: 2006 gives -1, which must not index the array.
  return index >= 0 && !acadLocations[index].empty();
}

void AcadReleaseTable::BeginSearch(const Text& value_name) {
  // Hits still needed must be copied out before this, as FoundKeys and FoundValues return
  // references.
  foundKeys.clear();
  foundValues.clear();
  searchValueName = value_name;
}

void AcadReleaseTable::RecordHit(const Text& key_path, const Text& value_data) {
  foundKeys.push_back(key_path);
  foundValues.push_back(value_data);
}

}  // namespace quorin
