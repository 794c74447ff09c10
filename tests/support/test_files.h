// The path-based file calls with which tests lay out a machine and look at
// it afterwards: listing, copying, attributes, making folders, removing
// files, and owners and lists by path. The program itself reaches what it
// changes only through handles (platform::FileSystem); these stay with the
// tests, on both backends.
#ifndef QUORIN_TESTS_SUPPORT_TEST_FILES_H_
#define QUORIN_TESTS_SUPPORT_TEST_FILES_H_

#include <cstdint>
#include <utility>

#include "platform/file_security.h"
#include "platform/files.h"
#include "platform/scoped_handle.h"
#include "text/text.h"

namespace quorin::testing {

using SearchHandle = std::uintptr_t;
inline constexpr SearchHandle kNoSearch = 0;

class TestFiles {
 public:
  virtual ~TestFiles() = default;

  // FindFirstFile: kNoSearch when nothing matches.
  virtual SearchHandle FindFirst(const Text& pattern, platform::DirEntry* entry) = 0;
  // FindNextFile: false at the end of the listing.
  virtual bool FindNext(SearchHandle search, platform::DirEntry* entry) = 0;
  // FindClose.
  virtual void FindEnd(SearchHandle search) = 0;
  // CopyFile: the target takes the source's bytes and attributes.
  virtual bool CopyFileTo(const Text& source, const Text& target, bool fail_if_exists) = 0;
  // GetFileAttributes / SetFileAttributes; a link answers with its own.
  virtual std::uint32_t GetAttributes(const Text& path) = 0;
  virtual bool SetAttributes(const Text& path, std::uint32_t attributes) = 0;
  // DeleteFile; "file:stream" names an alternate data stream.
  virtual bool RemoveFile(const Text& path) = 0;
  // CreateDirectory with default security: one level.
  virtual bool MakeDirectory(const Text& path) = 0;
  // The owner and list of `path` (a link's own). False when missing or the
  // volume keeps no permissions.
  virtual bool GetSecurity(const Text& path, platform::FileSecurity* security) = 0;
  // Gives `path` the owner and list of `security`, replacing its list
  // whole; a link is left alone (kLink).
  virtual platform::SecurityResult SetSecurity(const Text& path, const platform::FileSecurity& security) = 0;
};

// The calls of the backend the tests run on.
TestFiles& SystemTestFiles();

// TestFiles that pass every call on to another; tests override the calls
// they watch.
class ForwardingTestFiles : public TestFiles {
 public:
  explicit ForwardingTestFiles(TestFiles& real) : real_(real) {}
  SearchHandle FindFirst(const Text& pattern, platform::DirEntry* entry) override {
    return real_.FindFirst(pattern, entry);
  }
  bool FindNext(SearchHandle search, platform::DirEntry* entry) override {
    return real_.FindNext(search, entry);
  }
  void FindEnd(SearchHandle search) override { real_.FindEnd(search); }
  bool CopyFileTo(const Text& source, const Text& target, bool fail_if_exists) override {
    return real_.CopyFileTo(source, target, fail_if_exists);
  }
  std::uint32_t GetAttributes(const Text& path) override { return real_.GetAttributes(path); }
  bool SetAttributes(const Text& path, std::uint32_t attributes) override {
    return real_.SetAttributes(path, attributes);
  }
  bool RemoveFile(const Text& path) override { return real_.RemoveFile(path); }
  bool MakeDirectory(const Text& path) override { return real_.MakeDirectory(path); }
  bool GetSecurity(const Text& path, platform::FileSecurity* security) override {
    return real_.GetSecurity(path, security);
  }
  platform::SecurityResult SetSecurity(const Text& path, const platform::FileSecurity& security) override {
    return real_.SetSecurity(path, security);
  }

 private:
  TestFiles& real_;
};

// A search is ended through the files that began it.
struct SearchTraits {
  using Handle = SearchHandle;
  static Handle None() { return kNoSearch; }
  static bool IsValid(Handle search) { return search != kNoSearch; }
  void Close(Handle search) const { files->FindEnd(search); }
  TestFiles* files = nullptr;
};

// Owns one directory search and ends it when it goes. Move-only.
class DirSearch {
 public:
  DirSearch(TestFiles& files, const Text& pattern)
      : search_(files.FindFirst(pattern, &entry_), SearchTraits{&files}) {}

  // True while the search is open; entry() is then the current entry.
  bool valid() const { return search_.valid(); }
  const platform::DirEntry& entry() const { return entry_; }
  // Moves to the next entry; false (and the search closed) at the end.
  bool Next() {
    if (!valid()) return false;
    if (search_.traits().files->FindNext(search_.get(), &entry_)) return true;
    Close();
    return false;
  }
  void Close() { search_.Close(); }

 private:
  platform::DirEntry entry_;  // filled by the first find, before search_ holds its handle
  platform::ScopedHandle<SearchTraits> search_;
};

// True when `path` names a link (junction, symbolic link, mount point), by
// its entry in its folder's listing.
inline bool IsLinkPath(TestFiles& files, const Text& path) {
  const DirSearch search(files, path);
  return search.valid() && platform::IsLinkEntry(search.entry());
}

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_TEST_FILES_H_
