#include "core/whole_files.h"

#include <vector>

#include "core/held_folders.h"

namespace quorin {

using platform::FileSystem;
using platform::NodeHandle;
using platform::NodeInfo;
using platform::NodeResult;
using platform::OpenNode;

namespace {

constexpr char kTemporaryPrefix[] = "~Quorin-";
constexpr char kTemporarySuffix[] = ".tmp";
// Draws before the write counts as failed: a second draw taken already
// would be a broken generator.
constexpr int kTemporaryNameTries = 8;

// The bits that make Windows refuse to replace a file.
constexpr std::uint32_t kRefusingBits =
    platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Makes a new file under a temporary name in `folder` and copies `source`
// into it; `*temporary` is its name. False, with nothing left, on failure.
bool WriteTemporary(FileSystem& files, const OpenNode& source, const OpenNode& folder, bool clear_read_only,
                    Text* temporary) {
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    *temporary = Text::Format("%s%08x%s", kTemporaryPrefix, files.UnguessableNumber(), kTemporarySuffix);
    NodeHandle handle = platform::kNoNode;
    NodeInfo info;
    const NodeResult made =
        files.OpenFile(folder.get(), *temporary, platform::FileAccess::kWriteNew, &handle, &info);
    OpenNode target(files, handle);
    if (made == NodeResult::kExists) continue;
    if (made != NodeResult::kDone) return false;
    bool written = files.CopyFileData(source.get(), target.get());
    target.Close();  // a file held open is not renamed
    // The copy took the source's attributes.
    if (written && clear_read_only) ClearFileAttributes(files, folder, *temporary, platform::kAttrReadOnly);
    if (!written) files.DeleteChild(folder.get(), *temporary);
    return written;
  }
  return false;
}

}  // namespace

bool IsTemporaryName(const Text& name) {
  const size_t prefix = sizeof kTemporaryPrefix - 1;
  const size_t suffix = sizeof kTemporarySuffix - 1;
  if (name.size() != prefix + 8 + suffix || !name.Left(prefix).EqualsIgnoringAsciiCase(kTemporaryPrefix) ||
      !Text(name.bytes().substr(prefix + 8)).EqualsIgnoringAsciiCase(kTemporarySuffix)) {
    return false;
  }
  for (size_t i = prefix; i < prefix + 8; ++i) {
    if (!IsHexDigit(name.bytes()[i])) return false;
  }
  return true;
}

bool WriteWholeFile(FileSystem& files, const OpenNode& source, const OpenNode& folder, const Text& name,
                    bool clear_read_only, OldFile old_file) {
  Text temporary;
  if (!WriteTemporary(files, source, folder, clear_read_only, &temporary)) return false;
  NodeResult replaced = files.ReplaceChild(folder.get(), temporary, name);
  if (replaced == NodeResult::kFailed && old_file == OldFile::kClearBits) {
    ClearFileAttributes(files, folder, name, kRefusingBits);
    replaced = files.ReplaceChild(folder.get(), temporary, name);
  }
  if (replaced == NodeResult::kDone) return true;
  files.DeleteChild(folder.get(), temporary);
  return false;
}

void RemoveTemporaryFiles(FileSystem& files, const OpenNode& folder) {
  std::vector<platform::DirEntry> entries;
  if (!folder.valid() || !files.ListChildren(folder.get(), &entries)) return;
  for (const platform::DirEntry& entry : entries) {
    if (entry.exact_name && (entry.attributes & platform::kAttrDirectory) == 0 &&
        IsTemporaryName(entry.name)) {
      files.DeleteChild(folder.get(), entry.name);
    }
  }
}

}  // namespace quorin
