// The host backend's calls beyond the file calls (SystemFolders): the
// folders Windows keeps, final paths, fixed disks and deletion at the next
// restart, as the tests mark them.
#include "platform/host/host_files.h"

#include <sys/stat.h>

#include <cctype>

#include "platform/host/host_cp936.h"
#include "platform/host/host_files_internal.h"

namespace quorin::platform {

bool HostFileSystem::DeleteAtRestart(const Text& path) {
  scheduled_at_restart_.push_back(path);
  return true;
}

bool HostFileSystem::IsSystemKeptFolder(const OpenNode& folder, const OpenNode& parent) {
  const Node* node = NodeOf(folder);
  const Node* above = NodeOf(parent);
  struct stat st, parent_st;
  if (node == nullptr || ::fstat(node->fd, &st) != 0) return true;
  if (above != nullptr && ::fstat(above->fd, &parent_st) == 0 && profiles_folders_.count(IdOf(parent_st))) {
    return true;
  }
  return kept_by_system_.count(IdOf(st)) != 0 || profiles_folders_.count(IdOf(st)) != 0;
}

Text HostFileSystem::FinalPathOf(const OpenNode& handle) {
  // Every drive here is a folder of the one host tree: its path on Z:, as
  // Windows answers with the volume's own letter whatever the spelling.
  const Node* node = NodeOf(handle);
  if (node == nullptr) return Text();
  const std::string path = FolderPathOf(*node);
  const Text final_path = ToWindowsPath(path.empty() ? "/" : path);
  return host_cp936::IsText(final_path.bytes()) ? final_path : Text();
}

bool HostFileSystem::OnFixedDisk(const OpenNode& handle) {
  const Node* node = NodeOf(handle);
  return node != nullptr && drives_not_fixed_.count(node->drive) == 0;
}

void HostFileSystem::SetDriveFixed(char letter, bool fixed) { MarkDrive(&drives_not_fixed_, letter, !fixed); }

void HostFileSystem::MarkKeptBySystem(const Text& path, bool profiles) {
  struct stat st;
  if (LStat(ToHostPath(path), &st)) (profiles ? profiles_folders_ : kept_by_system_).insert(IdOf(st));
}

}  // namespace quorin::platform
