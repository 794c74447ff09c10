#include "core/demand_load.h"

#include "core/trusted_paths.h"
#include "core/uninstall_entry.h"

namespace quorin {

using platform::Access;
using platform::RegKey;

namespace {

// "Quorin" and a year, with the suffix of a second module of that year
// ("_32"): the name of an entry, and of the module it loads.
Text QuorinName(int year, const char* suffix = "") { return Text::Format("Quorin%d%s", year, suffix); }

// Replaces the entry `name` below an open installation key with one that
// loads the module `module` ("Quorin2008") of `folder` at start-up.
void WriteApplication(const RegKey& installation, const Text& name, const Text& module, const char* folder) {
  const Text subkey = Text(kApplicationsKey) + "\\" + name;
  const Text loader = Text::Format("%s\\%s.ARX", folder, module.c_str());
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

    // The entry is named after the release, the module after its build.
    WriteApplication(installation, QuorinName(year), QuorinName(arx_year), folder);
    if (edition_bits == 64 && year == 2009) {
      // The 64-bit edition's 2009 also gets the entry of the 2008 module.
      WriteApplication(installation, QuorinName(2008), QuorinName(2008), folder);
    }
    if (edition_bits == 64 && year == 2010) {
      // The 64-bit edition's 2010 also gets the entry of the Quorin2010_32 module.
      WriteApplication(installation, QuorinName(2010, "_32"), QuorinName(2010, "_32"), folder);
    }
  }
}

TextList DemandLoadEntryNames() {
  TextList names;
  for (int year = kFirstRelease; year <= kLastRelease; ++year) names.push_back(QuorinName(year));
  names.push_back(QuorinName(2010, "_32"));
  return names;
}

std::vector<QuorinLoader> ReadDemandLoadEntries(platform::Registry& registry,
                                                const TextList& installation_keys) {
  std::vector<QuorinLoader> loaders;
  const TextList names = DemandLoadEntryNames();
  for (const Text& key : installation_keys) {
    const Text applications_path = key + kApplicationsKey;
    const RegKey applications =
        RegKey::Open(registry, platform::kLocalMachine, applications_path, Access::kRead);
    if (!applications.valid()) continue;
    for (const Text& name : names) {
      const RegKey application = RegKey::Open(registry, applications.get(), name, Access::kRead);
      std::uint32_t size = 0;
      Text loader;
      // Read whole, whatever its length: a longer path is another path.
      if (application.valid() && application.QueryValueSize("LOADER", &size) == platform::kOk &&
          application.ReadText("LOADER", size + 1, &loader)) {
        loaders.push_back(QuorinLoader{applications_path, name, loader});
      }
    }
  }
  return loaders;
}

void RemoveDemandLoadEntries(const std::vector<QuorinLoader>& loaders, const TextList& folders,
                             platform::Registry& registry) {
  for (const QuorinLoader& entry : loaders) {
    bool ours = false;
    for (const Text& folder : folders) ours = ours || NamesEntryIn(entry.loader, folder);
    if (!ours) continue;
    const RegKey applications =
        RegKey::Open(registry, platform::kLocalMachine, entry.applications, Access::kDefault);
    if (!applications.valid() ||
        registry.DeleteKey(applications.get(), entry.name.c_str()) == platform::kOk) {
      continue;
    }
    // Subkeys of its own, which the registration kept too: only its two
    // values were the setup program's.
    const RegKey application = RegKey::Open(registry, applications.get(), entry.name, Access::kDefault);
    if (!application.valid()) continue;
    registry.DeleteValue(application.get(), "LOADER");
    registry.DeleteValue(application.get(), "LOADCTRLS");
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
