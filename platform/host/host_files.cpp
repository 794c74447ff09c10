#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "platform/host/host_cp936.h"

namespace quorin::platform {
namespace {

// A listed entry. The host's names are code page 936 bytes; a name whose
// bytes are no text of the code page stands for a name with a character
// the code page lacks, and comes in its shown form.
DirEntry ListedEntry(const std::string& name, std::uint32_t attributes) {
  DirEntry entry;
  entry.exact_name = host_cp936::IsText(name);
  entry.name = Text(entry.exact_name ? name : host_cp936::ShownForm(name));
  entry.attributes = attributes;
  return entry;
}

// Components of a Windows path below its root, split on '\' and '/' that are
// whole characters (a trail byte 0x5C is part of its character).
std::vector<Text> SplitComponents(const Text& path) {
  std::vector<Text> parts;
  Text current;
  for (size_t i = 0; i < path.size();) {
    const size_t n = path.CharSizeAt(i);
    const char c = path.bytes()[i];
    if (n == 1 && (c == '\\' || c == '/')) {
      parts.push_back(current);
      current = Text();
    } else {
      current += Text(path.c_str() + i, n);
    }
    i += n;
  }
  parts.push_back(current);
  return parts;
}

bool SameNameIgnoringCase(const std::string& a, const Text& b) {
  return Text(a).Upper() == b.Upper();
}

bool LStat(const std::string& path, struct stat* st) { return ::lstat(path.c_str(), st) == 0; }

bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string BaseName(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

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

bool Writable(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

}  // namespace

const char HostFileSystem::kUserSid[] = "S-1-5-21-1000-1000-1000-1001";

HostFileSystem::HostFileSystem() { drives_['Z'] = ""; }

std::uint32_t HostFileSystem::AttributesOf(const std::string& host_path) const {
  struct stat st;
  if (!LStat(host_path, &st)) return kInvalidAttributes;
  std::uint32_t attributes = 0;
  if (S_ISLNK(st.st_mode)) {
    // A symbolic link stands for a junction or a Windows symbolic link: a
    // reparse point, a folder when it leads to one.
    attributes = kAttrReparsePoint | (IsDir(host_path) ? kAttrDirectory : kAttrArchive);
  } else {
    attributes = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
    // Like Wine: no write permission is the read-only attribute.
    if (!Writable(st)) attributes |= kAttrReadOnly;
  }
  // Like Wine, a name that starts with a dot is hidden; other hidden and
  // system bits are the ones set.
  const std::string name = BaseName(host_path);
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= kAttrHidden;
  const auto bits = hidden_system_.find(host_path);
  if (bits != hidden_system_.end()) attributes |= bits->second;
  return attributes;
}

void HostFileSystem::MapDrive(char letter, const std::string& root) {
  std::string trimmed = root;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = trimmed;
}

void HostFileSystem::UnmapDrive(char letter) {
  drives_.erase(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}

std::string HostFileSystem::ToHostPath(const Text& windows_path) const {
  const std::string& p = windows_path.bytes();
  std::string base;
  Text rest;
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    const auto drive = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(p[0]))));
    if (drive == drives_.end()) return std::string();
    base = drive->second;
    rest = windows_path.Mid(2);
  } else if (p.size() >= 2 && (p[0] == '\\' || p[0] == '/') && (p[1] == '\\' || p[1] == '/')) {
    return std::string();  // network paths lead nowhere here
  } else if (!p.empty() && (p[0] == '\\' || p[0] == '/')) {
    base = drives_.count('Z') ? drives_.at('Z') : std::string();
    rest = windows_path;
  } else {
    char cwd[4096] = {};
    if (::getcwd(cwd, sizeof cwd) == nullptr) return std::string();
    base = cwd;
    if (base == "/") base.clear();
    rest = windows_path;
  }

