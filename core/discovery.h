// Finds the AutoCAD installations in the registry below HKEY_LOCAL_MACHINE
// and files each one under the release that its product name names.
#ifndef QUORIN_CORE_DISCOVERY_H_
#define QUORIN_CORE_DISCOVERY_H_

#include <vector>

#include "core/release_table.h"
#include "text/text.h"
#include "platform/registry.h"

namespace quorin {

// Size of the value buffer of the search: longer data counts as absent.
inline constexpr std::uint32_t kDiscoveryValueBufferSize = 520;

inline const char kWow64AcadRoot[] = "SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD";
inline const char kWow64AcadPrefixFormat[] = "SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\%s\\";
inline const char kNativeAcadRoot[] = "SOFTWARE\\Autodesk\\AutoCAD";
inline const char kNativeAcadPrefixFormat[] = "SOFTWARE\\Autodesk\\AutoCAD\\%s\\";

// Scans the 32-bit view for 2007..2010, then the native view for 2007..2027,
// appending every installation found to `table`. Reports nothing.
void DiscoverAcadReleases(AcadReleaseTable& table, platform::Registry& registry);

// Scans every release key below `root_path` (relative to HKEY_LOCAL_MACHINE)
// and adds each installation whose product name names one of `years`.
// `prefix_format` holds one %s for the release key's name.
void ScanAcadView(AcadReleaseTable& table, platform::Registry& registry, const Text& root_path,
                  const char* prefix_format, const std::vector<int>& years);

// The names of the two values that mark an installation key.
inline const char kLocationValueName[] = "AcadLocation";
inline const char kProductValueName[] = "ProductName";

// Key paths (prefix + relative path, ending in a backslash) and data of the
// keys that hold one value, in the order found.
struct ValueHits {
  TextList keys;
  TextList values;
};

// What one search below a release key found of each value.
struct InstallationHits {
  ValueHits locations;  // "AcadLocation"
  ValueHits products;   // "ProductName"
};

// Searches the key `name` below `parent` and the keys below it for both
// values in one depth-first, pre-order walk. The search for each value stops
// below a key that holds that value, so each list is exactly what a walk for
// that value alone would find, in the same order; the walk goes on below a
// key as long as one of the two is still looked for there. An empty `name`
// starts at `parent` itself.
void FindInstallationValues(platform::Registry& registry, platform::KeyHandle parent, const Text& name,
                            const Text& relative_path, const Text& prefix, InstallationHits* hits);

// Removes one trailing backslash, found character by character; a text that
// is a single backslash is left as it is.
void TrimTrailingBackslash(Text& text);

// The first of `years` (in their order) whose four digits occur in
// `product_name` with their first occurrence after position 0; 0 if none.
int MatchReleaseYear(const Text& product_name, const std::vector<int>& years);

}  // namespace quorin

#endif  // QUORIN_CORE_DISCOVERY_H_
