// Listing a host folder by its descriptor, for the host backend and the
// fuzz targets' drives: Linux only.
#ifndef QUORIN_PLATFORM_HOST_HOST_LISTING_H_
#define QUORIN_PLATFORM_HOST_HOST_LISTING_H_

#include <dirent.h>
#include <sys/types.h>

namespace quorin::platform {

// Calls `each(name)` for the entries of a folder opened for reading,
// "." and ".." aside, until it answers true. False when the folder cannot
// be read. The entries are read into a buffer on the stack: opendir takes
// 32 KB from the heap for every listing, and names are looked up by the
// listing.
template <typename Each>
bool ForEachEntryName(int listing_fd, Each each) {
  alignas(alignof(struct dirent64)) char buffer[4096];
  for (;;) {
    const ssize_t read = ::getdents64(listing_fd, buffer, sizeof buffer);
    if (read < 0) return false;
    if (read == 0) return true;
    for (ssize_t at = 0; at < read;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (each(name)) return true;
    }
  }
}

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_HOST_HOST_LISTING_H_
