#include "platform/host/host_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "platform/host/host_cp936.h"
#include "text/path.h"

namespace quorin::platform {
namespace {

// A listed entry. The host's names are code page 936 bytes; a name whose
// bytes are no text of the code page stands for a name with a character
// the code page lacks, and comes in its shown form.
DirEntry ListedEntry(const std::string& name, std::uint32_t attributes, std::uint32_t reparse_tag) {
  DirEntry entry;
  entry.exact_name = host_cp936::IsText(name);
  entry.name = Text(entry.exact_name ? name : host_cp936::ShownForm(name));
  entry.attributes = attributes;
  entry.reparse_tag = (attributes & kAttrReparsePoint) ? reparse_tag : 0;
  return entry;
}

bool SameNameIgnoringCase(const std::string& a, const Text& b) { return Text(a).Upper() == b.Upper(); }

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

// A name a named stream may have: not empty, no colon, separator or NUL.
bool IsStreamName(const Text& name) {
  return !name.empty() && name.FindChar(':') == Text::npos && name.FindChar('\\') == Text::npos &&
         name.FindChar('/') == Text::npos && name.bytes().find('\0') == std::string::npos;
}

// The name of the stream that `stream` (":name" or ":name:$DATA") opens;
// empty for anything else, the main stream among them.
Text StreamNameOf(const Text& stream) {
  if (stream.size() < 2 || stream.bytes()[0] != ':') return Text();
  Text name = stream.Mid(1);
  const size_t colon = name.FindChar(':');
  if (colon != Text::npos) {
    if (!name.Mid(colon).EqualsIgnoringAsciiCase(":$DATA")) return Text();
    name = name.Left(colon);
  }
  return IsStreamName(name) ? name : Text();
}

// The stream of `streams` named `name` in any letter case, as NTFS finds it.
HostFileSystem::StreamMap::iterator FindStream(HostFileSystem::StreamMap& streams, const Text& name) {
  const Text upper = name.Upper();
  return std::find_if(streams.begin(), streams.end(),
                      [&](const auto& stream) { return Text(stream.first).Upper() == upper; });
}

// True for the download mark, the stream "Zone.Identifier" in any letter case.
bool IsDownloadMark(const std::string& name) { return Text(name).EqualsIgnoringAsciiCase("Zone.Identifier"); }

}  // namespace

const char HostFileSystem::kUserSid[] = "S-1-5-21-1000-1000-1000-1001";
const char HostFileSystem::kRunningUserSid[] = "S-1-5-21-1000-1000-1000-500";

namespace {

HostFileSystem::FileId IdOf(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// The attributes of a file as Windows would show them, from its lstat;
// hidden and system bits apart.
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

// A name that a folder entry may have: one component, no wildcard.
bool IsSingleName(const Text& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : {'\\', '/', ':', '*', '?'}) {
    if (name.FindChar(c) != Text::npos) return false;
  }
  return true;
}

// The name in the folder `dir_fd` that is `name` in any letter case; empty
// when there is none.
std::string FindNameIn(int dir_fd, const Text& name) {
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name.bytes();
  const int listing_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return std::string();
  DIR* dir = ::fdopendir(listing_fd);
  if (dir == nullptr) {
    ::close(listing_fd);
    return std::string();
  }
  std::string found;
  while (const dirent* e = ::readdir(dir)) {
    if (SameNameIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// True when the entry `name` of `dir_fd` leads to a folder.
bool FollowsToFolder(int dir_fd, const std::string& name) {
  struct stat st;
  return ::fstatat(dir_fd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

HostFileSystem::HostFileSystem() { drives_['Z'] = ""; }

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
  for (const Text& part : SplitAtBackslashes(rest, true)) {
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
  const auto source_streams = streams_.find(IdOf(source_stat));
  const StreamMap streams = source_streams != streams_.end() ? source_streams->second : StreamMap();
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
  const auto source_bits = hidden_system_.find(from);
  if (source_bits != hidden_system_.end()) {
    hidden_system_[to] = source_bits->second;
  } else {
    hidden_system_.erase(to);
  }
  // A replaced file keeps its security; a new one inherits its folder's.
  if (replacing && target_stat.st_nlink <= 1) ForgetFile(target_stat);
  if (!replacing) RecordNew(to, false);
  if (streams.empty()) {
    streams_.erase(IdOf(temp_stat));
  } else {
    streams_[IdOf(temp_stat)] = streams;
  }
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

void HostFileSystem::ForgetFile(const struct stat& st) {
  security_.erase(IdOf(st));
  reparse_tags_.erase(IdOf(st));
  streams_.erase(IdOf(st));
  kept_by_system_.erase(IdOf(st));
  profiles_folders_.erase(IdOf(st));
}

bool HostFileSystem::SetStream(const Text& path, const Text& name, const std::string& bytes) {
  struct stat st;
  if (!IsStreamName(name) || !LStat(ToHostPath(path), &st) || !S_ISREG(st.st_mode)) return false;
  StreamMap& streams = streams_[IdOf(st)];
  const auto found = FindStream(streams, name);
  if (found != streams.end()) {
    found->second = bytes;
  } else {
    streams.emplace(name.bytes(), bytes);
  }
  return true;
}

HostFileSystem::StreamMap HostFileSystem::Streams(const Text& path) const {
  struct stat st;
  if (!LStat(ToHostPath(path), &st)) return StreamMap();
  const auto found = streams_.find(IdOf(st));
  return found == streams_.end() ? StreamMap() : found->second;
}

void HostFileSystem::MarkReparsePoint(const Text& path, std::uint32_t tag) {
  struct stat st;
  if (LStat(ToHostPath(path), &st)) reparse_tags_[IdOf(st)] = tag;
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

const HostFileSystem::Node* HostFileSystem::NodeOf(NodeHandle handle) const {
  const auto found = nodes_.find(handle);
  return found == nodes_.end() ? nullptr : &found->second;
}

NodeHandle HostFileSystem::AddNode(int fd, char drive) {
  const NodeHandle handle = next_node_++;
  nodes_[handle] = Node{fd, drive, privilege_holds_ > 0};
  return handle;
}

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

NodeResult HostFileSystem::OpenChild(NodeHandle folder, const Text& name, NodeHandle* child, NodeInfo* info) {
  *child = kNoNode;
  const Node* parent = NodeOf(folder);
  if (parent == nullptr || !IsSingleName(name) || !host_cp936::IsText(name.bytes())) {
    return NodeResult::kFailed;
  }
  const std::string real_name = FindNameIn(parent->fd, name);
  if (real_name.empty()) return NodeResult::kMissing;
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
  if (parent == nullptr || !IsSingleName(name) || !host_cp936::IsText(name.bytes())) {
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

std::string HostFileSystem::FolderPathOf(const Node& node) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", node.fd);
  char target[4096] = {};
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  const std::string path = length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
  return path == "/" ? std::string() : path;  // so that "/" + name is the name's path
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
  if (parent == nullptr || !IsSingleName(name) || !host_cp936::IsText(name.bytes())) {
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
  StreamMap streams;
  const auto source_streams = streams_.find(IdOf(source_stat));
  if (source_streams != streams_.end()) {
    for (const auto& [name, bytes] : source_streams->second) {
      if (!IsDownloadMark(name)) streams.emplace(name, bytes);
    }
  }
  if (streams.empty()) {
    streams_.erase(IdOf(target_stat));
  } else {
    streams_[IdOf(target_stat)] = std::move(streams);
  }
  // The copy takes the source's attributes along, read-only included.
  ::fchmod(to->data_fd, source_stat.st_mode & 07777);
  const auto source_bits = hidden_system_.find(from->host_path);
  if (source_bits != hidden_system_.end()) {
    hidden_system_[to->host_path] = source_bits->second;
  } else {
    hidden_system_.erase(to->host_path);
  }
  // And last its last-write time, which no write may follow. As on
  // Windows, a time that cannot be set leaves the copy whole.
  const struct timespec times[2] = {{0, UTIME_OMIT}, source_stat.st_mtim};
  ::futimens(to->data_fd, times);
  return true;
}

bool HostFileSystem::SetFileAttributesOf(NodeHandle file, std::uint32_t attributes) {
  const Node* node = NodeOf(file);
  struct stat st;
  if (node == nullptr || node->host_path.empty() || ::fstat(node->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    mode |= S_IWUSR;
  }
  // Through the handle: /proc's name of the descriptor is the file itself.
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", node->fd);
  if (::chmod(self, mode) != 0) return false;
  const std::uint32_t bits = attributes & (kAttrHidden | kAttrSystem);
  if (bits != 0) {
    hidden_system_[node->host_path] = bits;
  } else {
    hidden_system_.erase(node->host_path);
  }
  return true;
}

bool HostFileSystem::RemoveStreamOf(NodeHandle file, const Text& stream) {
  const Node* node = NodeOf(file);
  struct stat st;
  return node != nullptr && ::fstat(node->fd, &st) == 0 && EraseStream(st, stream);
}

bool HostFileSystem::EraseStream(const struct stat& st, const Text& stream) {
  const Text name = StreamNameOf(stream);
  const auto kept = streams_.find(IdOf(st));
  if (name.empty() || kept == streams_.end()) return false;
  const auto found = FindStream(kept->second, name);
  if (found == kept->second.end()) return false;
  kept->second.erase(found);
  if (kept->second.empty()) streams_.erase(kept);
  return true;
}

NodeResult HostFileSystem::RenameChild(NodeHandle folder, const Text& name, const Text& new_name) {
  const Node* parent = NodeOf(folder);
  if (parent == nullptr || !IsSingleName(name) || !IsSingleName(new_name) ||
      !host_cp936::IsText(name.bytes()) || !host_cp936::IsText(new_name.bytes())) {
    return NodeResult::kFailed;
  }
  const std::string real_name = FindNameIn(parent->fd, name);
  if (real_name.empty()) return NodeResult::kMissing;
  // Windows' names are one in any letter case: a new name taken in another
  // case is taken.
  if (!FindNameIn(parent->fd, new_name).empty()) return NodeResult::kExists;
  if (::renameat2(parent->fd, real_name.c_str(), parent->fd, new_name.c_str(), RENAME_NOREPLACE) != 0) {
    return errno == EEXIST ? NodeResult::kExists : NodeResult::kFailed;
  }
  // Hidden and system bits go with the name they were set on.
  const std::string folder_path = FolderPathOf(*parent);
  const auto bits = hidden_system_.find(folder_path + "/" + real_name);
  if (bits != hidden_system_.end()) {
    hidden_system_[folder_path + "/" + new_name.bytes()] = bits->second;
    hidden_system_.erase(bits);
  }
  return NodeResult::kDone;
}

NodeResult HostFileSystem::ReplaceChild(NodeHandle folder, const Text& name, const Text& target_name) {
  const Node* parent = NodeOf(folder);
  if (parent == nullptr || !IsSingleName(name) || !IsSingleName(target_name) ||
      !host_cp936::IsText(name.bytes()) || !host_cp936::IsText(target_name.bytes())) {
    return NodeResult::kFailed;
  }
  const std::string real_name = FindNameIn(parent->fd, name);
  if (real_name.empty()) return NodeResult::kMissing;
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
  const auto bits = hidden_system_.find(from);
  if (bits != hidden_system_.end()) {
    hidden_system_[to] = bits->second;
    hidden_system_.erase(bits);
  }
  return NodeResult::kDone;
}

NodeResult HostFileSystem::DeleteChild(NodeHandle folder, const Text& name) {
  const Node* parent = NodeOf(folder);
  if (parent == nullptr || !IsSingleName(name) || !host_cp936::IsText(name.bytes())) {
    return NodeResult::kFailed;
  }
  const std::string real_name = FindNameIn(parent->fd, name);
  if (real_name.empty()) return NodeResult::kMissing;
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
  if (parent == nullptr || into == nullptr || parent->drive != into->drive || !IsSingleName(name) ||
      !IsSingleName(new_name) || !host_cp936::IsText(name.bytes()) || !host_cp936::IsText(new_name.bytes())) {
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
  const auto bits = hidden_system_.find(from);
  if (bits != hidden_system_.end()) {
    hidden_system_[FolderPathOf(*into) + "/" + new_name.bytes()] = bits->second;
    hidden_system_.erase(bits);
  }
  return NodeResult::kDone;
}

bool HostFileSystem::DeleteAtRestart(const Text& path) {
  scheduled_at_restart_.push_back(path);
  return true;
}

bool HostFileSystem::IsSystemKeptFolder(NodeHandle folder, NodeHandle parent) {
  const Node* node = NodeOf(folder);
  const Node* above = NodeOf(parent);
  struct stat st, parent_st;
  if (node == nullptr || ::fstat(node->fd, &st) != 0) return true;
  if (above != nullptr && ::fstat(above->fd, &parent_st) == 0 && profiles_folders_.count(IdOf(parent_st))) {
    return true;
  }
  return kept_by_system_.count(IdOf(st)) != 0 || profiles_folders_.count(IdOf(st)) != 0;
}

Text HostFileSystem::FinalPathOf(NodeHandle handle) {
  // Every drive here is a folder of the one host tree: its path on Z:, as
  // Windows answers with the volume's own letter whatever the spelling.
  const Node* node = NodeOf(handle);
  if (node == nullptr) return Text();
  const std::string path = FolderPathOf(*node);
  const Text final_path = ToWindowsPath(path.empty() ? "/" : path);
  return host_cp936::IsText(final_path.bytes()) ? final_path : Text();
}

bool HostFileSystem::OnFixedDisk(NodeHandle handle) {
  const Node* node = NodeOf(handle);
  return node != nullptr && drives_not_fixed_.count(node->drive) == 0;
}

void HostFileSystem::SetDriveFixed(char letter, bool fixed) {
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (fixed) {
    drives_not_fixed_.erase(drive);
  } else {
    drives_not_fixed_.insert(drive);
  }
}

void HostFileSystem::MarkRunning(const Text& path) {
  struct stat st;
  if (LStat(ToHostPath(path), &st)) running_.insert(IdOf(st));
}

void HostFileSystem::MarkKeptBySystem(const Text& path, bool profiles) {
  struct stat st;
  if (LStat(ToHostPath(path), &st)) (profiles ? profiles_folders_ : kept_by_system_).insert(IdOf(st));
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

void HostFileSystem::CloseNode(NodeHandle handle) {
  const auto found = nodes_.find(handle);
  if (found == nodes_.end()) return;
  ::close(found->second.fd);
  if (found->second.data_fd >= 0) ::close(found->second.data_fd);
  nodes_.erase(found);
}

std::string HostFileSystem::RunningUserSid() { return kRunningUserSid; }

std::uint32_t HostFileSystem::UnguessableNumber() {
  std::uint32_t number = 0;
  if (::getrandom(&number, sizeof number, 0) != sizeof number)
    number = static_cast<std::uint32_t>(::getpid());
  return number;
}

void HostFileSystem::HoldSecurityPrivileges(bool hold) {
  if (hold) {
    if (privilege_holds_++ == 0) ++privilege_enables_;
  } else if (privilege_holds_ > 0) {
    --privilege_holds_;
  }
}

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
SystemFolders& SystemFolderCalls() { return HostSystemFileSystem(); }
ProcessList& SystemProcessList() { return HostSystemProcessList(); }

}  // namespace quorin::platform
