// File-system and process-list operations of the installer: the file calls
// of Windows behind an interface, with a Win32 and a host backend. Paths and
// names are Windows paths and names in code page 936, whatever the system's
// own code page; a path that is no code page 936 text names nothing.
#ifndef QUORIN_PLATFORM_FILES_H_
#define QUORIN_PLATFORM_FILES_H_

#include <cstdint>
#include <utility>

#include "platform/file_security.h"
#include "text/text.h"

namespace quorin::platform {

// File attribute bits, as Windows numbers them.
enum : std::uint32_t {
  kAttrReadOnly = 0x1,
  kAttrHidden = 0x2,
  kAttrSystem = 0x4,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
  kAttrReparsePoint = 0x400,  // a junction or a symbolic link
  kInvalidAttributes = 0xFFFFFFFFu,
};

// One entry of a directory search: the name and attributes of its
// WIN32_FIND_DATA.
struct DirEntry {
  Text name;
  std::uint32_t attributes = 0;
  // False when the file system's name has no exact code page 936 form (a
  // character the code page lacks). `name` is then only a form to show,
  // with '?' for what does not convert, and names no file.
  bool exact_name = true;
};

using SearchHandle = std::uintptr_t;
inline constexpr SearchHandle kNoSearch = 0;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // GetModuleFileName for the program itself, read whole whatever its
  // length; empty when the path has no exact code page 936 form.
  virtual Text ModuleFileName() = 0;

  // FindFirstFile: kNoSearch when nothing matches.
  virtual SearchHandle FindFirst(const Text& pattern, DirEntry* entry) = 0;
  // FindNextFile: false at the end of the listing.
  virtual bool FindNext(SearchHandle search, DirEntry* entry) = 0;
  // FindClose.
  virtual void FindEnd(SearchHandle search) = 0;

  // CopyFile: the target takes the source's bytes and attributes.
  virtual bool CopyFileTo(const Text& source, const Text& target, bool fail_if_exists) = 0;
  // GetFileAttributes / SetFileAttributes. A junction or symbolic link
  // answers with its own attributes (kAttrReparsePoint among them), not its
  // target's.
  virtual std::uint32_t GetAttributes(const Text& path) = 0;
  virtual bool SetAttributes(const Text& path, std::uint32_t attributes) = 0;
  // DeleteFile; "file:stream" names an alternate data stream.
  virtual bool RemoveFile(const Text& path) = 0;
  // CreateDirectory with default security: one level.
  virtual bool MakeDirectory(const Text& path) = 0;
  // _access(path, 0) == 0: a file or folder of that name exists.
  virtual bool Exists(const Text& path) = 0;
  // GetCurrentDirectory; empty when it needs 260 bytes of code page 936 or
  // more, or has no exact form in it.
  virtual Text CurrentDirectory() = 0;

  // The owner and access list of the file or folder `path` (a link's own,
  // never its target's). False when the name is missing or the volume
  // keeps no permissions.
  virtual bool GetSecurity(const Text& path, FileSecurity* security) = 0;
  // Gives the file or folder `path` the owner and access list of
  // `security`, replacing its list whole; nothing below it changes. A
  // junction or symbolic link is left alone (kLink).
  virtual SecurityResult SetSecurity(const Text& path, const FileSecurity& security) = 0;
};

// Owns one directory search and ends it when it goes. Move-only.
class DirSearch {
 public:
  DirSearch(FileSystem& files, const Text& pattern) : files_(&files) {
    handle_ = files.FindFirst(pattern, &entry_);
  }
  DirSearch(DirSearch&& other) noexcept
      : files_(other.files_), handle_(std::exchange(other.handle_, kNoSearch)),
        entry_(std::move(other.entry_)) {}
  DirSearch& operator=(DirSearch&&) = delete;
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;
  ~DirSearch() { Close(); }

  // True while the search is open; entry() is then the current entry.
  bool valid() const { return handle_ != kNoSearch; }
  const DirEntry& entry() const { return entry_; }
  // Moves to the next entry; false (and the search closed) at the end.
  bool Next() {
    if (!valid()) return false;
    if (files_->FindNext(handle_, &entry_)) return true;
    Close();
    return false;
  }
  void Close() {
    if (handle_ != kNoSearch) files_->FindEnd(handle_);
    handle_ = kNoSearch;
  }

 private:
  FileSystem* files_;
  SearchHandle handle_ = kNoSearch;
  DirEntry entry_;
};

using SnapshotHandle = std::uintptr_t;
inline constexpr SnapshotHandle kNoSnapshot = 0;

class ProcessList {
 public:
  virtual ~ProcessList() = default;
  // CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0): kNoSnapshot on failure.
  virtual SnapshotHandle TakeSnapshot() = 0;
  // Process32First / Process32Next: the executable's file name (szExeFile).
  // A name with no exact code page 936 form comes with '?' for what does not
  // convert: good for searching an ASCII name in it, never a path.
  virtual bool FirstProcess(SnapshotHandle snapshot, Text* exe_name) = 0;
  virtual bool NextProcess(SnapshotHandle snapshot, Text* exe_name) = 0;
  // CloseHandle.
  virtual void CloseSnapshot(SnapshotHandle snapshot) = 0;
};

// Owns one process snapshot and closes it when it goes. Move-only.
class ProcessSnapshot {
 public:
  explicit ProcessSnapshot(ProcessList& processes)
      : processes_(&processes), handle_(processes.TakeSnapshot()) {}
  ProcessSnapshot(ProcessSnapshot&& other) noexcept
      : processes_(other.processes_), handle_(std::exchange(other.handle_, kNoSnapshot)) {}
  ProcessSnapshot& operator=(ProcessSnapshot&&) = delete;
  ProcessSnapshot(const ProcessSnapshot&) = delete;
  ProcessSnapshot& operator=(const ProcessSnapshot&) = delete;
  ~ProcessSnapshot() {
    if (handle_ != kNoSnapshot) processes_->CloseSnapshot(handle_);
  }

  bool valid() const { return handle_ != kNoSnapshot; }
  bool First(Text* exe_name) { return valid() && processes_->FirstProcess(handle_, exe_name); }
  bool Next(Text* exe_name) { return valid() && processes_->NextProcess(handle_, exe_name); }

 private:
  ProcessList* processes_;
  SnapshotHandle handle_;
};

// The file system and process list of the backend this program was built with.
FileSystem& SystemFileSystem();
ProcessList& SystemProcessList();

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_FILES_H_
