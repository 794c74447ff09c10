// The host file system itself: its open nodes and what is kept for a file
// until its last name goes, and the backend's system instances. Its parts
// are host_names.cpp, host_attributes.cpp, host_security.cpp,
// host_streams.cpp, host_node_calls.cpp, host_path_calls.cpp,
// host_system_folders.cpp and host_processes.cpp.
#include "platform/host/host_files.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/host/host_cp936.h"
#include "platform/host/host_files_internal.h"

namespace quorin::platform {

// The empty root stands for "/": ToHostPath puts "/" and a name after the root, so "Z:\a" becomes
// "/a".
HostFileSystem::HostFileSystem() { drives_['Z'] = ""; }

// Open nodes, searches and the privilege holds in force outlast this; of the privilege counts only
// that of the enables starts again.
void HostFileSystem::ForgetFiles() {
  hidden_system_.clear();
  security_.clear();
  reparse_tags_.clear();
  streams_.clear();
  held_open_.clear();
  running_.clear();
  kept_by_system_.clear();
  profiles_folders_.clear();
  scheduled_at_restart_.clear();
  privilege_enables_ = 0;
}

// Callers take `st` before the name goes, so that a link count of 1 there means the last name.
// Hidden and system bits are kept by path, so callers must erase or move those themselves.
void HostFileSystem::ForgetFile(const struct stat& st) {
  security_.erase(IdOf(st));
  reparse_tags_.erase(IdOf(st));
  streams_.erase(IdOf(st));
  kept_by_system_.erase(IdOf(st));
  profiles_folders_.erase(IdOf(st));
}

// The pointer stays good while other nodes are added, as map entries do not move, but not past
// CloseNode of this handle.
const HostFileSystem::Node* HostFileSystem::NodeOf(NodeHandle handle) const {
  const auto found = nodes_.find(handle);
  return found == nodes_.end() ? nullptr : &found->second;
}

// The cast holds only for a node opened by a HostFileSystem, whose NativeNodeOf hands out a Node.
const HostFileSystem::Node* HostFileSystem::NodeOf(const OpenNode& node) {
  return static_cast<const Node*>(platform::NativeNodeOf(node));
}

void* HostFileSystem::NativeNodeOf(NodeHandle handle) {
  const auto found = nodes_.find(handle);
  return found == nodes_.end() ? nullptr : &found->second;
}

// Takes over `fd`, which CloseNode closes. Handles count up and are not used again, so a closed
// one does not come to name a later node.
NodeHandle HostFileSystem::AddNode(int fd, char drive) {
  const NodeHandle handle = next_node_++;
  nodes_[handle] = Node{fd, drive, privilege_holds_ > 0};
  return handle;
}

// The kernel's link tells where the folder is now, so the path stays right after a rename. Both
// "/" and a failed read give "".
std::string HostFileSystem::FolderPathOf(const Node& node) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", node.fd);
  char target[4096] = {};
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  const std::string path = length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
  return path == "/" ? std::string() : path;  // so that "/" + name is the name's path
}

void HostFileSystem::CloseNode(NodeHandle handle) {
  const auto found = nodes_.find(handle);
  if (found == nodes_.end()) return;
  ::close(found->second.fd);
  if (found->second.data_fd >= 0) ::close(found->second.data_fd);
  nodes_.erase(found);
}

std::uint32_t HostFileSystem::UnguessableNumber() {
  std::uint32_t number = 0;
  if (::getrandom(&number, sizeof number, 0) != sizeof number)
    number = static_cast<std::uint32_t>(::getpid());
  return number;
}

// Follows links, so a symbolic link whose target is gone does not exist here.
bool HostFileSystem::Exists(const Text& path) {
  const std::string host = ToHostPath(path);
  struct stat st;
  return !host.empty() && ::stat(host.c_str(), &st) == 0;
}

Text HostFileSystem::ModuleFileName() {
  char buffer[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return Text();
  // A path whose bytes are no code page 936 text has no form to answer.
  const Text path = ToWindowsPath(std::string(buffer, static_cast<size_t>(length)));
  return host_cp936::IsText(path.bytes()) ? path : Text();
}

HostFileSystem& HostSystemFileSystem() {
  static HostFileSystem files;
  return files;
}

HostProcessList& HostSystemProcessList() {
  static HostProcessList processes;
  return processes;
}

// Both interfaces lead to the one object, so a drive mapped on it holds for both.
FileSystem& SystemFileSystem() { return HostSystemFileSystem(); }
SystemFolders& SystemFolderCalls() { return HostSystemFileSystem(); }
ProcessList& SystemProcessList() { return HostSystemProcessList(); }

}  // namespace quorin::platform