  std::string resolved = base;
  const size_t root_length = base.size();
  for (const Text& part : SplitComponents(rest)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      const size_t slash = resolved.rfind('/');
      if (slash != std::string::npos && slash >= root_length) resolved.erase(slash);
      continue;
    }
    std::string candidate = resolved + "/" + part.bytes();
    struct stat st;
    if (!LStat(candidate, &st)) {
      // Windows names are case-insensitive: look for the name in any case.
      if (DIR* dir = ::opendir(resolved.empty() ? "/" : resolved.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
          if (SameNameIgnoringCase(e->d_name, part)) {
            candidate = resolved + "/" + e->d_name;
            break;
          }
        }
        ::closedir(dir);
      }
    }
    resolved = candidate;
  }
  return resolved.empty() ? "/" : resolved;
}

Text HostFileSystem::ToWindowsPath(const std::string& host_path) {
  std::string out = "Z:";
  for (char c : host_path) out += (c == '/') ? '\\' : c;
  if (out == "Z:") out += '\\';
  return Text(out);
}

void HostFileSystem::HoldOpen(const Text& windows_path, bool held) {
  const std::string host = ToHostPath(windows_path);
  if (held) {
    held_open_.insert(host);
  } else {
    held_open_.erase(host);
  }
}

SearchHandle HostFileSystem::FindFirst(const Text& pattern, DirEntry* entry) {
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
          found.push_back(ListedEntry(name, AttributesOf(host_folder + "/" + name)));
        }
      }
      ::closedir(dir);
    }
    // Listed in name order, as NTFS lists a folder.
    std::sort(found.begin(), found.end(), [](const DirEntry& a, const DirEntry& b) {
      return a.name.Upper() < b.name.Upper();
    });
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
    search->entries.push_back(ListedEntry(name, AttributesOf(host)));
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
  // The copy takes the source's attributes along, read-only included.
  ::chmod(temp.c_str(), source_stat.st_mode & 07777);
  if (::rename(temp.c_str(), to.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  const auto source_bits = hidden_system_.find(from);
  if (source_bits != hidden_system_.end()) {
    hidden_system_[to] = source_bits->second;
  } else {
    hidden_system_.erase(to);
  }
  // A replaced file keeps its security; a new one inherits its folder's.
  if (!replacing) RecordNew(to, false);
  return true;
}

std::uint32_t HostFileSystem::GetAttributes(const Text& path) {
  const std::string host = ToHostPath(path);
  if (host.empty()) return kInvalidAttributes;
  return AttributesOf(host);
}

bool HostFileSystem::SetAttributes(const Text& path, std::uint32_t attributes) {
  const std::string host = ToHostPath(path);
  struct stat st;
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    mode |= S_IWUSR;
  }
  if (::chmod(host.c_str(), mode) != 0) return false;
  const std::uint32_t bits = attributes & (kAttrHidden | kAttrSystem);
  if (bits != 0) {
    hidden_system_[host] = bits;
  } else {
    hidden_system_.erase(host);
  }
  return true;
}

