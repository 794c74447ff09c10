// The host file system's calls through open nodes, the program's only way
// to its files: each node a descriptor of the object itself (O_PATH, never
// followed), and each call refused where Windows refuses it.
#include "platform/host/host_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/host/host_cp936.h"
#include "platform/host/host_files_internal.h"

namespace quorin::platform {

NodeResult HostFileSystem::OpenRoot(const Text& root, NodeHandle* node) {
  *node = kNoNode;
  const std::string& r = root.bytes();
  if (r.size() < 2 || r[1] != ':' || !std::isalpha(static_cast<unsigned char>(r[0])) ||
      (r.size() > 3 || (r.size() == 3 && r[2] != '\\'))) {
    return NodeResult::kFailed;  // shares lead nowhere here
  }
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(r[0])));
  const auto mapped = drives_.find(drive);
  if (mapped == drives_.end()) return NodeResult::kMissing;
  const std::string host = mapped->second.empty() ? "/" : mapped->second;
  const int fd = ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? NodeResult::kMissing : NodeResult::kFailed;
  *node = AddNode(fd, drive);
  return NodeResult::kDone;
}

NodeResult HostFileSystem::FindEntry(NodeHandle folder, const Text& name, const Node** parent,
                                     std::string* real_name) const {
  *parent = NodeOf(folder);
  if (*parent == nullptr || !IsEntryName(name)) return NodeResult::kFailed;
  *real_name = FindNameIn((*parent)->fd, name);
  return real_name->empty() ? NodeResult::kMissing : NodeResult::kDone;
}

NodeResult HostFileSystem::OpenChild(NodeHandle folder, const Text& name, NodeHandle* child, NodeInfo* info) {
  *child = kNoNode;
  const Node* parent = nullptr;
  std::string real_name;
  const NodeResult found = FindEntry(folder, name, &parent, &real_name);
  if (found != NodeResult::kDone) return found;
  const int fd = ::openat(parent->fd, real_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? NodeResult::kMissing : NodeResult::kFailed;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return NodeResult::kFailed;
  }
  const std::uint32_t tag = ReparseTagOf(st);
  info->attributes = BasicAttributes(st, FollowsToFolder(parent->fd, real_name), tag);
  info->reparse_tag = tag;
  info->link_count = static_cast<std::uint32_t>(st.st_nlink);
  *child = AddNode(fd, parent->drive);
  return NodeResult::kDone;
}

