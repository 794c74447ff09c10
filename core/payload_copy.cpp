#include "core/payload_copy.h"

#include "core/messages.h"
#include "core/preinstall_checks.h"
#include "text/path.h"

namespace quorin {
namespace {

using platform::DirEntry;
using platform::DirSearch;
using platform::FileSystem;

// Entries neither pass copies: ".", "..", folders, and links, which would
// copy whatever they lead to with the program's rights. Other reparse
// points (a deduplicated file, a cloud placeholder) are files like any.
bool IsSkippedEntry(const DirEntry& entry) {
  return entry.name == "." || entry.name == ".." || (entry.attributes & platform::kAttrDirectory) != 0 ||
         platform::IsLinkEntry(entry);
}

// An existing target loses the bits that make Windows refuse to replace it.
void ClearTargetAttributes(FileSystem& files, const Text& target) {
  ClearAttributes(files, target, platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem);
}

// Names of the payload's top level that the first pass leaves out.
bool IsLeftOutOfInstallFolder(const Text& name) {
  return name.Contains(kExtensionLibraryMark) || name.FindChar('.') == Text::npos ||
         name.EqualsIgnoringAsciiCase(kSetupProgramName) || name.EqualsIgnoringAsciiCase(kEnglishFontName) ||
         name.EqualsIgnoringAsciiCase(kChineseFontName);
}

// A listed name that may be joined below a folder: the file system gave it
// in code page 936 exactly, and it holds no separator or drive colon that
// would lead the joined path out of the folder.
bool IsJoinableName(const DirEntry& entry) {
  return entry.exact_name && entry.name.FindChar('\\') == Text::npos &&
         entry.name.FindChar('/') == Text::npos && entry.name.FindChar(':') == Text::npos;
}

// Walks every entry of `folder`'s listing, stepping the bar at the start of
// each entry and once more when the listing runs out, and hands each entry
// to `visit`; a false answer stops the walk. No step when the listing cannot
// be opened. Returns false when `visit` stopped it.
template <typename Visit>
bool WalkListing(FileSystem& files, const Text& folder, ProgressBar& bar, Visit visit) {
  DirSearch listing(files, JoinPath(folder, "*.*"));
  if (!listing.valid()) return true;
  for (bool first = true;; first = false) {
    bar.StepIt();
    if (!first && !listing.Next()) return true;
    if (!visit(listing.entry())) return false;
  }
}

}  // namespace

void ClearAttributes(FileSystem& files, const Text& path, std::uint32_t bits) {
  const std::uint32_t attributes = files.GetAttributes(path);
  if (attributes == platform::kInvalidAttributes || (attributes & bits) == 0) return;
  files.SetAttributes(path, attributes & ~bits);
}

void ClearReadOnly(FileSystem& files, const Text& path) {
  ClearAttributes(files, path, platform::kAttrReadOnly);
}

bool CopyPayloadFiles(const PayloadCopyJob& job, FileSystem& files, MessageBoxes& boxes) {
  Text payload;
  if (!LocatePayloadFolder(files, boxes, &payload)) return false;
  // An existing folder or one that cannot be made shows up in the copies.
  files.MakeDirectory(job.destFolder);

  return WalkListing(files, payload, job.progressBar, [&](const DirEntry& entry) {
    if (IsSkippedEntry(entry) || IsLeftOutOfInstallFolder(entry.name)) return true;
    // A name that cannot be joined is a file that cannot be copied: the box
    // shows its target as the name reads, and no file call ever sees it.
    const bool joinable = IsJoinableName(entry);
    const Text source = JoinPath(payload, entry.name);
    const Text target = JoinPath(job.destFolder, entry.name);
    if (joinable) {
      // The payload file itself loses its read-only bit and download mark,
      // so that the copy carries neither.
      ClearReadOnly(files, source);
      RemoveZoneIdentifier(files, source);
    }
    for (;;) {
      if (joinable) {
        ClearTargetAttributes(files, target);
        if (files.CopyFileTo(source, target, false)) break;
      }
      const BoxAnswer answer =
          boxes.AskAbortRetryIgnore(Text::Format(kCopyFailedFormat, target.c_str()), kInstallBoxTitle);
      if (answer == BoxAnswer::kAbort) return false;
      // Ignore, and a box that could not be shown: leave this file out.
      if (answer != BoxAnswer::kRetry) break;
    }
    if (joinable) ClearReadOnly(files, target);
    return true;
  });
}

void CopyExtensionLibrary(const PayloadCopyJob& job, FileSystem& files, MessageBoxes& boxes) {
  Text payload;
  if (!LocatePayloadFolder(files, boxes, &payload)) return;
  const Text source_folder = JoinPath(payload, kExtensionLibraryFolder);
  const Text target_folder = JoinPath(job.destFolder, kExtensionLibraryFolder);
  files.MakeDirectory(target_folder);
  // A library folder that is a link is no library: nothing is copied.
  if (IsLink(files, source_folder)) return;

  WalkListing(files, source_folder, job.progressBar, [&](const DirEntry& entry) {
    // Silent like any failed copy of this pass.
    if (IsSkippedEntry(entry) || !IsJoinableName(entry)) return true;
    const Text source = JoinPath(source_folder, entry.name);
    const Text target = JoinPath(target_folder, entry.name);
    ClearReadOnly(files, source);
    ClearTargetAttributes(files, target);
    files.CopyFileTo(source, target, false);  // silent: the library is optional
    ClearReadOnly(files, target);
    return true;
  });
}

}  // namespace quorin
