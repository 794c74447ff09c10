// The host file system's owners and access lists, kept in memory by file:
// what the running administrator's own folders have, what this program's
// new files and folders inherit, and the privileges that let it change them.
#include "platform/host/host_files.h"

#include <sys/stat.h>

#include <cctype>

#include "platform/host/host_files_internal.h"

namespace quorin::platform {

const char HostFileSystem::kUserSid[] = "S-1-5-21-1000-1000-1000-1001";

const char HostFileSystem::kRunningUserSid[] = "S-1-5-21-1000-1000-1000-500";

void HostFileSystem::SetDriveKeepsPermissions(char letter, bool keeps) {
  MarkDrive(&drives_without_permissions_, letter, !keeps);
}

bool HostFileSystem::KeepsPermissions(const Text& windows_path) const {
  const std::string& p = windows_path.bytes();
  char drive = 'Z';
  if (p.size() >= 2 && p[1] == ':') drive = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
  return DriveKeepsPermissions(drive);
}

FileSecurity HostFileSystem::SecurityOf(const struct stat& st) const {
  const auto found = security_.find(IdOf(st));
  if (found != security_.end()) return found->second;
  // What the running administrator's own folders have, like a profile
  // folder: theirs, and only they, SYSTEM and Administrators may change it.
  FileSecurity own;
  const std::uint32_t below = kInheritToFiles | kInheritToFolders;
  own.entries = {
      AccessEntry{true, below, kAccessFull, kSidSystem},
      AccessEntry{true, below, kAccessFull, kSidAdministrators},
      AccessEntry{true, below, kAccessFull, kRunningUserSid},
  };
  return InheritedSecurity(own, S_ISDIR(st.st_mode), kRunningUserSid);
}

void HostFileSystem::RecordNew(const std::string& host_path, bool folder) {
  const size_t slash = host_path.rfind('/');
  const std::string parent = slash == 0 || slash == std::string::npos ? "/" : host_path.substr(0, slash);
  struct stat made, above;
  if (!LStat(host_path, &made) || !LStat(parent, &above)) return;
  // The program runs elevated: what it makes belongs to Administrators.
  security_[IdOf(made)] = InheritedSecurity(SecurityOf(above), folder, kSidAdministrators);
  reparse_tags_.erase(IdOf(made));
  streams_.erase(IdOf(made));
}

bool HostFileSystem::GetSecurity(const Text& path, FileSecurity* security) {
  const std::string host = ToHostPath(path);
  struct stat st;
  if (host.empty() || !LStat(host, &st) || !KeepsPermissions(path)) return false;
  *security = SecurityOf(st);
  return true;
}

SecurityResult HostFileSystem::SetSecurity(const Text& path, const FileSecurity& security) {
  const std::string host = ToHostPath(path);
  struct stat st;
  if (host.empty() || !LStat(host, &st) || !KeepsPermissions(path)) return SecurityResult::kNotApplied;
  if (S_ISLNK(st.st_mode)) return SecurityResult::kLink;
  security_[IdOf(st)] = security;
  return SecurityResult::kDone;
}

bool HostFileSystem::DriveKeepsPermissions(char drive) const {
  return drives_without_permissions_.count(drive) == 0;
}

bool HostFileSystem::ReadNodeSecurity(NodeHandle handle, FileSecurity* security) {
  const Node* node = NodeOf(handle);
  struct stat st;
  if (node == nullptr || !DriveKeepsPermissions(node->drive) || ::fstat(node->fd, &st) != 0) return false;
  *security = SecurityOf(st);
  return true;
}

bool HostFileSystem::WriteNodeSecurity(NodeHandle handle, const FileSecurity& security) {
  const Node* node = NodeOf(handle);
  struct stat st;
  // Windows grants an administrator the right to change any owner and list
  // only through the privileges, held when the node was opened.
  if (node == nullptr || !node->privileged || !DriveKeepsPermissions(node->drive) ||
      ::fstat(node->fd, &st) != 0) {
    return false;
  }
  security_[IdOf(st)] = security;
  return true;
}

bool HostFileSystem::KeepsPermissions(NodeHandle handle) {
  const Node* node = NodeOf(handle);
  return node != nullptr && DriveKeepsPermissions(node->drive);
}

std::string HostFileSystem::RunningUserSid() { return kRunningUserSid; }

void HostFileSystem::HoldSecurityPrivileges(bool hold) {
  if (hold) {
    if (privilege_holds_++ == 0) ++privilege_enables_;
  } else if (privilege_holds_ > 0) {
    --privilege_holds_;
  }
}

}  // namespace quorin::platform
