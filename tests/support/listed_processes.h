// A process list of given names for tests, which counts its open
// snapshots so that a test can check each one gets closed.
#ifndef QUORIN_TESTS_SUPPORT_LISTED_PROCESSES_H_
#define QUORIN_TESTS_SUPPORT_LISTED_PROCESSES_H_

#include <utility>
#include <vector>

#include "platform/files.h"

namespace quorin::testing {

class ListedProcesses final : public platform::ProcessList {
 public:
  ListedProcesses(std::vector<Text> names, bool snapshot_fails = false)
      : names_(std::move(names)), snapshot_fails_(snapshot_fails) {}
  platform::SnapshotHandle TakeSnapshot() override {
    if (snapshot_fails_) return platform::kNoSnapshot;
    ++open;
    return 1;
  }
  bool FirstProcess(platform::SnapshotHandle, Text* name) override {
    next_ = 0;
    return NextProcess(1, name);
  }
  bool NextProcess(platform::SnapshotHandle, Text* name) override {
    if (next_ >= names_.size()) return false;
    *name = names_[next_++];
    return true;
  }
  void CloseSnapshot(platform::SnapshotHandle) override { --open; }
  int open = 0;

 private:
  std::vector<Text> names_;
  bool snapshot_fails_;
  size_t next_ = 0;
};

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_LISTED_PROCESSES_H_
