// Discovery over machines laid out from the input, a .reg text: any keys,
// names, values, types and depths. Every installation found is really
// there, and a second search of the same machine finds the same.
#include <string>
#include <vector>

#include "core/discovery.h"
#include "core/release_table.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/host_registry.h"

namespace quorin::fuzz {
namespace {

using platform::HostRegistry;
using platform::KeyHandle;

std::string Describe(const AcadReleaseTable& table) {
  std::string out;
  for (int index = 0; index < kReleaseCount; ++index) {
    for (size_t k = 0; k < table.InstallationKeys(index).size(); ++k) {
      out += std::to_string(kFirstRelease + index) + " " + Escaped(table.InstallationKeys(index)[k].bytes()) +
             " -> " + Escaped(table.AcadLocations(index)[k].bytes()) + "\n";
    }
  }
  return out;
}

// The text of value `name` in the key `path` below HKEY_LOCAL_MACHINE, read
// as the search reads it; false when it is not there to be read.
bool ReadValue(HostRegistry& registry, const Text& path, const char* name, Text* text) {
  KeyHandle key = platform::kNoKey;
  if (registry.OpenKey(platform::kLocalMachine, path.c_str(), platform::Access::kRead, &key) !=
      platform::kOk) {
    return false;
  }
  unsigned char buffer[kDiscoveryValueBufferSize] = {};
  std::uint32_t size = sizeof buffer;
  std::uint32_t type = platform::kRegSz;
  const bool read = registry.QueryValue(key, name, &type, buffer, &size) == platform::kOk;
  registry.CloseKey(key);
  if (read)
    *text =
        Text::FromBuffer(reinterpret_cast<const char*>(buffer), size < sizeof buffer ? size : sizeof buffer);
  return read;
}

void CheckInstallation(HostRegistry& registry, int year, const Text& key_path, const Text& folder) {
  const auto where = [&] {
    return std::to_string(year) + " " + Escaped(key_path.bytes()) + " -> " + Escaped(folder.bytes());
  };
  const bool wow64 = key_path.Find(kWow64AcadRoot) == 0;
  const Text root = wow64 ? Text(kWow64AcadRoot) : Text(kNativeAcadRoot);
  FUZZ_CHECK(key_path.Left(root.size() + 1) == root + "\\", where());
  FUZZ_CHECK(key_path.EndsWithChar('\\'), where());
  FUZZ_CHECK(!wow64 || year <= 2010, where());
  // Both values are in that one key: the folder, less one trailing
  // backslash, and a product name with the year after its first character.
  Text location;
  FUZZ_CHECK(ReadValue(registry, key_path, kLocationValueName, &location), where());
  Text trimmed = location;
  TrimTrailingBackslash(trimmed);
  FUZZ_CHECK(trimmed == folder, where() + " location \"" + Escaped(location.bytes()) + "\"");
  Text product;
  FUZZ_CHECK(ReadValue(registry, key_path, kProductValueName, &product), where());
  const size_t at = product.Find(Text::Format("%d", year));
  FUZZ_CHECK(at != Text::npos && at > 0, where() + " product \"" + Escaped(product.bytes()) + "\"");
}

}  // namespace
}  // namespace quorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorin;
  using namespace quorin::fuzz;
  InputRegistry machine;
  HostRegistry& registry = machine.get();
  if (size > 0 && data[0] == 'W') registry.SetSubkeyOrder(platform::SubkeyOrder::kWindows);
  LoadRegTextLeniently(registry, std::string_view(reinterpret_cast<const char*>(data), size));

  // Every key a call of the search could change is kept as it was.
  RegistryJournal journal(registry);
  AcadReleaseTable first;
  DiscoverAcadReleases(first, journal);
  FUZZ_CHECK(registry.OpenHandleCount() == 0, "a key was left open");
  AcadReleaseTable second;
  DiscoverAcadReleases(second, journal);
  FUZZ_CHECK(Describe(first) == Describe(second), Describe(first) + "--- then ---\n" + Describe(second));
  // The search only reads.
  FUZZ_CHECK(
      journal.Changes(platform::kLocalMachine).empty() && journal.Changes(platform::kCurrentUser).empty(),
      "the machine changed: " + journal.Changes(platform::kLocalMachine));

  for (int index = 0; index < kReleaseCount; ++index) {
    const TextList& keys = first.InstallationKeys(index);
    const TextList& folders = first.AcadLocations(index);
    FUZZ_CHECK(keys.size() == folders.size(), Describe(first));
    FUZZ_CHECK(first.IsDetected(kFirstRelease + index) == !keys.empty(), Describe(first));
    for (size_t k = 0; k < keys.size(); ++k)
      CheckInstallation(registry, kFirstRelease + index, keys[k], folders[k]);
  }
  return 0;
}