bool HostFileSystem::RemoveFile(const Text& path) {
  // "file:stream" names an alternate data stream; a Linux file has none.
  const size_t colon = path.ReverseFindChar(':');
  if (colon != Text::npos && colon != 1) return false;
  const std::string host = ToHostPath(path);
  struct stat st;
  if (host.empty() || ::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (!S_ISLNK(st.st_mode) && !Writable(st)) return false;  // read-only
  if (::unlink(host.c_str()) != 0) return false;
  hidden_system_.erase(host);
  security_.erase(host);
  return true;
}

bool HostFileSystem::MakeDirectory(const Text& path) {
  const std::string host = ToHostPath(path);
  if (host.empty() || ::mkdir(host.c_str(), 0777) != 0) return false;
  RecordNew(host, true);
  return true;
}

void HostFileSystem::SetDriveKeepsPermissions(char letter, bool keeps) {
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (keeps) {
    drives_without_permissions_.erase(drive);
  } else {
    drives_without_permissions_.insert(drive);
  }
}

bool HostFileSystem::KeepsPermissions(const Text& windows_path) const {
  const std::string& p = windows_path.bytes();
  char drive = 'Z';
  if (p.size() >= 2 && p[1] == ':') drive = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
  return drives_without_permissions_.count(drive) == 0;
}

FileSecurity HostFileSystem::SecurityOf(const std::string& host_path) const {
  const auto found = security_.find(host_path);
  if (found != security_.end()) return found->second;
  // What a folder made by a standard user below a drive root gets: the
  // drive root's list, inherited, with Modify for every signed-in user.
  FileSecurity root;
  const std::uint32_t below = kInheritToFiles | kInheritToFolders;
  root.entries = {
      AccessEntry{true, below, kAccessFull, kSidAdministrators},
      AccessEntry{true, below, kAccessFull, kSidSystem},
      AccessEntry{true, below, kAccessReadExecute, kSidUsers},
      AccessEntry{true, below, kAccessModify, kSidAuthenticatedUsers},
  };
  return InheritedSecurity(root, IsDir(host_path), kUserSid);
}

void HostFileSystem::RecordNew(const std::string& host_path, bool folder) {
  const size_t slash = host_path.rfind('/');
  const std::string parent = slash == 0 || slash == std::string::npos ? "/" : host_path.substr(0, slash);
  // The program runs elevated: what it makes belongs to Administrators.
  security_[host_path] = InheritedSecurity(SecurityOf(parent), folder, kSidAdministrators);
}

bool HostFileSystem::GetSecurity(const Text& path, FileSecurity* security) {
  const std::string host = ToHostPath(path);
  struct stat st;
  if (host.empty() || !LStat(host, &st) || !KeepsPermissions(path)) return false;
  *security = SecurityOf(host);
  return true;
}

SecurityResult HostFileSystem::SetSecurity(const Text& path, const FileSecurity& security) {
  const std::string host = ToHostPath(path);
  struct stat st;
  if (host.empty() || !LStat(host, &st) || !KeepsPermissions(path)) return SecurityResult::kNotApplied;
  if (S_ISLNK(st.st_mode)) return SecurityResult::kLink;
  security_[host] = security;
  return SecurityResult::kDone;
}

bool HostFileSystem::Exists(const Text& path) {
  const std::string host = ToHostPath(path);
  struct stat st;
  return !host.empty() && ::stat(host.c_str(), &st) == 0;
}

Text HostFileSystem::CurrentDirectory() {
  char cwd[4096] = {};
  if (::getcwd(cwd, sizeof cwd) == nullptr) return Text();
  const Text path = ToWindowsPath(cwd);
  return host_cp936::IsText(path.bytes()) && path.size() < 260 ? path : Text();
}

Text HostFileSystem::ModuleFileName() {
  char buffer[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return Text();
  // A path whose bytes are no code page 936 text has no form to answer.
  const Text path = ToWindowsPath(std::string(buffer, static_cast<size_t>(length)));
  return host_cp936::IsText(path.bytes()) ? path : Text();
}

SnapshotHandle HostProcessList::TakeSnapshot() {
  auto snapshot = std::make_unique<Snapshot>();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return kNoSnapshot;
  while (const dirent* e = ::readdir(proc)) {
    const std::string pid = e->d_name;
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    char target[4096] = {};
    const std::string link = "/proc/" + pid + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    std::string name;
    if (length > 0) {
      name = BaseName(std::string(target, static_cast<size_t>(length)));
      const std::string deleted = " (deleted)";
      if (name.size() > deleted.size() &&
          name.compare(name.size() - deleted.size(), deleted.size(), deleted) == 0) {
        name.erase(name.size() - deleted.size());
      }
    } else {
      std::ifstream comm("/proc/" + pid + "/comm");
      std::getline(comm, name);
    }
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
  it->second->next = 0;
  return NextProcess(handle, exe_name);
}

bool HostProcessList::NextProcess(SnapshotHandle handle, Text* exe_name) {
  const auto it = snapshots_.find(handle);
  if (it == snapshots_.end() || it->second->next >= it->second->names.size()) return false;
  *exe_name = it->second->names[it->second->next++];
  return true;
}

void HostProcessList::CloseSnapshot(SnapshotHandle handle) { snapshots_.erase(handle); }

HostFileSystem& HostSystemFileSystem() {
  static HostFileSystem files;
  return files;
}

HostProcessList& HostSystemProcessList() {
  static HostProcessList processes;
  return processes;
}

FileSystem& SystemFileSystem() { return HostSystemFileSystem(); }
ProcessList& SystemProcessList() { return HostSystemProcessList(); }

}  // namespace quorin::platform
