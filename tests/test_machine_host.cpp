#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/host/host_files.h"
#include "platform/host/host_registry.h"
#include "platform/host/reg_file.h"
#include "tests/test_machine.h"

namespace quorin::testing {

bool OnHostBackend() { return true; }
bool UnderWineAsRoot() { return false; }

void ResetRegistry() { platform::HostSystemRegistry().Clear(); }

void LoadRegistryFixture(const std::string& name) {
  ResetRegistry();
  std::string error;
  const std::string path = QUORIN_SOURCE_DIR "/tests/fixtures/" + name + ".reg";
  if (!platform::HostSystemRegistry().ImportRegFile(path, &error)) {
    ADD_FAILURE() << "cannot load " << path << ": " << error;
  }
}

Text MakeScratchFolder() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorin-test-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) return Text();
  return platform::HostFileSystem::ToWindowsPath(pattern);
}

bool WriteFile(const Text& path, const std::string& bytes) {
  std::ofstream out(platform::HostSystemFileSystem().ToHostPath(path), std::ios::binary);
  out << bytes;
  return static_cast<bool>(out.flush());
}

std::string ReadFile(const Text& path, bool* ok) {
  std::ifstream in(platform::HostSystemFileSystem().ToHostPath(path), std::ios::binary);
  if (ok) *ok = static_cast<bool>(in);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

long OpenPlatformHandleCount() {
  return static_cast<long>(platform::HostSystemRegistry().OpenHandleCount() +
                           platform::HostSystemFileSystem().OpenSearchCount() +
                           platform::HostSystemProcessList().OpenSnapshotCount());
}

}  // namespace quorin::testing
