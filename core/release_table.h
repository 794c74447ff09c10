// What the setup program knows about the AutoCAD installations of the
// machine, release by release, and where the add-in is being installed.
#ifndef QUORIN_CORE_RELEASE_TABLE_H_
#define QUORIN_CORE_RELEASE_TABLE_H_

#include <array>
#include <cstdint>

#include "text/text.h"

namespace quorin {

inline constexpr int kFirstRelease = 2007;
inline constexpr int kLastRelease = 2027;
inline constexpr int kReleaseCount = kLastRelease - kFirstRelease + 1;  // 21

// Position of a release in every per-release structure; -1 for other years.
inline int ReleaseIndex(int year) {
  return (year >= kFirstRelease && year <= kLastRelease) ? year - kFirstRelease : -1;
}

// The user's choice of releases, 2007 first: nonzero means "install for it".
using ReleaseSelection = std::array<std::int32_t, kReleaseCount>;

class AcadReleaseTable {
 public:
  AcadReleaseTable() : searchValueName("AcadLocation") {}

  // Records one installation of `year`: its registry key (relative to
  // HKEY_LOCAL_MACHINE, ending in a backslash) and its folder.
  void AddInstallation(int year, const Text& installation_key, const Text& folder);
  // True when at least one installation of `year` was found.
  bool IsDetected(int year) const;

  // Installation folders and keys of the release at `release_index`, in the
  // order found; entry k of one belongs to entry k of the other.
  const TextList& AcadLocations(int release_index) const { return acadLocations[release_index]; }
  const TextList& InstallationKeys(int release_index) const { return installationKeys[release_index]; }

  // Working state of the registry search.
  void BeginSearch(const Text& value_name);
  void RecordHit(const Text& key_path, const Text& value_data);
  const TextList& FoundKeys() const { return foundKeys; }
  const TextList& FoundValues() const { return foundValues; }
  const Text& SearchValueName() const { return searchValueName; }

  // The folder that holds the installed add-in; empty until the install
  // command sets it.
  Text installFolder;

 private:
  std::array<TextList, kReleaseCount> acadLocations;
  std::array<TextList, kReleaseCount> installationKeys;
  Text searchValueName;
  TextList foundKeys;
  TextList foundValues;
};

}  // namespace quorin

#endif  // QUORIN_CORE_RELEASE_TABLE_H_
