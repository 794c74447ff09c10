// Other processes on the host: the process list from /proc, and what the
// tests make of other processes' files (held open, a running program's).
#include "platform/host/host_files.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/host/host_files_internal.h"

namespace quorin::platform {

// Keyed by host path, so spellings that ToHostPath maps alike share one hold, and a single release
// ends it however often it was taken. CopyFileTo refuses a held source or target.
void HostFileSystem::HoldOpen(const Text& windows_path, bool held) {
  const std::string host = ToHostPath(windows_path);
  if (held) {
    held_open_.insert(host);
  } else {
    held_open_.erase(host);
  }
}

// Marks the file's identity rather than its path; a path that LStat cannot find marks nothing.
void HostFileSystem::MarkRunning(const Text& path) {
  struct stat st;
  if (LStat(ToHostPath(path), &st)) running_.insert(IdOf(st));
}

SnapshotHandle HostProcessList::TakeSnapshot() {
  auto snapshot = std::make_unique<Snapshot>();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return kNoSnapshot;
  while (const dirent* e = ::readdir(proc)) {
    const std::string pid = e->d_name;
    // Only all-digit entries are processes; "self" and the like are skipped.
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    char target[4096] = {};
    const std::string link = "/proc/" + pid + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    std::string name;
    if (length > 0) {
      name = BaseName(std::string(target, static_cast<size_t>(length)));
      // Linux adds this to the link once the program's file is unlinked: "app (deleted)", 13
      // characters, loses 10 and leaves "app".
      const std::string deleted = " (deleted)";
      if (name.size() > deleted.size() &&
          name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0) {
        name.erase(name.size() - deleted.size());
      }
    } else {
      // The link cannot be read for kernel threads or, without the rights, for others' processes;
      // comm still gives a name, though cut to 15 characters for ordinary programs.
      std::ifstream comm("/proc/" + pid + "/comm");
      std::getline(comm, name);
    }
    // A process that ended during the scan may yield no name and is left out.
    if (!name.empty()) snapshot->names.push_back(Text(name));
  }
  ::closedir(proc);
  const SnapshotHandle handle = next_snapshot_++;
  snapshots_[handle] = std::move(snapshot);
  return handle;
}

bool HostProcessList::FirstProcess(SnapshotHandle handle, Text* exe_name) {
  const auto it = snapshots_.find(handle);
  if (it == snapshots_.end()) return false;
  // Rewinds, so one snapshot can be walked again.
  it->second->next = 0;
  return NextProcess(handle, exe_name);
}

// False for an unknown handle as well as at the end, with *exe_name left as it was.
bool HostProcessList::NextProcess(SnapshotHandle handle, Text* exe_name) {
  const auto it = snapshots_.find(handle);
  if (it == snapshots_.end() || it->second->next >= it->second->names.size()) return false;
  *exe_name = it->second->names[it->second->next++];
  return true;
}

void HostProcessList::CloseSnapshot(SnapshotHandle handle) { snapshots_.erase(handle); }

}  // namespace quorin::platform
