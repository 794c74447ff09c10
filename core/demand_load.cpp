#include "core/demand_load.h"

#include "core/trusted_paths.h"

namespace quorin {

using platform::Access;
using platform::RegKey;

namespace {

// Replaces the entry `subkey` below an open installation key with one that
// loads `loader` at start-up.
void WriteApplication(const RegKey& installation, const Text& subkey, const Text& loader) {
  // Deleting first drops the values of an earlier registration. A key that
  // has subkeys of its own is not deleted; its two values are overwritten.
  installation.registry().DeleteKey(installation.get(), subkey.c_str());
  const RegKey application = RegKey::Create(installation.registry(), installation.get(), subkey);
  if (!application.valid()) return;
  application.WriteDword("LOADCTRLS", kLoadOnStartup);
  // Built and written whole, however long the install folder.
  application.WriteText("LOADER", loader);
}

}  // namespace

int ArxBuildYear(int release_year) {
  static const int kBuildYears[kReleaseCount] = {
      2008, 2008, 2009, 2010, 2010, 2010, 2013, 2013, 2015, 2015, 2017,  // 2007..2017
      2018, 2019, 2019, 2021, 2021, 2021, 2021, 2025, 2025, 2027,        // 2018..2027
  };
  const int index = ReleaseIndex(release_year);
  return index < 0 ? 0 : kBuildYears[index];
}

void RegisterDemandLoad(const AcadReleaseTable& table, int year, platform::Registry& registry,
                        int edition_bits) {
  const int index = ReleaseIndex(year);
  if (index < 0) return;
  const int arx_year = ArxBuildYear(year);
  const char* folder = table.installFolder.c_str();

  for (const Text& key_path : table.InstallationKeys(index)) {
    // Opened, never created: an installation that is gone gets no entry.
    const RegKey installation = RegKey::Open(registry, platform::kLocalMachine, key_path, Access::kDefault);
    if (!installation.valid()) continue;

    WriteApplication(installation, Text::Format("Applications\\Quorin%d", year),
                     Text::Format("%s\\Quorin%d.ARX", folder, arx_year));
    if (edition_bits == 64 && year == 2009) {
      // The 64-bit edition's 2009 also gets the entry of the 2008 module.
      WriteApplication(installation, Text::Format("Applications\\Quorin%d", 2008),
                       Text::Format("%s\\Quorin%d.ARX", folder, 2008));
    }
    if (edition_bits == 64 && year == 2010) {
      // The 64-bit edition's 2010 also gets the entry of the Quorin2010_32 module.
      WriteApplication(installation, Text::Format("Applications\\Quorin%d_32", 2010),
                       Text::Format("%s\\Quorin%d_32.ARX", folder, 2010));
    }
  }
}

void RegisterSelectedReleases(const AcadReleaseTable& table, ReleaseSelection selection,
                              platform::Registry& registry, int edition_bits) {
  for (int index = 0; index < kReleaseCount; ++index) {
    if (selection[index] != 0) {
      RegisterDemandLoad(table, kFirstRelease + index, registry, edition_bits);
    }
  }
  AddTrustedPath(table, registry);
}

}  // namespace quorin
