/*
 * Lends out one process-wide registry, cleared around each use.
 */
#include "fuzz/fuzz_support.h"

namespace quorin::fuzz {

using platform::HostRegistry;

namespace {

HostRegistry& TheRegistry() {
  // Never deleted, so it outlives static destructors.
  static HostRegistry* registry = new HostRegistry();
  return *registry;
}

}  // namespace

// A second live instance would empty the first's keys.
InputRegistry::InputRegistry() : registry_(TheRegistry()) { registry_.Clear(); }

InputRegistry::~InputRegistry() { registry_.Clear(); }

}  // namespace quorin::fuzz
