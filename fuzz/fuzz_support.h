// What every fuzz target shares: a check that stops the run with a message
// (libFuzzer then keeps the input that broke it), a snapshot of the host
// registry to compare a whole machine before and after, and a loader that
// lays out a machine from .reg text line by line, so that a line the
// mutations broke costs that line and not the whole input.
#ifndef QUORIN_FUZZ_FUZZ_SUPPORT_H_
#define QUORIN_FUZZ_FUZZ_SUPPORT_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/host/host_registry.h"
#include "text/text.h"

namespace quorin::fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: broken: %s\n%s\n", file, line, what, detail.c_str());
  std::abort();
}

// Stops the run when `condition` is false; `detail` (a std::string) is
// printed only then.
#define FUZZ_CHECK(condition, detail)                                                 \
  do {                                                                                \
    if (!(condition)) ::quorin::fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (0)

// The one registry of a target's process, emptied for the next input: a
// new one per input would cost more than the input's own work.
platform::HostRegistry& FreshRegistry();

// Bytes made readable for a message: printable ASCII as it is, the rest as \xNN.
std::string Escaped(const std::string& bytes);

struct StoredValue {
  std::uint32_t type = 0;
  std::vector<unsigned char> data;  // as stored: UTF-16 for a string
  bool operator==(const StoredValue& other) const { return type == other.type && data == other.data; }
};

// One key: its values by upper-cased name.
struct KeySnapshot {
  std::map<std::string, StoredValue> values;
  size_t subkeys = 0;
  bool operator==(const KeySnapshot& other) const {
    return values == other.values && subkeys == other.subkeys;
  }
};

// Every key below one root by its upper-cased path ("" is the root itself).
using RegistrySnapshot = std::map<std::string, KeySnapshot>;

// The keys and values below `root` as they are stored now. Value names come
// from the keys' own enumeration, which the Registry interface lacks; the
// host registry gives them through `names_of`.
RegistrySnapshot Snapshot(platform::HostRegistry& registry, platform::KeyHandle root);

// A readable list of what differs between two snapshots (empty: nothing).
std::string Differences(const RegistrySnapshot& before, const RegistrySnapshot& after);

// Applies .reg text to `registry` one line at a time (a hex list with its
// continuation lines is one), each under the key line last seen. Lines that
// do not parse are skipped. Returns how many lines took effect.
int LoadRegTextLeniently(platform::HostRegistry& registry, const std::string& text);

}  // namespace quorin::fuzz

#endif  // QUORIN_FUZZ_FUZZ_SUPPORT_H_