NodeResult HostFileSystem::MakeChildFolder(NodeHandle folder, const Text& name, const FileSecurity* security,
                                           NodeHandle* child) {
  *child = kNoNode;
  const Node* parent = NodeOf(folder);
  if (parent == nullptr || !IsEntryName(name)) {
    return NodeResult::kFailed;
  }
  if (!FindNameIn(parent->fd, name).empty()) return NodeResult::kExists;
  if (::mkdirat(parent->fd, name.c_str(), 0777) != 0) {
    return errno == EEXIST ? NodeResult::kExists : NodeResult::kFailed;
  }
  const int fd = ::openat(parent->fd, name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
  struct stat st, above;
  if (fd < 0) return NodeResult::kFailed;
  if (::fstat(fd, &st) != 0 || ::fstat(parent->fd, &above) != 0) {
    ::close(fd);
    return NodeResult::kFailed;
  }
  if (DriveKeepsPermissions(parent->drive)) {
    // What this (elevated) program makes belongs to Administrators.
    security_[IdOf(st)] =
        security != nullptr ? *security : InheritedSecurity(SecurityOf(above), true, kSidAdministrators);
  }
  reparse_tags_.erase(IdOf(st));
  streams_.erase(IdOf(st));
  *child = AddNode(fd, parent->drive);
  return NodeResult::kDone;
}

NodeResult HostFileSystem::OpenFolder(const Text& path, NodeHandle* folder) {
  *folder = kNoNode;
  const std::string host = host_cp936::IsText(path.bytes()) ? ToHostPath(path) : std::string();
  if (host.empty()) return NodeResult::kMissing;
  const int fd = ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? NodeResult::kMissing : NodeResult::kFailed;
  const std::string& p = path.bytes();
  const char drive =
      p.size() >= 2 && p[1] == ':' ? static_cast<char>(std::toupper(static_cast<unsigned char>(p[0]))) : 'Z';
  *folder = AddNode(fd, drive);
  return NodeResult::kDone;
}

NodeResult HostFileSystem::OpenFile(NodeHandle folder, const Text& name, FileAccess access, NodeHandle* file,
                                    NodeInfo* info) {
  *file = kNoNode;
  *info = NodeInfo();
  const Node* parent = NodeOf(folder);
  if (parent == nullptr || !IsEntryName(name)) {
    return NodeResult::kFailed;
  }
  std::string real_name = FindNameIn(parent->fd, name);
  const std::string folder_path = FolderPathOf(*parent);
  struct stat st;
  if (!real_name.empty() && access == FileAccess::kWriteNew) return NodeResult::kExists;
  const bool write = access == FileAccess::kWrite || access == FileAccess::kWriteNew;
  if (real_name.empty()) {
    if (!write) return NodeResult::kMissing;
    real_name = name.bytes();
    const int made =
        ::openat(parent->fd, real_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (made < 0) return errno == EEXIST ? NodeResult::kExists : NodeResult::kFailed;
    ::close(made);
    RecordNew(folder_path + "/" + real_name, false);
  }
  if (::fstatat(parent->fd, real_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return NodeResult::kMissing;
  const std::string host_path = folder_path + "/" + real_name;
  const std::uint32_t tag = ReparseTagOf(st);
  info->attributes = AttributesOf(host_path);
  info->reparse_tag = tag;
  info->link_count = static_cast<std::uint32_t>(st.st_nlink);
  if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)) return NodeResult::kFailed;
  // As Windows: a read-only file is not opened for writing, not even by an
  // administrator; a file held open without sharing is not opened at all.
  if (held_open_.count(host_path) != 0 && access != FileAccess::kAttributes) return NodeResult::kFailed;
  if (write && !Writable(st)) return NodeResult::kFailed;
  const int fd = ::openat(parent->fd, real_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return NodeResult::kFailed;
  int data_fd = -1;
  if (access != FileAccess::kAttributes) {
    data_fd = ::openat(parent->fd, real_name.c_str(), (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened, held;
    // The same file as the one looked at, or nothing.
    if (data_fd < 0 || ::fstat(data_fd, &opened) != 0 || ::fstat(fd, &held) != 0 ||
        IdOf(opened) != IdOf(held) || IdOf(held) != IdOf(st)) {
      if (data_fd >= 0) ::close(data_fd);
      ::close(fd);
      return NodeResult::kFailed;
    }
  }
  *file = AddNode(fd, parent->drive);
  nodes_[*file].data_fd = data_fd;
  nodes_[*file].host_path = host_path;
  return NodeResult::kDone;
}

bool HostFileSystem::CopyFileData(NodeHandle source, NodeHandle target) {
  const Node* from = NodeOf(source);
  const Node* to = NodeOf(target);
  struct stat source_stat, target_stat;
  if (from == nullptr || to == nullptr || from->data_fd < 0 || to->data_fd < 0 ||
      ::fstat(from->data_fd, &source_stat) != 0 || ::fstat(to->data_fd, &target_stat) != 0 ||
      (::fcntl(to->data_fd, F_GETFL) & O_ACCMODE) != O_RDWR) {
    return false;
  }
  if (::lseek(from->data_fd, 0, SEEK_SET) != 0 || ::lseek(to->data_fd, 0, SEEK_SET) != 0) return false;
  static char buffer[1 << 20];
  off_t copied = 0;
  for (;;) {
    const ssize_t got = ::read(from->data_fd, buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to->data_fd, buffer + done, static_cast<size_t>(got - done));
      if (put <= 0) return false;
      done += put;
    }
    copied += got;
  }
  if (::ftruncate(to->data_fd, copied) != 0) return false;
  // The named streams are the source's, but the download mark; the
  // target's own went with its old data.
  KeepStreams(target_stat, StreamsOf(source_stat, false));
  // The copy takes the source's attributes along, read-only included.
  ::fchmod(to->data_fd, source_stat.st_mode & 07777);
  CopyHiddenSystemBits(from->host_path, to->host_path);
  // And last its last-write time, which no write may follow. As on
  // Windows, a time that cannot be set leaves the copy whole.
  const struct timespec times[2] = {{0, UTIME_OMIT}, source_stat.st_mtim};
  ::futimens(to->data_fd, times);
  return true;
}

NodeResult HostFileSystem::RenameChild(NodeHandle folder, const Text& name, const Text& new_name) {
  const Node* parent = nullptr;
  std::string real_name;
  if (!IsEntryName(new_name)) return NodeResult::kFailed;
  const NodeResult found = FindEntry(folder, name, &parent, &real_name);
  if (found != NodeResult::kDone) return found;
  // Windows' names are one in any letter case: a new name taken in another
  // case is taken.
  if (!FindNameIn(parent->fd, new_name).empty()) return NodeResult::kExists;
  if (::renameat2(parent->fd, real_name.c_str(), parent->fd, new_name.c_str(), RENAME_NOREPLACE) != 0) {
    return errno == EEXIST ? NodeResult::kExists : NodeResult::kFailed;
  }
  // Hidden and system bits go with the name they were set on.
  const std::string folder_path = FolderPathOf(*parent);
  MoveHiddenSystemBits(folder_path + "/" + real_name, folder_path + "/" + new_name.bytes());
  return NodeResult::kDone;
}

NodeResult HostFileSystem::ReplaceChild(NodeHandle folder, const Text& name, const Text& target_name) {
  const Node* parent = nullptr;
  std::string real_name;
  if (!IsEntryName(target_name)) return NodeResult::kFailed;
  const NodeResult found = FindEntry(folder, name, &parent, &real_name);
  if (found != NodeResult::kDone) return found;
  struct stat st, old_st;
  if (::fstatat(parent->fd, real_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return NodeResult::kMissing;
  const std::string folder_path = FolderPathOf(*parent);
  const std::string from = folder_path + "/" + real_name;
  // Windows' names are one in any letter case: the file taken over is the
  // one of that name in any case, and keeps its name's case.
  const std::string found_target = FindNameIn(parent->fd, target_name);
  const std::string real_target = found_target.empty() ? target_name.bytes() : found_target;
  const std::string to = folder_path + "/" + real_target;
  if (S_ISDIR(st.st_mode) || held_open_.count(from) != 0) return NodeResult::kFailed;
  const bool replaces = !found_target.empty();
  if (replaces) {
    if (::fstatat(parent->fd, real_target.c_str(), &old_st, AT_SYMLINK_NOFOLLOW) != 0)
      return NodeResult::kFailed;
    // As Windows: not over a folder, a read-only file, a file held open
    // without sharing deletes, or a running program's file.
    if (S_ISDIR(old_st.st_mode) || (!S_ISLNK(old_st.st_mode) && !Writable(old_st)) ||
        held_open_.count(to) != 0 || running_.count(IdOf(old_st)) != 0) {
      return NodeResult::kFailed;
    }
  }
  if (::renameat(parent->fd, real_name.c_str(), parent->fd, real_target.c_str()) != 0) {
    return NodeResult::kFailed;
  }
  if (replaces && old_st.st_nlink <= 1) ForgetFile(old_st);  // gone with its last name
  // Hidden and system bits go with the file, not with the name it took.
  hidden_system_.erase(to);
  MoveHiddenSystemBits(from, to);
  return NodeResult::kDone;
}

NodeResult HostFileSystem::DeleteChild(NodeHandle folder, const Text& name) {
  const Node* parent = nullptr;
  std::string real_name;
  const NodeResult found = FindEntry(folder, name, &parent, &real_name);
  if (found != NodeResult::kDone) return found;
  struct stat st;
  if (::fstatat(parent->fd, real_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return NodeResult::kMissing;
  const std::string host_path = FolderPathOf(*parent) + "/" + real_name;
  // As Windows: a file held open without sharing deletes, or a running
  // program's file, is not deleted; a read-only one is.
  if (held_open_.count(host_path) != 0 || running_.count(IdOf(st)) != 0) return NodeResult::kFailed;
  // The name itself, never followed; a folder only when empty.
  if (::unlinkat(parent->fd, real_name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0) {
    return errno == ENOENT ? NodeResult::kMissing : NodeResult::kFailed;
  }
  hidden_system_.erase(host_path);
  if (S_ISDIR(st.st_mode) || st.st_nlink <= 1) ForgetFile(st);
  return NodeResult::kDone;
}

NodeResult HostFileSystem::MoveChild(NodeHandle folder, const Text& name, NodeHandle target,
                                     const Text& new_name) {
  const Node* parent = NodeOf(folder);
  const Node* into = NodeOf(target);
  if (parent == nullptr || into == nullptr || parent->drive != into->drive || !IsEntryName(name) ||
      !IsEntryName(new_name)) {
    return NodeResult::kFailed;
  }
  const std::string real_name = FindNameIn(parent->fd, name);
  if (real_name.empty()) return NodeResult::kMissing;
  if (!FindNameIn(into->fd, new_name).empty()) return NodeResult::kExists;
  const std::string from = FolderPathOf(*parent) + "/" + real_name;
  if (held_open_.count(from) != 0) return NodeResult::kFailed;
  if (::renameat2(parent->fd, real_name.c_str(), into->fd, new_name.c_str(), RENAME_NOREPLACE) != 0) {
    return errno == EEXIST ? NodeResult::kExists : NodeResult::kFailed;
  }
  MoveHiddenSystemBits(from, FolderPathOf(*into) + "/" + new_name.bytes());
  return NodeResult::kDone;
}

bool HostFileSystem::ListChildren(NodeHandle folder, std::vector<DirEntry>* entries) {
  const Node* node = NodeOf(folder);
  if (node == nullptr) return false;
  const int listing_fd = ::openat(node->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return false;
  DIR* dir = ::fdopendir(listing_fd);
  if (dir == nullptr) {
    ::close(listing_fd);
    return false;
  }
  entries->clear();
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    struct stat st;
    if (name == "." || name == ".." || ::fstatat(node->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    const std::uint32_t tag = ReparseTagOf(st);
    entries->push_back(ListedEntry(name, BasicAttributes(st, FollowsToFolder(node->fd, name), tag), tag));
    if (!S_ISDIR(st.st_mode)) entries->back().size = static_cast<std::uint64_t>(st.st_size);
  }
  ::closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name.Upper() < b.name.Upper(); });
  return true;
}

}  // namespace quorin::platform
