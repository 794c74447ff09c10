// The host backend's file system and process list: Windows paths over a real
// folder tree of this machine, the way Wine maps drive Z: onto "/". Where
// Wine is not Windows, this is: symbolic links are reparse points, hidden
// and system bits are kept (in memory) and refuse overwrites as read-only
// does, also for root, and every file and folder has an owner and an access
// list (in memory, keyed by path), inherited from its folder when made.
//
// Named (alternate) data streams are kept in memory too, per file, as NTFS
// keeps them; a Linux file has none of its own.
//
// Names on the host are kept as the code page 936 bytes the program uses. A
// name whose bytes are no text of the code page (such as "\xFF.txt") stands
// for a name with a character that code page 936 lacks: the listing gives it
// as the Win32 backend gives such a name, with exact_name false and '?' in
// its shown form, and ModuleFileName answers empty for such a program path.
#ifndef QUORIN_PLATFORM_HOST_HOST_FILES_H_
#define QUORIN_PLATFORM_HOST_HOST_FILES_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "platform/files.h"
#include "platform/system_folders.h"

namespace quorin::platform {

class HostFileSystem final : public FileSystem, public SystemFolders {
 public:
  // A file as NTFS knows it, whatever its names: device and inode.
  using FileId = std::pair<unsigned long long, unsigned long long>;

  HostFileSystem();

  // Maps drive `letter` onto the host folder `root` ("" is "/").
  void MapDrive(char letter, const std::string& root);
  // Takes drive `letter` away: its paths then name nothing.
  void UnmapDrive(char letter);
  // Forgets all it keeps of the files it has seen (lists, owners, tags,
  // streams, hidden and system bits, the files held open or running, the
  // deletions at restart), as a new file system knows none of it; the
  // drives stay as mapped. For a run that lays out a drive anew, where a
  // new file may get the number of one that went.
  void ForgetFiles();
  // The host path that a Windows path names, resolving each component
  // case-insensitively as Windows would; "" when the drive is not mapped.
  std::string ToHostPath(const Text& windows_path) const;
  // The Windows path of a host path, on drive Z:.
  static Text ToWindowsPath(const std::string& host_path);
  // Makes every copy onto `windows_path` fail as if another process held the
  // file open without sharing; nothing on a Linux host can do that for real.
  void HoldOpen(const Text& windows_path, bool held);
  // Makes drive `letter` a removable or network one (false), or a fixed
  // disk again (true): OnFixedDisk.
  void SetDriveFixed(char letter, bool fixed);
  // Makes drive `letter` one that keeps no permissions (FAT, a share that
  // cannot be changed): its names have no security and refuse any.
  void SetDriveKeepsPermissions(char letter, bool keeps);
  // A standard user of the machine: someone other than the program.
  static const char kUserSid[];
  // The administrator the program runs as (RunningUserSid). Everything this
  // backend has no record for is theirs and only theirs, with SYSTEM and
  // Administrators, as in a profile folder: the tests' scratch folders are.
  static const char kRunningUserSid[];
  // Makes the file or folder `path` a reparse point of `tag` that is no
  // link (a deduplicated file, a cloud placeholder): it keeps its data.
  void MarkReparsePoint(const Text& path, std::uint32_t tag);
  // Makes the file `path` one that a running program was started from:
  // Windows renames such a file but refuses to delete it.
  void MarkRunning(const Text& path);
  // Makes the folder `path` one that Windows or the shell keeps (a known
  // folder), or, with `profiles` set, the folder of the user profiles, whose
  // subfolders are users' profiles (IsSystemKeptFolder).
  void MarkKeptBySystem(const Text& path, bool profiles = false);
  // The named streams of a file, by name (without colons) as made: its bytes.
  using StreamMap = std::map<std::string, std::string>;
  // Gives the file `path` the named stream `name` (":name" on Windows,
  // without its colon here) holding `bytes`, made or, in any letter case,
  // replaced: what writing "path:name" does on NTFS. False when there is no
  // such file or the name can be no stream's.
  bool SetStream(const Text& path, const Text& name, const std::string& bytes);
  // The named streams of the file `path`; none when it has none or is missing.
  StreamMap Streams(const Text& path) const;
  // The files that have named streams: a file's go with its last name.
  size_t FilesWithStreams() const { return streams_.size(); }
  // The paths given to DeleteAtRestart, in order; none is deleted here.
  const std::vector<Text>& ScheduledAtRestart() const { return scheduled_at_restart_; }
  // How often the security privileges were enabled (held from none).
  int SecurityPrivilegeEnables() const { return privilege_enables_; }

