// What every fuzz target shares: a check that stops the run with a message
// (libFuzzer then keeps the input that broke it), the one registry of the
// process, emptied at the end of each input, and the loader that lays out a
// machine from .reg text line by line, so that a line the mutations broke
// costs that line and not the whole input. The registry's snapshots and
// journal are the tests' own (tests/support/machine_snapshot.h).
#ifndef QUORIN_FUZZ_FUZZ_SUPPORT_H_
#define QUORIN_FUZZ_FUZZ_SUPPORT_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/host_registry.h"
#include "platform/host/reg_file.h"
#include "tests/support/machine_snapshot.h"
#include "text/text.h"

namespace quorin::fuzz {

using testing::Differences;
using testing::Escaped;
using testing::KeySnapshot;
using testing::RegistryJournal;
using testing::RegistrySnapshot;
using testing::Snapshot;
using testing::StoredValue;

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

// The registry of the process, made once, for one input: empty when the
// input begins, and emptied again when it ends, so that an input frees all
// it made (libFuzzer runs an input that keeps memory a second time, to look
// for a leak).
class InputRegistry {
 public:
  InputRegistry();
  ~InputRegistry();
  InputRegistry(const InputRegistry&) = delete;
  InputRegistry& operator=(const InputRegistry&) = delete;
  platform::HostRegistry& get() { return registry_; }

 private:
  platform::HostRegistry& registry_;
};

using platform::LoadRegTextLeniently;

}  // namespace quorin::fuzz

#endif  // QUORIN_FUZZ_FUZZ_SUPPORT_H_
