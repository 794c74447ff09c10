// Discovery over a synthetic registry of about 100,000 keys: 21 release keys,
// several installation keys each, and deep subtrees without the two values
// beside them. Prints the registry calls and the time of discovery, as the
// program does it (one walk per release key looking for both values) and as
// it was done before (one walk per value), against one plain enumeration
// pass over the same tree, and checks that both give the same table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/discovery.h"
#include "platform/forwarding_registry.h"
#include "platform/registry.h"
#include "tests/support/two_walk_discovery.h"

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
      const RegKey install =
          RegKey::Create(registry, release.get(), Text::Format("ACAD-%d00%d:804", year % 100, i));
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

// Counts every registry call that passes through it.
class CountingRegistry : public ForwardingRegistry {
 public:
  explicit CountingRegistry(Registry& real) : ForwardingRegistry(real) {}
  long calls = 0;
  long opens = 0;
  long OpenKey(KeyHandle p, const char* path, Access a, KeyHandle* out) override {
    ++calls;
    ++opens;
    return ForwardingRegistry::OpenKey(p, path, a, out);
  }
  long QuerySubkeyCount(KeyHandle key, std::uint32_t* count) override {
    ++calls;
    return ForwardingRegistry::QuerySubkeyCount(key, count);
  }
  long EnumSubkey(KeyHandle key, std::uint32_t index, char* name, std::uint32_t* size) override {
    ++calls;
    return ForwardingRegistry::EnumSubkey(key, index, name, size);
  }
  long QueryValue(KeyHandle key, const char* name, std::uint32_t* type, unsigned char* data,
                  std::uint32_t* size) override {
    ++calls;
    return ForwardingRegistry::QueryValue(key, name, type, data, size);
  }
  long CloseKey(KeyHandle key) override {
    ++calls;
    return ForwardingRegistry::CloseKey(key);
  }
};

// One kind of pass over the registry: its calls (the same every round) and
// its time in each round.
struct Pass {
  const char* name;
  std::function<void(Registry&)> walk;
  long calls = 0;
  long opens = 0;
  std::vector<double> seconds;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main() {
  Registry& registry = SystemRegistry();
#ifdef _WIN32
  const char* backend = "win32 (Wine)";
  const int rounds = 3;  // a round takes about a minute under Wine
#else
  const char* backend = "host";
  const int rounds = 5;
#endif
  long keys = 0;
  const double build_time = Seconds([&] { keys = BuildMachine(registry); });

  long plain_keys = 0;
  quorin::AcadReleaseTable one_walk_table, two_walk_table;
  std::vector<Pass> passes = {
      {"plain enumeration pass",
       [&](Registry& r) { plain_keys = PlainWalk(r, kLocalMachine, quorin::kNativeAcadRoot); }},
      {"discovery, one walk per release key (the program)",
       [&](Registry& r) {
         one_walk_table = quorin::AcadReleaseTable();
         quorin::DiscoverAcadReleases(one_walk_table, r);
       }},
      {"discovery, one walk per value (before)",
       [&](Registry& r) {
         two_walk_table = quorin::AcadReleaseTable();
         quorin::testing::TwoWalkDiscoverAcadReleases(two_walk_table, r);
       }},
  };
  // Each round runs every pass once, in an order that rotates from round to
  // round, so that a machine getting busier or quieter weighs on all alike.
  // Counting costs next to nothing beside a registry call.
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < passes.size(); ++k) {
      Pass& pass = passes[(round + k) % passes.size()];
      CountingRegistry counting(registry);
      pass.seconds.push_back(Seconds([&] { pass.walk(counting); }));
      pass.calls = counting.calls;
      pass.opens = counting.opens;
    }
  }
  const bool same = quorin::testing::SameTables(one_walk_table, two_walk_table);

  int detected = 0;
  for (int year = quorin::kFirstRelease; year <= quorin::kLastRelease; ++year) {
    detected += one_walk_table.IsDetected(year);
  }
  const Pass& plain = passes[0];
  std::printf("discovery benchmark, %s backend, median of %d rounds in rotating order\n", backend, rounds);
  std::printf("  synthetic registry: %ld keys below the AutoCAD root (built in %.2f s), %d releases found\n",
              keys, build_time, detected);
  std::printf("  plain enumeration pass: %ld keys, %ld registry calls (%.2f per key), %.3f s\n", plain_keys,
              plain.calls, double(plain.calls) / plain_keys, Median(plain.seconds));
  for (size_t p = 1; p < passes.size(); ++p) {
    const Pass& pass = passes[p];
    std::vector<double> to_plain;
    for (size_t r = 0; r < pass.seconds.size(); ++r) to_plain.push_back(pass.seconds[r] / plain.seconds[r]);
    std::printf("  %s: %ld registry calls (%ld key opens), %.3f s\n", pass.name, pass.calls, pass.opens,
                Median(pass.seconds));
    std::printf("    against the plain pass: %.2fx its calls, %.2fx its time\n",
                double(pass.calls) / plain.calls, Median(to_plain));
  }
  std::printf("  (goal: the program's walk at most 1.6x the plain pass under Wine)\n");
  std::printf("  release tables, search state included: %s\n", same ? "identical" : "DIFFERENT");
  return detected == quorin::kReleaseCount && same ? 0 : 1;
}