  // Path-based calls, for the tests that lay out and look at a machine
  // (Windows' FindFirstFile, CopyFile, Get/SetFileAttributes, DeleteFile,
  // CreateDirectory, and the owner and list of a path); the program reaches
  // files through the handles of FileSystem only.
  using SearchHandle = std::uintptr_t;
  static constexpr SearchHandle kNoSearch = 0;
  SearchHandle FindFirst(const Text& pattern, DirEntry* entry);
  bool FindNext(SearchHandle search, DirEntry* entry);
  void FindEnd(SearchHandle search);
  bool CopyFileTo(const Text& source, const Text& target, bool fail_if_exists);
  std::uint32_t GetAttributes(const Text& path);
  bool SetAttributes(const Text& path, std::uint32_t attributes);
  bool RemoveFile(const Text& path);
  bool MakeDirectory(const Text& path);
  bool GetSecurity(const Text& path, FileSecurity* security);
  SecurityResult SetSecurity(const Text& path, const FileSecurity& security);

  bool Exists(const Text& path) override;
  Text ModuleFileName() override;
  NodeResult OpenRoot(const Text& root, NodeHandle* node) override;
  NodeResult OpenChild(NodeHandle folder, const Text& name, NodeHandle* child, NodeInfo* info) override;
  NodeResult MakeChildFolder(NodeHandle folder, const Text& name, const FileSecurity* security,
                             NodeHandle* child) override;
  NodeResult OpenFolder(const Text& path, NodeHandle* folder) override;
  NodeResult OpenFile(NodeHandle folder, const Text& name, FileAccess access, NodeHandle* file,
                      NodeInfo* info) override;
  bool CopyFileData(NodeHandle source, NodeHandle target) override;
  bool SetFileAttributesOf(NodeHandle file, std::uint32_t attributes) override;
  bool RemoveStreamOf(NodeHandle file, const Text& stream) override;
  NodeResult RenameChild(NodeHandle folder, const Text& name, const Text& new_name) override;
  NodeResult ReplaceChild(NodeHandle folder, const Text& name, const Text& target_name) override;
  NodeResult DeleteChild(NodeHandle folder, const Text& name) override;
  NodeResult MoveChild(NodeHandle folder, const Text& name, NodeHandle target, const Text& new_name) override;
  bool DeleteAtRestart(const Text& path) override;
  bool IsSystemKeptFolder(const OpenNode& folder, const OpenNode& parent) override;
  Text FinalPathOf(const OpenNode& node) override;
  bool OnFixedDisk(const OpenNode& node) override;
  bool ListChildren(NodeHandle folder, std::vector<DirEntry>* entries) override;
  bool ReadNodeSecurity(NodeHandle node, FileSecurity* security) override;
  bool WriteNodeSecurity(NodeHandle node, const FileSecurity& security) override;
  bool KeepsPermissions(NodeHandle node) override;
  void CloseNode(NodeHandle node) override;
  void* NativeNodeOf(NodeHandle node) override;
  std::string RunningUserSid() override;
  std::uint32_t UnguessableNumber() override;
  void HoldSecurityPrivileges(bool hold) override;

  // Searches not yet ended; tests use it to prove every search gets closed.
  size_t OpenSearchCount() const { return searches_.size(); }
  // Nodes not yet closed.
  size_t OpenNodeCount() const { return nodes_.size(); }

 private:
  struct Search {
    std::vector<DirEntry> entries;
    size_t next = 0;
  };
  // An open node: a descriptor of the object itself (O_PATH, not followed).
  struct Node {
    int fd = -1;
    char drive = 'Z';
    bool privileged = false;  // opened while the privileges were held
    int data_fd = -1;         // a file opened for its data: read, or read and write
    std::string host_path;    // where it was opened, for the hidden and system bits
  };

