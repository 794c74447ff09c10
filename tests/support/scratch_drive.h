// A drive letter whose root is a scratch folder, for a test of a program or
// an install folder that lies in a drive's root. The drive names nothing
// again once its owner goes, and on the host backend it keeps permissions
// again too.
#ifndef QUORIN_TESTS_SUPPORT_SCRATCH_DRIVE_H_
#define QUORIN_TESTS_SUPPORT_SCRATCH_DRIVE_H_

#ifndef _WIN32
#include "platform/host/host_files.h"
#endif
#include "tests/support/test_machine.h"
#include "text/text.h"

namespace quorin::testing {

class ScratchDrive {
 public:
  explicit ScratchDrive(const Text& folder) : drive_(MapScratchDrive(folder)) {}
  ~ScratchDrive() {
#ifndef _WIN32
    if (keeps_no_permissions_) {
      platform::HostSystemFileSystem().SetDriveKeepsPermissions(drive_.bytes()[0], true);
    }
#endif
    UnmapScratchDrive(drive_);
  }
  ScratchDrive(const ScratchDrive&) = delete;
  ScratchDrive& operator=(const ScratchDrive&) = delete;

  // "R:" (no backslash); empty when no drive could be made here.
  const Text& drive() const { return drive_; }

#ifndef _WIN32
  // Makes the drive one that keeps no permissions, as FAT or a share the
  // program cannot change, until this goes. The host backend only (Wine's
  // drives all report permissions).
  void KeepNoPermissions() {
    platform::HostSystemFileSystem().SetDriveKeepsPermissions(drive_.bytes()[0], false);
    keeps_no_permissions_ = true;
  }
#endif

 private:
  Text drive_;
#ifndef _WIN32
  bool keeps_no_permissions_ = false;
#endif
};

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_SCRATCH_DRIVE_H_
