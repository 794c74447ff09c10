// Demand-load registration on machines laid out from the input (a .reg
// text after a few bytes of choices): any selection flags, either edition,
// any install folder, and earlier entries of any shape. The machine
// afterwards is the one before with exactly the entries of the selected
// releases replaced, and nothing else of HKEY_LOCAL_MACHINE changed.
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string>
#include <vector>

#include "core/demand_load.h"
#include "core/discovery.h"
#include "core/release_table.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/host_cp936.h"
#include "platform/host/host_registry.h"

namespace quorin::fuzz {
namespace {

using platform::HostRegistry;

// The parent of an upper-cased key path ("" for a key of the root).
std::string ParentOf(const std::string& path) {
  const Text text(path);
  const size_t slash = text.ReverseFindChar('\\');
  return slash == Text::npos ? std::string() : path.substr(0, slash);
}

// What RegCreateKey of `path` does to a snapshot: every missing key on the
// way is made, counted as a subkey of its parent.
void Create(RegistrySnapshot& machine, const std::string& path) {
  if (path.empty() || machine.count(path)) return;
  const std::string parent = ParentOf(path);
  Create(machine, parent);
  machine[parent].subkeys += 1;
  machine[path] = KeySnapshot();
}

// What registering `loader` as the entry `subkey` below `key` (upper-cased
// paths) does to a snapshot of the machine.
void Register(RegistrySnapshot& machine, const std::string& key, const std::string& subkey,
              const Text& loader) {
  const std::string path = key + "\\" + Text(subkey).Upper().bytes();
  const auto it = machine.find(path);
  if (it != machine.end() && it->second.subkeys == 0) {
    // The earlier entry goes, with its values.
    machine.erase(it);
    machine[ParentOf(path)].subkeys -= 1;
  }
  Create(machine, path);
  StoredValue loadctrls;
  loadctrls.type = platform::kRegDword;
  loadctrls.data = {2, 0, 0, 0};
  machine[path].values["LOADCTRLS"] = loadctrls;
  std::u16string units;
  if (platform::host_cp936::ToUtf16(loader.c_str(), loader.size(), &units)) {
    StoredValue value;
    value.type = platform::kRegSz;
    units.push_back(u'\0');
    for (char16_t unit : units) {
      value.data.push_back(static_cast<unsigned char>(unit & 0xFF));
      value.data.push_back(static_cast<unsigned char>(unit >> 8));
    }
    machine[path].values["LOADER"] = value;
  }
}

}  // namespace
}  // namespace quorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorin;
  using namespace quorin::fuzz;
  FuzzedDataProvider input(data, size);
  InputRegistry machine;
  HostRegistry& registry = machine.get();

  ReleaseSelection selection{};
  for (auto& flag : selection) {
    const int kind = input.ConsumeIntegralInRange(0, 3);
    flag = kind == 0 ? 0 : kind == 1 ? 1 : input.ConsumeIntegral<std::int32_t>();
  }
  const int edition_bits = input.ConsumeBool() ? 64 : 32;
  const int other_year = input.ConsumeIntegral<int>();
  static const char* const kFolders[] = {"C:\\Quorin\\Q-Velmarix", "D:\\\x81\x5C\\Q-Velmarix"};
  const int folder_choice = input.ConsumeIntegralInRange(0, 2);
  const Text folder =
      folder_choice < 2 ? Text(kFolders[folder_choice]) : Text(input.ConsumeRandomLengthString(300).c_str());
  LoadRegTextLeniently(registry, input.ConsumeRemainingBytesAsString());

  AcadReleaseTable table;
  DiscoverAcadReleases(table, registry);
  table.installFolder = folder;

  // A year that is no release changes nothing.
  if (ReleaseIndex(other_year) < 0) {
    RegistryJournal journal(registry);
    RegisterDemandLoad(table, other_year, journal, edition_bits);
    FUZZ_CHECK(journal.Changes(platform::kLocalMachine).empty(), "year " + std::to_string(other_year));
  }

  // The keys the registration is to change, as they are now, then as it is
  // to leave them.
  RegistrySnapshot expected;
  const auto keep = [&](const std::string& path) {
    if (expected.count(path)) return;
    if (std::optional<KeySnapshot> key = testing::ReadKeyAt(registry, platform::kLocalMachine, path))
      expected[path] = *key;
  };
  for (int index = 0; index < kReleaseCount; ++index) {
    if (selection[index] == 0) continue;
    const int year = kFirstRelease + index;
    for (const Text& key_path : table.InstallationKeys(index)) {
      std::string key = key_path.Upper().bytes();
      if (!key.empty() && key.back() == '\\') key.pop_back();
      keep(key);
      if (!expected.count(key)) continue;  // an installation that is gone gets nothing
      const auto entry = [&](const std::string& name, const Text& loader) {
        keep(key + "\\APPLICATIONS");
        keep(key + "\\APPLICATIONS\\" + Text(name).Upper().bytes());
        Register(expected, key, "Applications\\" + name, loader);
      };
      entry(Text::Format("Quorin%d", year).bytes(),
            Text::Format("%s\\Quorin%d.ARX", folder.c_str(), ArxBuildYear(year)));
      if (edition_bits == 64 && year == 2009)
        entry("Quorin2008", Text::Format("%s\\Quorin2008.ARX", folder.c_str()));
      if (edition_bits == 64 && year == 2010)
        entry("Quorin2010_32", Text::Format("%s\\Quorin2010_32.ARX", folder.c_str()));
    }
  }

  RegistryJournal journal(registry);
  RegisterSelectedReleases(table, selection, journal, edition_bits);
  FUZZ_CHECK(registry.OpenHandleCount() == 0, "a key was left open");
  // Compared at every key the registration could change or was to change:
  // nothing else of HKEY_LOCAL_MACHINE changed.
  RegistrySnapshot before = journal.Before(platform::kLocalMachine);
  RegistrySnapshot after = journal.After(platform::kLocalMachine);
  for (const auto& [path, key] : expected) {
    before[path] = key;
    if (std::optional<KeySnapshot> now = testing::ReadKeyAt(registry, platform::kLocalMachine, path)) {
      after[path] = *now;
    } else {
      after.erase(path);
    }
  }
  FUZZ_CHECK(Differences(before, after).empty(), Differences(before, after));
  return 0;
}
