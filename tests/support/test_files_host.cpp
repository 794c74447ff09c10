// The tests' path-based calls on the host backend: its own.
#include "platform/host/host_files.h"
#include "tests/support/test_files.h"

namespace quorin::testing {
namespace {

// The host backend's own path-based calls.
class HostTestFiles final : public TestFiles {
 public:
  SearchHandle FindFirst(const Text& pattern, platform::DirEntry* entry) override {
    return Host().FindFirst(pattern, entry);
  }
  bool FindNext(SearchHandle search, platform::DirEntry* entry) override {
    return Host().FindNext(search, entry);
  }
  void FindEnd(SearchHandle search) override { Host().FindEnd(search); }
  bool CopyFileTo(const Text& source, const Text& target, bool fail_if_exists) override {
    return Host().CopyFileTo(source, target, fail_if_exists);
  }
  std::uint32_t GetAttributes(const Text& path) override { return Host().GetAttributes(path); }
  bool SetAttributes(const Text& path, std::uint32_t attributes) override {
    return Host().SetAttributes(path, attributes);
  }
  bool RemoveFile(const Text& path) override { return Host().RemoveFile(path); }
  bool MakeDirectory(const Text& path) override { return Host().MakeDirectory(path); }
  bool GetSecurity(const Text& path, platform::FileSecurity* security) override {
    return Host().GetSecurity(path, security);
  }
  platform::SecurityResult SetSecurity(const Text& path, const platform::FileSecurity& security) override {
    return Host().SetSecurity(path, security);
  }

 private:
  static platform::HostFileSystem& Host() { return platform::HostSystemFileSystem(); }
};

}  // namespace

TestFiles& SystemTestFiles() {
  static HostTestFiles files;
  return files;
}

}  // namespace quorin::testing
