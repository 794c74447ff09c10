// File-system and process-list operations of the installer: the file calls
// of Windows behind an interface, with a Win32 and a host backend. Paths and
// names are Windows paths and names in code page 936, whatever the system's
// own code page; a path that is no code page 936 text names nothing.
#ifndef QUORIN_PLATFORM_FILES_H_
#define QUORIN_PLATFORM_FILES_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_security.h"
#include "platform/scoped_handle.h"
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
  kAttrReparsePoint = 0x400,  // a link, or another kind of reparse point
  kInvalidAttributes = 0xFFFFFFFFu,
};

// Reparse tags, as Windows numbers them. A tag with the name-surrogate bit
// stands for another file or folder (junction, symbolic link, mount point);
// other tags (deduplication, cloud placeholders) mark ordinary files and
// folders whose data a filter driver keeps.
enum : std::uint32_t {
  kReparseTagMountPoint = 0xA0000003u,  // junctions and mount points
  kReparseTagSymlink = 0xA000000Cu,
  kReparseTagDedup = 0x80000013u,
  kReparseTagCloud = 0x9000001Au,
  kReparseTagNameSurrogate = 0x20000000u,
};

// True for a link: a reparse point whose tag is a name surrogate, or whose
// tag is unknown (0: the file system did not say, as Wine does not).
inline bool IsLinkAttributes(std::uint32_t attributes, std::uint32_t reparse_tag) {
  return attributes != kInvalidAttributes && (attributes & kAttrReparsePoint) != 0 &&
         (reparse_tag == 0 || (reparse_tag & kReparseTagNameSurrogate) != 0);
}

// One entry of a directory search: the name and attributes of its
// WIN32_FIND_DATA.
struct DirEntry {
  Text name;
  std::uint32_t attributes = 0;
  // The reparse tag when `attributes` has kAttrReparsePoint; 0 when unknown.
  std::uint32_t reparse_tag = 0;
  // False when the file system's name has no exact code page 936 form (a
  // character the code page lacks). `name` is then only a form to show,
  // with '?' for what does not convert, and names no file.
  bool exact_name = true;
  // The size of a file's data in bytes (a link's own, 0 for a folder).
  std::uint64_t size = 0;
};

inline bool IsLinkEntry(const DirEntry& entry) {
  return IsLinkAttributes(entry.attributes, entry.reparse_tag);
}

// A file or folder opened once and from then on reached through its handle,
// never by its path again: renaming it, or putting a link in its place,
// changes nothing for the holder.
using NodeHandle = std::uintptr_t;
inline constexpr NodeHandle kNoNode = 0;

// What an opened file or folder is.
struct NodeInfo {
  std::uint32_t attributes = kInvalidAttributes;
  std::uint32_t reparse_tag = 0;  // as in DirEntry
  std::uint32_t link_count = 0;   // its names (hard links); 1 for most
};

enum class NodeResult {
  kDone,     // opened (or made)
  kMissing,  // no such name in the folder
  kExists,   // not made: the name is taken
  kFailed,   // refused, or not a name the file system can hold
};

// What a file is opened for by FileSystem::OpenFile.
enum class FileAccess {
  kRead,        // its data, and its attributes (changed where that is allowed)
  kAttributes,  // its attributes only: for any file, read-only ones too
  kWrite,       // its data and attributes; made (inheriting its folder's list) when missing
  kWriteNew,    // as kWrite, but only made new: kExists when the name is taken
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // GetModuleFileName for the program itself, read whole whatever its
  // length; empty when the path has no exact code page 936 form.
  virtual Text ModuleFileName() = 0;

  // _access(path, 0) == 0: a file or folder of that name exists.
  virtual bool Exists(const Text& path) = 0;

  // ---- Opened files and folders -------------------------------------
  // Every node below is opened on the name itself (a link is never
  // followed). Folders and the entries the install folder's walk opens are
  // opened for reading and changing their owner and list, and shared with
  // readers and writers but not with renames or deletions while open;
  // OpenFile opens a file for its data.

