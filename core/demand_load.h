// Registers the add-in for AutoCAD's demand loading, and takes the
// registration away again: per selected release, an
// "Applications\Quorin<year>" key in each of its installation keys that
// names the add-in's ARX module in the install folder.
#ifndef QUORIN_CORE_DEMAND_LOAD_H_
#define QUORIN_CORE_DEMAND_LOAD_H_

#include <vector>

#include "core/release_table.h"
#include "platform/registry.h"
#include "text/text.h"

namespace quorin {

// Bitness of the AutoCAD edition this program serves (64 or 32).
inline constexpr int kEditionBits = 64;

// AutoCAD loads the module at start-up when LOADCTRLS is 2.
inline constexpr std::uint32_t kLoadOnStartup = 2;

// The year in the file name of the ARX module built for `release_year`:
// releases that share a binary format share a module. 0 for a year outside
// 2007..2027.
int ArxBuildYear(int release_year);

// Writes the demand-load entries of `year` into every installation key of it
// in the table (below HKEY_LOCAL_MACHINE), replacing earlier ones; the 64-bit
// edition also registers the 2008 module for 2009 and the _32 module for
// 2010. Installation keys that do not open are skipped; a year outside
// 2007..2027 writes nothing. Returns nothing and reports nothing.
void RegisterDemandLoad(const AcadReleaseTable& table, int year, platform::Registry& registry,
                        int edition_bits = kEditionBits);

// RegisterDemandLoad for each selected release, 2007 first, then
// AddTrustedPath once, whether or not any release was selected. Returns
// nothing.
void RegisterSelectedReleases(const AcadReleaseTable& table, ReleaseSelection selection,
                              platform::Registry& registry, int edition_bits = kEditionBits);

// The key below an installation key that holds the entries.
inline const char kApplicationsKey[] = "Applications";

// The name of every entry the registration may write below "Applications",
// whatever the year and edition: "Quorin2007".."Quorin2027" and
// "Quorin2010_32".
TextList DemandLoadEntryNames();

// One demand-load entry of Quorin: the key "Applications" of an
// installation key (a path below HKEY_LOCAL_MACHINE), the name of its
// subkey ("Quorin2021", "Quorin2010_32") and that subkey's LOADER.
struct QuorinLoader {
  Text applications;
  Text name;
  Text loader;
};

// Every entry of DemandLoadEntryNames() with a LOADER, read whole, below
// each of `installation_keys` (paths below HKEY_LOCAL_MACHINE that end in a
// backslash), in that order.
std::vector<QuorinLoader> ReadDemandLoadEntries(platform::Registry& registry,
                                                const TextList& installation_keys);

// Deletes each of `loaders` whose LOADER names a file directly in one of
// `folders` (NamesEntryIn: whole levels, not a prefix). An entry of another
// folder stays, and so does "Applications". One that has subkeys of its
// own, which the registration could not replace, loses only LOADER and
// LOADCTRLS.
void RemoveDemandLoadEntries(const std::vector<QuorinLoader>& loaders, const TextList& folders,
                             platform::Registry& registry);

}  // namespace quorin

#endif  // QUORIN_CORE_DEMAND_LOAD_H_
