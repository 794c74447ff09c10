// The host file system's calls by path, for the tests that lay out and look
// at a machine: Windows' FindFirstFile, CopyFile, DeleteFile and
// CreateDirectory.
#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/host/host_cp936.h"
#include "platform/host/host_files_internal.h"

namespace quorin::platform {
namespace {

// Windows' wildcard match: '*' any run, '?' one character, letters in any
// case; "*.*" matches every name, with or without a dot.
bool WildcardMatch(const Text& pattern, const Text& name) {
  if (pattern == "*" || pattern == "*.*") return true;
  const std::string p = pattern.Upper().bytes();
  const std::string n = Text(name).Upper().bytes();
  size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool HasWildcard(const Text& text) {
  return text.FindChar('*') != Text::npos || text.FindChar('?') != Text::npos;
}

}  // namespace

HostFileSystem::SearchHandle HostFileSystem::FindFirst(const Text& pattern, DirEntry* entry) {
  const size_t backslash = pattern.ReverseFindChar('\\');
  const size_t slash = pattern.ReverseFindChar('/');
  const bool has_separator = backslash != Text::npos || slash != Text::npos;
  const size_t last_separator =
      backslash == Text::npos ? slash : (slash == Text::npos ? backslash : std::max(backslash, slash));
  const Text folder = has_separator ? pattern.Left(last_separator) : Text();
  const Text name_pattern = has_separator ? pattern.Mid(last_separator + 1) : pattern;
  if (name_pattern.empty()) return kNoSearch;  // "C:\folder\" names no entry

  auto search = std::make_unique<Search>();
  if (HasWildcard(name_pattern)) {
    const Text folder_path = folder.empty() || folder.bytes().back() == ':' ? folder + "\\" : folder;
    const std::string host_folder = ToHostPath(folder_path);
    if (host_folder.empty() || !IsDir(host_folder)) return kNoSearch;
    std::vector<DirEntry> found;
    if (DIR* dir = ::opendir(host_folder.c_str())) {
      while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (WildcardMatch(name_pattern, Text(name))) {
          found.push_back(
              ListedEntry(name, AttributesOf(host_folder + "/" + name), TagOf(host_folder + "/" + name)));
        }
      }
      ::closedir(dir);
    }
    // Listed in name order, as NTFS lists a folder.
    std::sort(found.begin(), found.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name.Upper() < b.name.Upper(); });
    // Every folder but a drive root lists "." and ".." first.
    if (host_folder != "/" && WildcardMatch(name_pattern, ".")) {
      const bool is_root = std::any_of(drives_.begin(), drives_.end(), [&](const auto& d) {
        return (d.second.empty() ? "/" : d.second) == host_folder;
      });
      if (!is_root) {
        search->entries.push_back(DirEntry{".", kAttrDirectory});
        search->entries.push_back(DirEntry{"..", kAttrDirectory});
      }
    }
    search->entries.insert(search->entries.end(), found.begin(), found.end());
  } else {
    // The entry itself, a link's own (a dangling one too), as Windows
    // lists it in its folder.
    const std::string host = ToHostPath(pattern);
    struct stat st;
    if (host.empty() || !LStat(host, &st)) return kNoSearch;
    const std::string name = BaseName(host);
    search->entries.push_back(ListedEntry(name, AttributesOf(host), ReparseTagOf(st)));
  }
  if (search->entries.empty()) return kNoSearch;

  *entry = search->entries[0];
  search->next = 1;
  const SearchHandle handle = next_search_++;
  searches_[handle] = std::move(search);
  return handle;
}

bool HostFileSystem::FindNext(SearchHandle handle, DirEntry* entry) {
  const auto it = searches_.find(handle);
  if (it == searches_.end() || it->second->next >= it->second->entries.size()) return false;
  *entry = it->second->entries[it->second->next++];
  return true;
}

void HostFileSystem::FindEnd(SearchHandle handle) { searches_.erase(handle); }

bool HostFileSystem::CopyFileTo(const Text& source, const Text& target, bool fail_if_exists) {
  const std::string from = ToHostPath(source);
  const std::string to = ToHostPath(target);
  struct stat source_stat;
  if (from.empty() || to.empty() || ::stat(from.c_str(), &source_stat) != 0 ||
      !S_ISREG(source_stat.st_mode)) {
    return false;
  }
  if (held_open_.count(to) || held_open_.count(from)) return false;
  struct stat target_stat;
  const bool replacing = ::stat(to.c_str(), &target_stat) == 0;
  if (replacing) {
    if (fail_if_exists || !S_ISREG(target_stat.st_mode)) return false;
    // Windows refuses to replace a read-only, hidden or system file, even
    // for an administrator; root here is refused alike.
    if (!Writable(target_stat)) return false;
    const auto bits = hidden_system_.find(to);
    if (bits != hidden_system_.end() && bits->second != 0) return false;
  }

  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  // Write beside the target and rename, so a failed copy leaves the old file.
  const std::string temp = to + ".quorin-copy";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << in.rdbuf();
    if (!out.flush()) {
      ::unlink(temp.c_str());
      return false;
    }
  }
  // The copy takes the source's attributes along, read-only included, its
  // last-write time and every named stream, the download mark too.
  ::chmod(temp.c_str(), source_stat.st_mode & 07777);
  const struct timespec times[2] = {{0, UTIME_OMIT}, source_stat.st_mtim};
  ::utimensat(AT_FDCWD, temp.c_str(), times, 0);
  StreamMap streams = StreamsOf(source_stat, true);
  // A replaced file keeps its security (Windows writes into it); the
  // renamed copy is a new inode here, so the record moves over.
  struct stat temp_stat;
  if (!LStat(temp, &temp_stat)) {
    ::unlink(temp.c_str());
    return false;
  }
  if (replacing) {
    const auto old = security_.find(IdOf(target_stat));
    if (old != security_.end()) security_[IdOf(temp_stat)] = old->second;
  }
  if (::rename(temp.c_str(), to.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  CopyHiddenSystemBits(from, to);
  // A replaced file keeps its security; a new one inherits its folder's.
  if (replacing && target_stat.st_nlink <= 1) ForgetFile(target_stat);
  if (!replacing) RecordNew(to, false);
  KeepStreams(temp_stat, std::move(streams));
  return true;
}

bool HostFileSystem::RemoveFile(const Text& path) {
  // "file:stream" names a named stream of the file (past the drive's colon).
  const size_t drive = path.size() >= 2 && path.bytes()[1] == ':' ? 2 : 0;
  const size_t colon = path.Mid(drive).FindChar(':');
  if (colon != Text::npos) {
    const std::string host = ToHostPath(path.Left(drive + colon));
    struct stat st;
    return !host.empty() && LStat(host, &st) && EraseStream(st, path.Mid(drive + colon));
  }
  const std::string host = ToHostPath(path);
  struct stat st;
  if (host.empty() || ::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (!S_ISLNK(st.st_mode) && !Writable(st)) return false;  // read-only
  if (::unlink(host.c_str()) != 0) return false;
  hidden_system_.erase(host);
  if (st.st_nlink <= 1) ForgetFile(st);
  return true;
}

bool HostFileSystem::MakeDirectory(const Text& path) {
  // As the Win32 backend, which converts the path first: a path that is no
  // code page 936 text names nothing that could be made.
  const std::string host = host_cp936::IsText(path.bytes()) ? ToHostPath(path) : std::string();
  if (host.empty() || ::mkdir(host.c_str(), 0777) != 0) return false;
  RecordNew(host, true);
  return true;
}

}  // namespace quorin::platform
