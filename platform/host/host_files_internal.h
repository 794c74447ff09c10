// What the parts of the host file system share (host_*.cpp): looking at a
// Linux file, its names as Windows reads them, and its attributes as
// Windows shows them. Only for the host backend's own files.
#ifndef QUORIN_PLATFORM_HOST_HOST_FILES_INTERNAL_H_
#define QUORIN_PLATFORM_HOST_HOST_FILES_INTERNAL_H_

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/host/host_files.h"
#include "platform/host/host_listing.h"
#include "text/text.h"

namespace quorin::platform {

inline bool LStat(const std::string& path, struct stat* st) { return ::lstat(path.c_str(), st) == 0; }

inline bool IsDir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

inline std::string BaseName(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

inline bool Writable(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

inline HostFileSystem::FileId IdOf(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// Puts drive `letter`, in either case, into `drives` (`marked`) or takes it out.
inline void MarkDrive(std::set<char>* drives, char letter, bool marked) {
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (marked) {
    drives->insert(drive);
  } else {
    drives->erase(drive);
  }
}

// ---- Names (host_names.cpp) -------------------------------------------

// A listed entry. The host's names are code page 936 bytes; a name whose
// bytes are no text of the code page stands for a name with a character
// the code page lacks, and comes in its shown form.
DirEntry ListedEntry(const std::string& name, std::uint32_t attributes, std::uint32_t reparse_tag);
// A name that a folder entry may be reached by: one component, no
// wildcard, code page 936 text.
bool IsEntryName(const Text& name);
// The name in the folder `dir_fd` that is `name` in any letter case; empty
// when there is none.
std::string FindNameIn(int dir_fd, const Text& name);

// ---- Attributes (host_attributes.cpp) ---------------------------------

// The attributes of a file as Windows would show them, from its lstat;
// hidden and system bits apart.
std::uint32_t BasicAttributes(const struct stat& st, bool follows_to_folder, std::uint32_t reparse_tag);
// True when the entry `name` of `dir_fd` leads to a folder.
bool FollowsToFolder(int dir_fd, const std::string& name);

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_HOST_HOST_FILES_INTERNAL_H_