  // Opens the root folder of a drive or share: "C:\", "\\server\share\".
  // kDone, kMissing or kFailed.
  virtual NodeResult OpenRoot(const Text& root, NodeHandle* node) = 0;
  // Opens the entry `name` of the open folder `folder`; `*info` is the
  // entry as the folder lists it (a link's own attributes and tag) with
  // the file's link count. kDone, kMissing or kFailed.
  virtual NodeResult OpenChild(NodeHandle folder, const Text& name, NodeHandle* child, NodeInfo* info) = 0;
  // Makes the folder `name` in the open folder `folder` with the owner and
  // list of `*security` from its first moment (the list `folder` passes on
  // when null), and opens it. kDone, kExists or kFailed.
  virtual NodeResult MakeChildFolder(NodeHandle folder, const Text& name, const FileSecurity* security,
                                     NodeHandle* child) = 0;
  // Opens a folder by its full path, for the program's own folder: links on
  // the way are followed (where the user keeps the program is theirs), and
  // everything below it is then reached through the handle. kDone,
  // kMissing or kFailed.
  virtual NodeResult OpenFolder(const Text& path, NodeHandle* folder) = 0;
  // Opens the file `name` of the open folder `folder` for `access`, the
  // name itself: a link is never followed, and one is answered kFailed
  // with `*info` saying what the listing shows. `*info` is the file's
  // attributes, reparse tag and link count. kDone, kMissing (never for
  // kWrite, which makes a missing file), kExists (kWriteNew only) or
  // kFailed (refused, in use, a folder, read-only for kWrite).
  virtual NodeResult OpenFile(NodeHandle folder, const Text& name, FileAccess access, NodeHandle* file,
                              NodeInfo* info) = 0;
  // Makes the file `target` (opened for kWrite) a copy of `source` (opened
  // for kRead), as CopyFile does: its data, whole and nothing more, its
  // attributes, its last-write time, and its named streams but the download
  // mark (the stream "Zone.Identifier", in any letter case), which no copy
  // carries; the named streams `target` had go with its old data. A volume
  // that keeps no named streams (FAT, Wine's) has none to copy. False when a
  // read or write fails, of a named stream too; an attribute or time that
  // cannot be set leaves the copy whole and does not fail it.
  virtual bool CopyFileData(NodeHandle source, NodeHandle target) = 0;
  // SetFileAttributes through the handle of a file opened for kRead (where
  // allowed), kAttributes or kWrite.
  virtual bool SetFileAttributesOf(NodeHandle file, std::uint32_t attributes) = 0;
  // Deletes the named stream `stream` (":Zone.Identifier") of an open
  // file. False when there is none, or the volume keeps no named streams.
  virtual bool RemoveStreamOf(NodeHandle file, const Text& stream) = 0;
  // Renames the entry `name` of the open folder `folder` to `new_name` in
  // the same folder, the entry itself (a link is not followed), never
  // replacing anything: kDone, kExists (`new_name` is taken), kMissing or
  // kFailed (refused: Windows refuses while anyone holds the entry, or
  // anything in a folder, open without sharing deletes).
  virtual NodeResult RenameChild(NodeHandle folder, const Text& name, const Text& new_name) = 0;
  // Renames the file `name` of the open folder `folder` to `target_name` in
  // the same folder, taking the place of a file of that name in one step
  // (FileRenameInformation with ReplaceIfExists): whoever opens
  // `target_name` finds the old file or the new one, whole. The entry
  // itself, never following a link. kDone, kMissing or kFailed (refused:
  // Windows refuses while anyone holds either file open without sharing
  // deletes, for a read-only target, a running program's file and a folder).
  virtual NodeResult ReplaceChild(NodeHandle folder, const Text& name, const Text& target_name) = 0;
  // Removes the entry `name` of the open folder `folder`, the entry itself:
  // a link goes as a link (what it leads to stays), a file with more names
  // loses only this one, a read-only file goes too, and a folder only when
  // it is empty. kDone, kMissing or kFailed (refused: Windows refuses while
  // anyone holds the entry open without sharing deletes, and a running
  // program's file).
  virtual NodeResult DeleteChild(NodeHandle folder, const Text& name) = 0;
  // Moves the entry `name` of the open folder `folder` into the open folder
  // `target` as `new_name`, the entry itself, on the same volume, never
  // replacing anything. Windows allows it for a running program's file,
  // which cannot be deleted. kDone, kExists, kMissing or kFailed.
  virtual NodeResult MoveChild(NodeHandle folder, const Text& name, NodeHandle target,
                               const Text& new_name) = 0;
  // The entries of an open folder, without "." and "..". False when it
  // cannot be listed.
  virtual bool ListChildren(NodeHandle folder, std::vector<DirEntry>* entries) = 0;
  // The owner and list of an open node. False when they cannot be read.
  virtual bool ReadNodeSecurity(NodeHandle node, FileSecurity* security) = 0;
  // Writes the owner and list of an open node, replacing its list whole;
  // nothing below it changes. False when refused.
  virtual bool WriteNodeSecurity(NodeHandle node, const FileSecurity& security) = 0;
  // False when the node's volume keeps no permissions (FAT, most shares).
  virtual bool KeepsPermissions(NodeHandle node) = 0;
  virtual void CloseNode(NodeHandle node) = 0;
  // What the backend itself holds for the open node `node`: the Win32
  // backend's HANDLE, the host backend's record of the node; null when it
  // holds none. Only for the backend's own calls beyond this interface
  // (SystemFolders). A decorator answers with its real file system's.
  virtual void* NativeNodeOf(NodeHandle node) = 0;

