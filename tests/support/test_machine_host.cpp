/*
 * Stages the test machine on Linux with real files and processes and an emulated registry. Plain
 * file helpers turn a Windows path into a host path with ToHostPath and then call POSIX or the C++
 * streams; named streams, security, reparse tags and drive letters go through the HostFileSystem
 * object instead. That object and the registry are shared by the whole process, so what one test
 * leaves there the next one meets unless it is reset. Scratch folders are noted in one list and
 * removed at exit. Helper processes start through StartAndWait, and OtherProcess keeps the pid
 * until Traits::Close ends it.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/host_files.h"
#include "platform/host/host_registry.h"
#include "platform/host/reg_file.h"
#include "tests/support/test_files.h"
#include "tests/support/test_data.h"
#include "tests/support/test_machine.h"

// POSIX leaves this declaration to the program; handing it to posix_spawn gives the child the
// tests' own environment.
extern char** environ;

namespace quorin::testing {
namespace {

// Starts `program` with `args` and waits until the file `ready` (a host
// path) appears; the pid, or 0 when it does not start or never gets ready.
pid_t StartAndWait(const std::string& program, std::vector<std::string> args, const std::string& ready) {
  // The program's path becomes argv[0]. It must go in before the pointers below are taken, since
  // inserting moves the strings they point into.
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 0;
  // The steady clock keeps a change of the system time from stretching or cutting the 30 seconds;
  // with a look every 10 ms that is at most about 3000 looks.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  struct stat st;
  while (::stat(ready.c_str(), &st) != 0) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid || std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pid;
}

}  // namespace

bool OnHostBackend() { return true; }
bool UnderWine() { return false; }
bool UnderWineAsRoot() { return false; }

void ResetRegistry() { platform::HostSystemRegistry().Clear(); }

void LoadRegistryFixture(const std::string& name) {
  ResetRegistry();
  std::string error;
  const std::string path = FixturePath(name + ".reg").bytes();
  if (!platform::HostSystemRegistry().ImportRegFile(path, &error)) {
    // Marks the running test as failed but does not stop it: the test's body still goes on after
    // this returns.
    ADD_FAILURE() << "cannot load " << path << ": " << error;
  }
}

namespace {

// The scratch folders of this run, removed when the tests end (under Wine
// the whole prefix goes instead).
struct ScratchFolders {
  std::vector<std::string> made;
  ~ScratchFolders() {
    std::error_code ignored;
    // The error_code overload reports a failure instead of throwing, as an exception leaving a
    // destructor would end the program.
    for (const std::string& folder : made) std::filesystem::remove_all(folder, ignored);
  }
};

ScratchFolders& Scratch() {
  // Made at the first scratch folder and destroyed at normal exit, which is when the folders go.
  static ScratchFolders folders;
  return folders;
}

}  // namespace

Text MakeScratchFolder() {
  const char* base = getenv("TMPDIR");
  // An unset and an empty TMPDIR both give /tmp. mkdtemp writes over the six X in place, so
  // afterwards `pattern` is the real folder's name, and that is what the list keeps.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorin-test-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) return Text();
  Scratch().made.push_back(pattern);
  return platform::HostFileSystem::ToWindowsPath(pattern);
}

bool WriteFile(const Text& path, const std::string& bytes) {
  std::ofstream out(platform::HostSystemFileSystem().ToHostPath(path), std::ios::binary);
  out << bytes;
  // Flushing here brings a write error, such as a full disk, into the answer; the destructor would
  // swallow it. A file that did not open fails here too.
  return static_cast<bool>(out.flush());
}

std::string ReadFile(const Text& path, bool* ok) {
  std::ifstream in(platform::HostSystemFileSystem().ToHostPath(path), std::ios::binary);
  // Judged by the opening alone, before reading: an empty file gives true and an empty string.
  if (ok) *ok = static_cast<bool>(in);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool MakeHardLink(const Text& link, const Text& target) {
  platform::HostFileSystem& files = platform::HostSystemFileSystem();
  // link() takes the existing name first, so the two arguments change places; symlink() in
  // MakeLink does the same.
  return ::link(files.ToHostPath(target).c_str(), files.ToHostPath(link).c_str()) == 0;
}

bool RenameForTest(const Text& from, const Text& to) {
  platform::HostFileSystem& files = platform::HostSystemFileSystem();
  // rename() replaces a file already at `to` without asking.
  return ::rename(files.ToHostPath(from).c_str(), files.ToHostPath(to).c_str()) == 0;
}

bool WriteStream(const Text& path, const Text& name, const std::string& bytes) {
  return platform::HostSystemFileSystem().SetStream(path, name, bytes);
}

StreamMap ReadStreams(const Text& path) { return platform::HostSystemFileSystem().Streams(path); }

bool SetLastWriteTime(const Text& path, std::int64_t seconds) {
  // UTIME_OMIT leaves the access time as it was. The zero nanoseconds make LastWriteTime read back
  // exactly `seconds`.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  return ::utimensat(AT_FDCWD, platform::HostSystemFileSystem().ToHostPath(path).c_str(), times, 0) == 0;
}

std::int64_t LastWriteTime(const Text& path) {
  struct stat st;
  return ::stat(platform::HostSystemFileSystem().ToHostPath(path).c_str(), &st) == 0 ? st.st_mtime : -1;
}

void MarkReparsePoint(const Text& path, std::uint32_t tag) {
  platform::HostSystemFileSystem().MarkReparsePoint(path, tag);
}

bool LetEveryoneChange(const Text& path) {
  using namespace platform;
  FileSecurity loose;
  loose.owner = kSidAdministrators;
  loose.entries = {AccessEntry{true, kInheritToFiles | kInheritToFolders, kAccessModify, kSidEveryone}};
  return HostSystemFileSystem().SetSecurity(path, loose) == SecurityResult::kDone;
}

bool GiveToAnotherUser(const Text& path) {
  using namespace platform;
  const std::uint32_t below = kInheritToFiles | kInheritToFolders;
  FileSecurity drive_root;
  // No owner is set here, since InheritedSecurity is given one below. The last entry is
  // inherit-only: it grants nothing on the root itself and is there just to reach `path`.
  drive_root.entries = {
      AccessEntry{true, below, kAccessFull, kSidAdministrators},
      AccessEntry{true, below, kAccessFull, kSidSystem},
      AccessEntry{true, below, kAccessReadExecute, kSidUsers},
      AccessEntry{true, below | kInheritOnly, kAccessModify, kSidAuthenticatedUsers},
  };
  HostFileSystem& files = HostSystemFileSystem();
  const bool folder = (files.GetAttributes(path) & kAttrDirectory) != 0;
  return files.SetSecurity(path, InheritedSecurity(drive_root, folder, HostFileSystem::kUserSid)) ==
         SecurityResult::kDone;
}

bool MakeLink(const Text& link, const Text& target) {
  platform::HostFileSystem& files = platform::HostSystemFileSystem();
  // The target need not exist, so a dangling link can be made; a `link` that already exists makes
  // this fail.
  return ::symlink(files.ToHostPath(target).c_str(), files.ToHostPath(link).c_str()) == 0;
}

bool MakeLinkOfKind(const Text&, const Text&, LinkKind) { return false; }

bool WriteWideText(platform::KeyHandle root, const Text& key_path, const Text& name,
                   const std::u16string& text) {
  platform::HostRegistry& registry = platform::HostSystemRegistry();
  platform::KeyHandle key = platform::kNoKey;
  if (registry.CreateKey(root, key_path.c_str(), &key) != platform::kOk) return false;
  std::u16string with_nul = text;
  // The NUL is stored as part of the value: u"AB" goes in as three units, 6 bytes.
  with_nul.push_back(u'\0');
  const long result = registry.SetValueWide(key, name.c_str(), platform::kRegSz, with_nul);
  // Closed before the result is looked at, so a failed write leaves no key open to upset
  // OpenPlatformHandleCount.
  registry.CloseKey(key);
  return result == platform::kOk;
}

bool ReadStoredValue(platform::KeyHandle root, const Text& key_path, const Text& name, std::uint32_t* type,
                     std::string* bytes) {
  platform::HostRegistry& registry = platform::HostSystemRegistry();
  platform::KeyHandle key = platform::kNoKey;
  if (registry.OpenKey(root, key_path.c_str(), platform::Access::kRead, &key) != platform::kOk) {
    return false;
  }
  std::vector<unsigned char> data;
  const long result = registry.StoredValue(key, name.c_str(), type, &data);
  registry.CloseKey(key);
  if (result != platform::kOk) return false;
  // Copied by range, so zero bytes inside or at the end of the value survive.
  bytes->assign(data.begin(), data.end());
  return true;
}

// The host's names are code page 936 bytes: "\xFF" is none, and stands for
// a character the code page lacks.
Text MakeFileNamedOutsideCp936(const Text& folder, const std::string& bytes) {
  // The answer is a fixed text, not read back from a listing; the name on disk holds the two \xFF
  // bytes.
  return WriteFile(folder + "\\\xFF\xFF.txt", bytes) ? Text("??.txt") : Text();
}

bool MakeWideNamedKey(platform::KeyHandle, const Text&, const std::u16string&) { return false; }

long OpenPlatformHandleCount() {
  // One sum over three kinds: a test can compare it before and after a step, but it does not tell
  // which kind was left open.
  return static_cast<long>(platform::HostSystemRegistry().OpenHandleCount() +
                           platform::HostSystemFileSystem().OpenSearchCount() +
                           platform::HostSystemProcessList().OpenSnapshotCount());
}

// Drive R: of the host file system, mapped onto the folder until
// UnmapScratchDrive takes it away again.
Text MapScratchDrive(const Text& folder) {
  platform::HostFileSystem& files = platform::HostSystemFileSystem();
  // The letter is fixed, so only one scratch drive can be mapped at a time.
  files.MapDrive('R', files.ToHostPath(folder));
  return "R:";
}

void UnmapScratchDrive(const Text& drive) {
  if (!drive.empty()) platform::HostSystemFileSystem().UnmapDrive(drive.bytes()[0]);
}

OtherProcess OtherProcess::Named(const Text& exe_name) {
  platform::HostFileSystem& files = platform::HostSystemFileSystem();
  const std::string folder = files.ToHostPath(MakeScratchFolder());
  const std::string exe = folder + "/" + exe_name.bytes();
  {
    // The block closes both streams before the copy is started: Linux refuses to run a file that
    // is still open for writing. A copy made through streams also lacks the execute permission,
    // hence the chmod after it.
    std::ifstream in(SleeperExePath().bytes(), std::ios::binary);
    std::ofstream out(exe, std::ios::binary);
    out << in.rdbuf();
    if (!in || !out.flush()) return OtherProcess();
  }
  ::chmod(exe.c_str(), 0755);
  const std::string ready = folder + "/ready";
  OtherProcess process;
  // A failed start gives 0, which Traits::IsValid rejects, so the caller gets an invalid object.
  process.process_.Reset(static_cast<std::uintptr_t>(StartAndWait(exe, {"--ready", ready, "60"}, ready)));
  return process;
}

OtherProcess OtherProcess::HoldingOpen(const Text& path) {
  platform::HostFileSystem& files = platform::HostSystemFileSystem();
  const std::string ready = files.ToHostPath(MakeScratchFolder()) + "/ready";
  const auto pid = static_cast<std::uintptr_t>(StartAndWait(
      SleeperExePath().bytes(), {"--hold", files.ToHostPath(path), "--ready", ready, "60"}, ready));
  OtherProcess process;
  if (pid == 0) return process;
  // Refused only once the sleeper is ready, so a failed start leaves no hold behind that nothing
  // would lift.
  files.HoldOpen(path, true);
  // The path travels in the Traits so that Close can lift the hold; Named leaves `held` empty and
  // Close skips that step.
  process.process_ = platform::ScopedHandle<Traits>(pid, Traits{path});
  return process;
}

void OtherProcess::Traits::Close(Handle id) const {
  if (!held.empty()) platform::HostSystemFileSystem().HoldOpen(held, false);
  const pid_t pid = static_cast<pid_t>(id);
  kill(pid, SIGKILL);
  int status = 0;
  // Blocks until the killed process is gone and collects it, so no zombie is left and its files
  // are closed on return.
  waitpid(pid, &status, 0);
}

}  // namespace quorin::testing
