// Discovery over a synthetic registry of about 100,000 keys: 21 release keys,
// several installation keys each, and deep subtrees without the two values
// beside them. Prints the keys visited per second and how discovery's time
// compares with one plain enumeration pass over the same tree.
#include <chrono>
#include <cstdio>
#include <functional>

#include "core/discovery.h"
#include "platform/forwarding_registry.h"
#include "platform/registry.h"

namespace {

using quorin::Text;
using namespace quorin::platform;

constexpr int kInstallationsPerRelease = 3;
constexpr int kBranching = 6;  // each subtree: 6 + 36 + 216 + 1296 = 1554 keys
constexpr int kDepth = 4;
constexpr int kSubtreesPerRelease = 3;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long BuildSubtree(Registry& registry, KeyHandle parent, int depth) {
  if (depth == 0) return 0;
  long made = 0;
  for (int i = 0; i < kBranching; ++i) {
    const RegKey child = RegKey::Create(registry, parent, Text::Format("Node%02d", i));
    if (!child.valid()) continue;
    ++made;
    made += BuildSubtree(registry, child.get(), depth - 1);
  }
  return made;
}

long BuildMachine(Registry& registry) {
  long made = 0;
  const RegKey root = RegKey::Create(registry, kLocalMachine, quorin::kNativeAcadRoot);
  for (int year = quorin::kFirstRelease; year <= quorin::kLastRelease; ++year) {
    const RegKey release = RegKey::Create(registry, root.get(), Text::Format("R%d.0", year - 1997));
    ++made;
    for (int i = 0; i < kInstallationsPerRelease; ++i) {
      const RegKey install = RegKey::Create(registry, release.get(), Text::Format("ACAD-%d00%d:804", year % 100, i));
      install.WriteText("AcadLocation", Text::Format("C:\\Program Files\\Autodesk\\AutoCAD %d\\", year));
      install.WriteText("ProductName", Text::Format("AutoCAD %d - \xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4", year));
      ++made;
    }
    for (int s = 0; s < kSubtreesPerRelease; ++s) {
      const RegKey subtree = RegKey::Create(registry, release.get(), Text::Format("Cache%d", s));
      ++made;
      made += BuildSubtree(registry, subtree.get(), kDepth);
    }
  }
  return made;
}

// One plain pass: open every key and enumerate its subkeys, nothing more.
long PlainWalk(Registry& registry, KeyHandle parent, const Text& name) {
  const RegKey key = RegKey::Open(registry, parent, name, Access::kRead);
  if (!key.valid()) return 0;
  long visited = 1;
  const std::uint32_t count = key.SubkeyCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    Text child;
    if (key.SubkeyName(i, &child)) visited += PlainWalk(registry, key.get(), child);
  }
  return visited;
}

// Counts the keys that discovery opens, without timing anything.
class CountingRegistry : public ForwardingRegistry {
 public:
  explicit CountingRegistry(Registry& real) : ForwardingRegistry(real) {}
  long opened = 0;
  long OpenKey(KeyHandle p, const char* path, Access a, KeyHandle* out) override {
    ++opened;
    return ForwardingRegistry::OpenKey(p, path, a, out);
  }
};

}  // namespace

int main() {
  Registry& registry = SystemRegistry();
#ifdef _WIN32
  const char* backend = "win32 (Wine)";
#else
  const char* backend = "host";
#endif
  long keys = 0;
  const double build_time = Seconds([&] { keys = BuildMachine(registry); });

  CountingRegistry counting(registry);
  quorin::AcadReleaseTable counted;
  quorin::DiscoverAcadReleases(counted, counting);

  long plain_keys = 0;
  double plain_time = 1e300, discovery_time = 1e300;
  for (int run = 0; run < 1; ++run) {  // Wine needs a minute per pass pair
    plain_time = std::min(plain_time, Seconds([&] {
      plain_keys = PlainWalk(registry, kLocalMachine, quorin::kNativeAcadRoot);
    }));
    discovery_time = std::min(discovery_time, Seconds([&] {
      quorin::AcadReleaseTable table;
      quorin::DiscoverAcadReleases(table, registry);
    }));
  }

  int detected = 0;
  for (int year = quorin::kFirstRelease; year <= quorin::kLastRelease; ++year) detected += counted.IsDetected(year);
  std::printf("discovery benchmark, %s backend\n", backend);
  std::printf("  synthetic registry: %ld keys below the AutoCAD root (built in %.2f s), %d releases found\n",
              keys, build_time, detected);
  std::printf("  plain enumeration pass: %ld keys in %.3f s (%.0f keys/s)\n", plain_keys, plain_time,
              plain_keys / plain_time);
  std::printf("  discovery: %ld key opens in %.3f s (%.0f keys visited/s)\n", counting.opened,
              discovery_time, counting.opened / discovery_time);
  std::printf("  discovery time / plain pass time: %.2f\n", discovery_time / plain_time);
  return detected == quorin::kReleaseCount ? 0 : 1;
}