  // The account this program runs as (its token's user), as a SID text.
  virtual std::string RunningUserSid() = 0;
  // A number from the system's random generator, for names that nobody
  // may make beforehand (the folders a program puts things aside in).
  virtual std::uint32_t UnguessableNumber() = 0;
  // Enables (true) the privileges that let an administrator open any file
  // for changing its owner and list (restore, take ownership), or puts back
  // what was there before (false). Calls pair up; SecurityPrivileges does it.
  virtual void HoldSecurityPrivileges(bool hold) = 0;
};

// A node is closed through the file system that opened it.
struct OpenNodeTraits {
  using Handle = NodeHandle;
  static Handle None() { return kNoNode; }
  static bool IsValid(Handle node) { return node != kNoNode; }
  void Close(Handle node) const { files->CloseNode(node); }
  FileSystem* files = nullptr;
};

// Owns one open node and closes it when it goes. Move-only.
class OpenNode : public ScopedHandle<OpenNodeTraits> {
 public:
  OpenNode() = default;
  OpenNode(FileSystem& files, NodeHandle handle) : ScopedHandle(handle, OpenNodeTraits{&files}) {}
};

// Holds the security privileges while it lives (FileSystem::HoldSecurityPrivileges).
class SecurityPrivileges {
 public:
  explicit SecurityPrivileges(FileSystem& files) : files_(files) { files_.HoldSecurityPrivileges(true); }
  SecurityPrivileges(const SecurityPrivileges&) = delete;
  SecurityPrivileges& operator=(const SecurityPrivileges&) = delete;
  ~SecurityPrivileges() { files_.HoldSecurityPrivileges(false); }

 private:
  FileSystem& files_;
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

// A snapshot is closed through the process list that took it.
struct SnapshotTraits {
  using Handle = SnapshotHandle;
  static Handle None() { return kNoSnapshot; }
  static bool IsValid(Handle snapshot) { return snapshot != kNoSnapshot; }
  void Close(Handle snapshot) const { processes->CloseSnapshot(snapshot); }
  ProcessList* processes = nullptr;
};

// Takes a process snapshot, owns it and closes it when it goes. Move-only.
class ProcessSnapshot : public ScopedHandle<SnapshotTraits> {
 public:
  explicit ProcessSnapshot(ProcessList& processes)
      : ScopedHandle(processes.TakeSnapshot(), SnapshotTraits{&processes}) {}

  bool First(Text* exe_name) { return valid() && traits().processes->FirstProcess(get(), exe_name); }
  bool Next(Text* exe_name) { return valid() && traits().processes->NextProcess(get(), exe_name); }
};

// The file system and process list of the backend this program was built with.
FileSystem& SystemFileSystem();
ProcessList& SystemProcessList();

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_FILES_H_
