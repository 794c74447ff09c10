// What a test needs of the machine it runs on, on either backend: a registry
// reset to a fixture, scratch folders, and the backend's name.
#ifndef QUORIN_TESTS_SUPPORT_TEST_MACHINE_H_
#define QUORIN_TESTS_SUPPORT_TEST_MACHINE_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "text/text.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/scoped_handle.h"

namespace quorin::testing {

// True for the in-memory host backend, false for the Win32 one.
bool OnHostBackend();

// True when the tests run under Wine (the Win32 backend on Wine's DLLs).
bool UnderWine();

// True when this is Wine started by root, which lets a program replace and
// delete read-only files as Windows never does.
bool UnderWineAsRoot();

// Empties the registry trees the installer reads and writes (AutoCAD's keys
// below both hives, in both views, and its entries in the list of installed
// programs), then loads tests/fixtures/<name>.reg:
// the host backend parses it, under Wine `regedit /s` imports it.
void LoadRegistryFixture(const std::string& name);
void ResetRegistry();

// A new empty folder, as a Windows path without a trailing backslash.
Text MakeScratchFolder();
// Creates `path` (a Windows path) holding `bytes`.
bool WriteFile(const Text& path, const std::string& bytes);
// The bytes of a file; empty, with `*ok` false, when it cannot be read.
std::string ReadFile(const Text& path, bool* ok = nullptr);

// The named streams of a file: each name (without colons) and its bytes.
using StreamMap = std::map<std::string, std::string>;
// Gives the file `path` the named stream `name` holding `bytes`, as writing
// "path:name" does on NTFS (on the host backend, HostFileSystem's streams).
// False where files keep no named streams: under Wine.
bool WriteStream(const Text& path, const Text& name, const std::string& bytes);
// The named streams of the file `path`, the main stream left out; none
// where files keep none.
StreamMap ReadStreams(const Text& path);
// The last-write time of a file, in whole seconds since 1970 (UTC): set,
// or read (-1 when it cannot be).
bool SetLastWriteTime(const Text& path, std::int64_t seconds);
std::int64_t LastWriteTime(const Text& path);

// Makes `link` a symbolic link to `target` (both Windows paths): on the host
// a Linux symbolic link, under Wine one on the Unix side, which Wine shows
// as a reparse point when it leads to a folder (a junction's stand-in) and
// as a plain file when it leads to a file; on Windows a junction to a
// folder and a symbolic link to a file (MakeLinkOfKind). False when none
// can be made.
bool MakeLink(const Text& link, const Text& target);
// The links Windows itself makes.
enum class LinkKind {
  kJunction,       // a mount point reparse point to a folder
  kFolderSymlink,  // a symbolic link to a folder
  kFileSymlink,    // a symbolic link to a file
};
// Makes `link` a link of `kind` to `target` (an absolute path), on Windows
// only (a symbolic link needs an elevated program). False elsewhere, and
// when it cannot be made.
bool MakeLinkOfKind(const Text& link, const Text& target, LinkKind kind);
// Makes `link` another name (a hard link) of the file `target`.
bool MakeHardLink(const Text& link, const Text& target);
// Renames `from` to `to`, as another process might while the program runs.
bool RenameForTest(const Text& from, const Text& to);
// Makes `path` a reparse point of `tag` that keeps its data (host backend
// only: nothing here can make one under Wine).
void MarkReparsePoint(const Text& path, std::uint32_t tag);
// Makes the file or folder `path` another user's, as if a standard user had
// made it: on the host backend owned by HostFileSystem::kUserSid with the
// list a standard user's folder below C:\ inherits (Authenticated Users may
// change it); under Wine owned by another Unix account, which Wine reports
// as Anonymous Logon; on Windows owned by Anonymous Logon, its list letting
// Authenticated Users change it. False when that cannot be staged here.
bool GiveToAnotherUser(const Text& path);
// Leaves the folder `path` owned by an administrator (or the running user)
// but with a list that lets everyone change and delete it and what it
// holds, as the folders of an install made before the program protected
// them: on the host backend an explicit Everyone: Modify entry inherited
// below, under Wine the Unix mode 0777, which Wine reports so, on Windows
// the same entry as on the host, put first in the list it had.
bool LetEveryoneChange(const Text& path);
// Stores `text` (UTF-16, with its NUL added) as the REG_SZ value `name` of
// the key `key_path` below the root `root`, made if missing, the way
// RegSetValueExW stores it: how a test lays out a text with characters that
// code page 936 lacks. False on failure.
bool WriteWideText(platform::KeyHandle root, const Text& key_path, const Text& name,
                   const std::u16string& text);
// The type and the stored bytes (UTF-16 for a string) of a value below the
// root `root`, as RegQueryValueExW reads them; false when absent.
bool ReadStoredValue(platform::KeyHandle root, const Text& key_path, const Text& name, std::uint32_t* type,
                     std::string* bytes);
// Makes, in `folder`, a file holding `bytes` whose name has characters that
// code page 936 lacks. Answers the name as a listing shows it, "??.txt";
// empty on failure.
Text MakeFileNamedOutsideCp936(const Text& folder, const std::string& bytes);
// Makes below the key `parent_path` of the root `root` a subkey named `name`
// (UTF-16, whatever its characters), as RegCreateKeyW makes it. False when
// it cannot be made, and always on the host backend, whose key names are
// code page 936 bytes.
bool MakeWideNamedKey(platform::KeyHandle root, const Text& parent_path, const std::u16string& name);

// Open registry keys, searches and snapshots of this process, where the
// backend can count them (-1 where it cannot: Wine keeps no count of a
// process's handles).
long OpenPlatformHandleCount();

// A free drive letter whose root is `folder`, as "R:" (no backslash), for a
// program that lies in a drive's root; empty when none can be made. Under
// Wine the drive is a link in the prefix's dosdevices, on Windows a DOS
// device of this session, on the host backend a mapping of HostFileSystem.
Text MapScratchDrive(const Text& folder);
// Takes the drive away again, so that it names nothing.
void UnmapScratchDrive(const Text& drive);

// A real process running beside the tests: a copy of tests/support/sleeper.cpp,
// stopped and waited for when this goes. Move-only.
class OtherProcess {
 public:
  // A copy of the sleeper named `exe_name` (in a scratch folder of its own),
  // started and running; invalid when it cannot be started.
  static OtherProcess Named(const Text& exe_name);
  // The sleeper holding the file `path` open without sharing, started and
  // holding it; invalid when it cannot. On the host backend nothing can
  // refuse a file to another process (Linux has no mandatory locks), so
  // HostFileSystem::HoldOpen refuses copies onto it while this runs.
  static OtherProcess HoldingOpen(const Text& path);

  OtherProcess() = default;

  bool valid() const { return process_.valid(); }
  // Kills the process and waits until it is gone; it lets go of any file.
  void Stop() { process_.Close(); }

 private:
  // The process handle on Windows, the pid on the host; stopping it lets
  // go of `held` too.
  struct Traits {
    using Handle = std::uintptr_t;
    static Handle None() { return 0; }
    static bool IsValid(Handle id) { return id != 0; }
    void Close(Handle id) const;
    Text held;
  };
  platform::ScopedHandle<Traits> process_;
};

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_TEST_MACHINE_H_
