// What the tests that only Windows itself can run share: their skip under
// Wine, folders of their own that go again whatever the test's end, and a
// running copy of the sleeper program. Each of these tests runs elevated,
// as SetUp.exe and Uninstall.exe do.
#ifndef QUORIN_TESTS_WINDOWS_ONLY_WINDOWS_ONLY_H_
#define QUORIN_TESTS_WINDOWS_ONLY_WINDOWS_ONLY_H_

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "text/text.h"
#include "tests/support/wine_side.h"

// Ends the test as skipped under Wine, saying what Wine cannot show.
#define QUORIN_SKIP_UNDER_WINE(why) \
  if (::quorin::wine::IsRunning()) GTEST_SKIP() << "needs Windows: " << why

namespace quorin::windows_only {

// Removes `path` and everything below it, a link as itself (never what it
// leads to), read-only files and folders whose lists leave administrators
// out too (their list is reset first).
void RemoveTree(const Text& path);

// A new folder in the root of drive C:, owned by Administrators with the
// list of a folder under Program Files, so that every level down to what a
// test lays out in it is one the programs trust; removed with everything
// in it when this goes.
class ProtectedFolder {
 public:
  ProtectedFolder();
  ~ProtectedFolder() { RemoveTree(path_); }
  ProtectedFolder(const ProtectedFolder&) = delete;
  ProtectedFolder& operator=(const ProtectedFolder&) = delete;

  // Empty when it could not be made.
  const Text& path() const { return path_; }

 private:
  Text path_;
};

// The last error as a text for a failure message: "error 5".
std::string LastError();

// The install folder `base`\Quorin made as an installation makes it, every
// level checked, with one installed module in it (Quorin2010.arx); empty,
// with the failure added, when it cannot be.
Text PreparedInstall(const Text& base);

// A copy of the sleeper at `exe`, started from there and running until
// this goes (it is then ended and waited for).
class RunningCopy {
 public:
  explicit RunningCopy(const Text& exe);
  ~RunningCopy();
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  // Started (and ready).
  bool running() const { return process_ != nullptr; }
  // Started and not ended since.
  bool still_running() const { return running() && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

 private:
  HANDLE process_ = nullptr;
};

}  // namespace quorin::windows_only

#endif  // QUORIN_TESTS_WINDOWS_ONLY_WINDOWS_ONLY_H_
