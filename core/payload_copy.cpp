#include "core/payload_copy.h"

#include <vector>

#include "core/held_folders.h"
#include "core/whole_files.h"
#include "core/messages.h"
#include "core/preinstall_checks.h"
#include "core/uninstall_entry.h"
#include "text/path.h"

namespace quorin {
namespace {

using platform::DirEntry;
using platform::FileSystem;
using platform::NodeInfo;
using platform::OpenNode;

// Entries neither pass copies: ".", ".." and folders (links to folders
// too).
bool IsSkippedEntry(const DirEntry& entry) {
  return entry.name == "." || entry.name == ".." || (entry.attributes & platform::kAttrDirectory) != 0;
}

// Names of the payload's top level that the first pass leaves out.
bool IsLeftOutOfInstallFolder(const Text& name) {
  return name.Contains(kExtensionLibraryMark) || name.FindChar('.') == Text::npos ||
         name.EqualsIgnoringAsciiCase(kSetupProgramName) || name.EqualsIgnoringAsciiCase(kEnglishFontName) ||
         name.EqualsIgnoringAsciiCase(kChineseFontName);
}

// A listed name that may be used in a folder: the file system gave it in
// code page 936 exactly, and it holds no separator or drive colon.
bool IsJoinableName(const DirEntry& entry) {
  return entry.exact_name && entry.name.FindChar('\\') == Text::npos &&
         entry.name.FindChar('/') == Text::npos && entry.name.FindChar(':') == Text::npos;
}

// The entries of the open folder `folder` (`path`) that a listing of
// "path\*.*" gives after its "." and "..", which it gives but in a drive's
// root: their steps are taken here, and nothing else is done for them.
// False, and no step, when the folder cannot be listed. The walk then
// steps the bar at the start of each entry and once more at the end.
bool StartWalk(FileSystem& files, const OpenNode& folder, const Text& path, ProgressBar& bar,
               std::vector<DirEntry>* entries) {
  if (!folder.valid() || !files.ListChildren(folder.get(), entries)) return false;
  Text root;
  std::vector<Text> levels;
  if (!(SplitAbsoluteFolder(WithoutTrailingBackslash(path), &root, &levels) && levels.empty())) {
    bar.StepIt();
    bar.StepIt();
  }
  return true;
}

// Opens a payload file for reading, losing its read-only bit and (for the
// first pass) its download mark through its handle, so that the copy
// carries neither; `*read_only` when it keeps the bit all the same. kLink
// and kHardLink for a link or a file with more than one name, which are
// never copied.
Reached OpenSource(FileSystem& files, const OpenNode& folder, const Text& name, bool remove_mark,
                   OpenNode* source, bool* read_only) {
  NodeInfo info;
  const Reached reached = OpenSingleFile(files, folder, name, platform::FileAccess::kRead, source, &info);
  if (reached != Reached::kOpened) return reached;
  // Still read-only when the bit could not be taken: the copy loses it.
  *read_only = (info.attributes & platform::kAttrReadOnly) != 0 &&
               !files.SetFileAttributesOf(source->get(), info.attributes & ~platform::kAttrReadOnly);
  if (remove_mark) files.RemoveStreamOf(source->get(), kZoneIdentifierStream);
  return Reached::kOpened;
}

// Writes the open source over the file `name` of `folder`, whole
// (WriteWholeFile), the copy without the read-only bit (`read_only`: the
// source kept it, and the copy took it along); an existing target
// that refuses to be replaced loses the bits that make Windows refuse
// (read-only, hidden, system) and is tried once more. A target that is a
// link, or one name of a file with more, loses that name to the rename:
// nothing is written through it.
bool CopyOver(FileSystem& files, const OpenNode& source, bool read_only, const OpenNode& folder,
              const Text& name) {
  return WriteWholeFile(files, source, folder, name, /*clear_read_only=*/read_only, OldFile::kClearBits);
}

// The install folder of `job`: the one it holds, or else the one its
// text names, opened from the drive's root into `*opened` (made first
// when `make`).
const OpenNode& Destination(const PayloadCopyJob& job, FileSystem& files, bool make, OpenNode* opened) {
  if (job.heldDest != nullptr) return *job.heldDest;
  // A folder that cannot be made or opened shows up in the copies.
  if (make) {
    OpenOrMakeFolder(files, job.destFolder, opened);
  } else {
    OpenFolderFromRoot(files, job.destFolder, opened);
  }
  return *opened;
}

}  // namespace

bool CopyPayloadFiles(const PayloadCopyJob& job, FileSystem& files, MessageBoxes& boxes) {
  OpenNode payload;
  Text payload_path;
  if (!OpenPayloadFolder(files, boxes, &payload, &payload_path)) return false;
  OpenNode opened;
  const OpenNode& dest = Destination(job, files, /*make=*/true, &opened);
  RemoveTemporaryFiles(files, dest);  // of an interrupted run

  std::vector<DirEntry> entries;
  if (!StartWalk(files, payload, payload_path, job.progressBar, &entries)) return true;
  for (size_t i = 0;; ++i) {
    job.progressBar.StepIt();
    if (i == entries.size()) return true;
    const DirEntry& entry = entries[i];
    if (IsSkippedEntry(entry) || IsLeftOutOfInstallFolder(entry.name)) continue;
    // A name that cannot be used is a file that cannot be copied: the box
    // shows its target as the name reads, and no file call ever sees it.
    // So is a link, which would copy whatever it leads to with the
    // program's rights (the listing tells it, as Wine's handles do not),
    // and a file with more names, which opens to nothing. Other reparse
    // points (a deduplicated file, a cloud placeholder) are files like any.
    const bool openable = IsJoinableName(entry) && !platform::IsLinkEntry(entry);
    const Text target = JoinPath(job.destFolder, entry.name);
    OpenNode source;
    bool read_only = false;
    if (openable) OpenSource(files, payload, entry.name, /*remove_mark=*/true, &source, &read_only);
    bool copied = false;
    for (;;) {
      if (source.valid() && (copied = CopyOver(files, source, read_only, dest, entry.name))) break;
      const BoxAnswer answer =
          boxes.AskAbortRetryIgnore(Text::Format(kCopyFailedFormat, target.c_str()), kInstallBoxTitle);
      if (answer == BoxAnswer::kAbort) return false;
      // Ignore, and a box that could not be shown: leave this file out.
      if (answer != BoxAnswer::kRetry) break;
      if (openable && !source.valid()) OpenSource(files, payload, entry.name, false, &source, &read_only);
    }
    // Left out: whatever is there loses its read-only bit all the same.
    if (openable && !copied) ClearFileAttributes(files, dest, entry.name, platform::kAttrReadOnly);
    if (copied && job.uninstallerCopied && entry.name.EqualsIgnoringAsciiCase(kUninstallerName)) {
      *job.uninstallerCopied = true;
    }
  }
}

void CopyExtensionLibrary(const PayloadCopyJob& job, FileSystem& files, MessageBoxes& boxes) {
  OpenNode payload;
  Text payload_path;
  if (!OpenPayloadFolder(files, boxes, &payload, &payload_path)) return;
  OpenNode opened;
  const OpenNode& dest = Destination(job, files, /*make=*/false, &opened);
  OpenNode target_folder;
  OpenOrMakeSubfolder(files, dest, kExtensionLibraryFolder, nullptr, &target_folder);
  RemoveTemporaryFiles(files, target_folder);
  // A library folder that is a link is no library: nothing is copied.
  OpenNode source_folder;
  if (OpenSubfolder(files, payload, kExtensionLibraryFolder, &source_folder) != Reached::kOpened) return;

  std::vector<DirEntry> entries;
  if (!StartWalk(files, source_folder, JoinPath(payload_path, kExtensionLibraryFolder), job.progressBar,
                 &entries)) {
    return;
  }
  for (size_t i = 0;; ++i) {
    job.progressBar.StepIt();
    if (i == entries.size()) return;
    const DirEntry& entry = entries[i];
    // Silent like any failed copy of this pass.
    if (IsSkippedEntry(entry) || platform::IsLinkEntry(entry) || !IsJoinableName(entry)) continue;
    OpenNode source;
    bool read_only = false;
    if (OpenSource(files, source_folder, entry.name, /*remove_mark=*/false, &source, &read_only) !=
        Reached::kOpened) {
      continue;
    }
    // Silent: the library is optional.
    if (!CopyOver(files, source, read_only, target_folder, entry.name)) {
      ClearFileAttributes(files, target_folder, entry.name, platform::kAttrReadOnly);
    }
  }
}

}  // namespace quorin