  // The attributes of `host_path`, hidden and system bits included.
  std::uint32_t AttributesOf(const std::string& host_path) const;
  // The reparse tag of a file (`st` from lstat): a symbolic link's, a
  // marked one's, or 0 for none.
  std::uint32_t ReparseTagOf(const struct stat& st) const;
  std::uint32_t TagOf(const std::string& host_path) const;
  // The security of the file `st` describes: its record, or what the
  // running user's own folders have.
  FileSecurity SecurityOf(const struct stat& st) const;
  // Forgets what was kept for the file `st` describes, once its last name is
  // gone: a new file may get its number.
  void ForgetFile(const struct stat& st);
  // Deletes the named stream `stream` (":name" or ":name:$DATA") of the file
  // `st` describes; false when it has none of that name.
  bool EraseStream(const struct stat& st, const Text& stream);
  // The named streams of the file `st` describes, the download mark only
  // `with_download_mark`.
  StreamMap StreamsOf(const struct stat& st, bool with_download_mark) const;
  // Gives the file `st` describes `streams` in place of its own.
  void KeepStreams(const struct stat& st, StreamMap streams);
  // SetFileAttributes on the file `st` describes, reached as `chmod_path`
  // and named `host_path`: read-only as the write permission, hidden and
  // system bits kept by name.
  bool ApplyAttributes(const char* chmod_path, const struct stat& st, const std::string& host_path,
                       std::uint32_t attributes);
  // The hidden and system bits of `from` (or none) become those of `to`.
  void CopyHiddenSystemBits(const std::string& from, const std::string& to);
  // The hidden and system bits of `from`, if any, go to `to`.
  void MoveHiddenSystemBits(const std::string& from, const std::string& to);
  // Records what a new file or folder made by this (elevated) program gets:
  // owned by Administrators, its folder's list inherited.
  void RecordNew(const std::string& host_path, bool folder);
  bool KeepsPermissions(const Text& windows_path) const;
  bool DriveKeepsPermissions(char drive) const;
  // The open node `handle`, or null.
  const Node* NodeOf(NodeHandle handle) const;
  // The open folder `folder` and the name its entry `name` has on the host
  // (in any letter case): kDone, kMissing, or kFailed for no open folder or
  // no name an entry may have.
  NodeResult FindEntry(NodeHandle folder, const Text& name, const Node** parent,
                       std::string* real_name) const;
  // The record of an open node of any host file system, asked of the one
  // that opened it; null for none.
  static const Node* NodeOf(const OpenNode& node);
  NodeHandle AddNode(int fd, char drive);
  // The host path of the open folder `node`, "" when unknown.
  static std::string FolderPathOf(const Node& node);

  std::map<char, std::string> drives_;
  std::set<char> drives_without_permissions_;
  std::set<char> drives_not_fixed_;
  std::map<std::string, std::uint32_t> hidden_system_;  // kAttrHidden | kAttrSystem
  std::map<FileId, FileSecurity> security_;
  std::map<FileId, std::uint32_t> reparse_tags_;
  std::map<FileId, StreamMap> streams_;  // never an empty map
  std::map<NodeHandle, Node> nodes_;
  NodeHandle next_node_ = 1;
  int privilege_holds_ = 0;
  int privilege_enables_ = 0;
  std::set<std::string> held_open_;
  std::set<FileId> running_;
  std::set<FileId> kept_by_system_;
  std::set<FileId> profiles_folders_;
  std::vector<Text> scheduled_at_restart_;
  std::map<SearchHandle, std::unique_ptr<Search>> searches_;
  SearchHandle next_search_ = 1;
};

class HostProcessList final : public ProcessList {
 public:
  SnapshotHandle TakeSnapshot() override;
  bool FirstProcess(SnapshotHandle snapshot, Text* exe_name) override;
  bool NextProcess(SnapshotHandle snapshot, Text* exe_name) override;
  void CloseSnapshot(SnapshotHandle snapshot) override;

  size_t OpenSnapshotCount() const { return snapshots_.size(); }

 private:
  struct Snapshot {
    std::vector<Text> names;
    size_t next = 0;
  };
  std::map<SnapshotHandle, std::unique_ptr<Snapshot>> snapshots_;
  SnapshotHandle next_snapshot_ = 1;
};

HostFileSystem& HostSystemFileSystem();
HostProcessList& HostSystemProcessList();

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_HOST_HOST_FILES_H_
