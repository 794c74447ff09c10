// The host file system's names: the drives mapped onto host folders, Windows
// paths read as host paths, and names found in any letter case as Windows
// finds them.
#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "platform/host/host_cp936.h"
#include "platform/host/host_files_internal.h"
#include "text/path.h"

namespace quorin::platform {
namespace {

bool SameNameIgnoringCase(const std::string& a, const Text& b) { return Text(a).Upper() == b.Upper(); }

}  // namespace

// The '?' in a shown form makes IsEntryName refuse it, so such an entry can be listed but not
// opened by the name the listing gives.
DirEntry ListedEntry(const std::string& name, std::uint32_t attributes, std::uint32_t reparse_tag) {
  DirEntry entry;
  entry.exact_name = host_cp936::IsText(name);
  entry.name = Text(entry.exact_name ? name : host_cp936::ShownForm(name));
  entry.attributes = attributes;
  entry.reparse_tag = (attributes & kAttrReparsePoint) ? reparse_tag : 0;
  return entry;
}

// A separator or ".." would let a call on an open folder reach outside it.
bool IsEntryName(const Text& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : {'\\', '/', ':', '*', '?'}) {
    if (name.FindChar(c) != Text::npos) return false;
  }
  return host_cp936::IsText(name.bytes());
}

// The exact spelling wins: with both "a.txt" and "A.txt" in the folder, each is found by its own
// name, while another spelling gets the first match listed. A folder that cannot be listed answers
// as if the name were missing.
std::string FindNameIn(int dir_fd, const Text& name) {
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name.bytes();
  // Nodes are O_PATH descriptors, which cannot be read, so the folder is opened anew for listing.
  const int listing_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return std::string();
  std::string found;
  ForEachEntryName(listing_fd, [&](const char* entry) {
    if (!SameNameIgnoringCase(entry, name)) return false;
    found = entry;
    return true;
  });
  ::close(listing_fd);
  return found;
}

void HostFileSystem::MapDrive(char letter, const std::string& root) {
  // ToHostPath adds its own "/" before each name, so "/srv/" is kept as "/srv" and "/" as "".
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
  // ".." stops at the base: with base "/srv" (length 4), "/srv/a" goes back to "/srv", where the
  // last slash is at 0, below 4, and nothing more is cut.
  const size_t root_length = base.size();
  // Below a level that is not there, no name is looked up: nothing is
  // there either, until ".." comes back above it.
  size_t missing_from = std::string::npos;
  for (const Text& part : SplitAtBackslashes(rest, true)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      const size_t slash = resolved.rfind('/');
      if (slash != std::string::npos && slash >= root_length) resolved.erase(slash);
      // With an empty base and no "none" in "/a", "\a\none\x\..\..\b" sets missing_from to 2, the
      // length of "/a". The first ".." leaves "/a/none", still below the gap; the second leaves
      // "/a", and "b" is looked up again.
      if (missing_from != std::string::npos && resolved.size() <= missing_from) {
        missing_from = std::string::npos;
      }
      continue;
    }
    std::string candidate = resolved + "/" + part.bytes();
    struct stat st;
    // LStat lets a link count as present even when its target is gone.
    if (missing_from == std::string::npos && !LStat(candidate, &st)) {
      // Windows names are case-insensitive: look for the name in any case.
      bool found = false;
      const int listing_fd = ::open(resolved.empty() ? "/" : resolved.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (listing_fd >= 0) {
        ForEachEntryName(listing_fd, [&](const char* entry) {
          if (!SameNameIgnoringCase(entry, part)) return false;
          candidate = resolved + "/" + entry;
          found = true;
          return true;
        });
        ::close(listing_fd);
      }
      // The missing name stays in the path as it was spelled, so a caller can get the path of
      // something not yet made.
      if (!found) missing_from = resolved.size();
    }
    resolved = candidate;
  }
  // An empty path here means the host's root, and must not be answered as "", which tells callers
  // that the path leads nowhere.
  return resolved.empty() ? "/" : resolved;
}

Text HostFileSystem::ToWindowsPath(const std::string& host_path) {
  std::string out = "Z:";
  // Going byte by byte splits no character, since '/' is below the range of second bytes in code
  // page 936.
  for (char c : host_path) out += (c == '/') ? '\\' : c;
  // "Z:" alone would not name the root folder, so both "" and "/" give "Z:\".
  if (out == "Z:") out += '\\';
  return Text(out);
}

}  // namespace quorin::platform
