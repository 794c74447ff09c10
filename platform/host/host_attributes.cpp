// The host file system's attributes as Windows shows them: read-only from
// the write permission, the hidden and system bits kept in memory, and
// reparse points: a symbolic link is a link, other tags are marked.
#include "platform/host/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/host/host_files_internal.h"

namespace quorin::platform {

std::uint32_t BasicAttributes(const struct stat& st, bool follows_to_folder, std::uint32_t reparse_tag) {
  std::uint32_t attributes = 0;
  if (S_ISLNK(st.st_mode)) {
    // A symbolic link stands for a junction or a Windows symbolic link: a
    // reparse point, a folder when it leads to one.
    return kAttrReparsePoint | (follows_to_folder ? kAttrDirectory : kAttrArchive);
  }
  attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  // Like Wine: no write permission is the read-only attribute.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= kAttrReadOnly;
  if (reparse_tag != 0) attributes |= kAttrReparsePoint;
  return attributes;
}

bool FollowsToFolder(int dir_fd, const std::string& name) {
  struct stat st;
  return ::fstatat(dir_fd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

std::uint32_t HostFileSystem::ReparseTagOf(const struct stat& st) const {
  if (S_ISLNK(st.st_mode)) return kReparseTagSymlink;
  const auto tag = reparse_tags_.find(IdOf(st));
  return tag == reparse_tags_.end() ? 0 : tag->second;
}

std::uint32_t HostFileSystem::TagOf(const std::string& host_path) const {
  struct stat st;
  return LStat(host_path, &st) ? ReparseTagOf(st) : 0;
}

std::uint32_t HostFileSystem::AttributesOf(const std::string& host_path) const {
  struct stat st;
  if (!LStat(host_path, &st)) return kInvalidAttributes;
  std::uint32_t attributes = BasicAttributes(st, IsDir(host_path), ReparseTagOf(st));
  // Like Wine, a name that starts with a dot is hidden; other hidden and
  // system bits are the ones set.
  const std::string name = BaseName(host_path);
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= kAttrHidden;
  const auto bits = hidden_system_.find(host_path);
  if (bits != hidden_system_.end()) attributes |= bits->second;
  return attributes;
}

std::uint32_t HostFileSystem::GetAttributes(const Text& path) {
  const std::string host = ToHostPath(path);
  if (host.empty()) return kInvalidAttributes;
  return AttributesOf(host);
}

bool HostFileSystem::SetAttributes(const Text& path, std::uint32_t attributes) {
  const std::string host = ToHostPath(path);
  struct stat st;
  return !host.empty() && ::stat(host.c_str(), &st) == 0 &&
         ApplyAttributes(host.c_str(), st, host, attributes);
}

void HostFileSystem::MarkReparsePoint(const Text& path, std::uint32_t tag) {
  struct stat st;
  if (LStat(ToHostPath(path), &st)) reparse_tags_[IdOf(st)] = tag;
}

bool HostFileSystem::SetFileAttributesOf(NodeHandle file, std::uint32_t attributes) {
  const Node* node = NodeOf(file);
  struct stat st;
  if (node == nullptr || node->host_path.empty() || ::fstat(node->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  // Through the handle: /proc's name of the descriptor is the file itself.
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", node->fd);
  return ApplyAttributes(self, st, node->host_path, attributes);
}

bool HostFileSystem::ApplyAttributes(const char* chmod_path, const struct stat& st,
                                     const std::string& host_path, std::uint32_t attributes) {
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    mode |= S_IWUSR;
  }
  if (::chmod(chmod_path, mode) != 0) return false;
  const std::uint32_t bits = attributes & (kAttrHidden | kAttrSystem);
  if (bits != 0) {
    hidden_system_[host_path] = bits;
  } else {
    hidden_system_.erase(host_path);
  }
  return true;
}

void HostFileSystem::CopyHiddenSystemBits(const std::string& from, const std::string& to) {
  const auto bits = hidden_system_.find(from);
  if (bits != hidden_system_.end()) {
    hidden_system_[to] = bits->second;
  } else {
    hidden_system_.erase(to);
  }
}

void HostFileSystem::MoveHiddenSystemBits(const std::string& from, const std::string& to) {
  const auto bits = hidden_system_.find(from);
  if (bits != hidden_system_.end()) {
    hidden_system_[to] = bits->second;
    hidden_system_.erase(bits);
  }
}

}  // namespace quorin::platform
