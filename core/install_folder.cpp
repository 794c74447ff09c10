#include "core/install_folder.h"

#include "core/messages.h"
#include "text/path.h"

namespace quorin {
namespace {

using platform::DirEntry;
using platform::DirSearch;
using platform::FileSecurity;
using platform::FileSystem;
using platform::SecurityResult;

bool HasLinkBit(std::uint32_t attributes) {
  return attributes != platform::kInvalidAttributes && (attributes & platform::kAttrReparsePoint) != 0;
}

bool IsFolder(std::uint32_t attributes) {
  return attributes != platform::kInvalidAttributes && (attributes & platform::kAttrDirectory) != 0;
}

bool IsDotEntry(const DirEntry& entry) { return entry.name == "." || entry.name == ".."; }

// The first junction or symbolic link inside `folder`, at any depth, never
// followed; empty when there is none.
Text FindLinkBelow(FileSystem& files, const Text& folder) {
  DirSearch listing(files, JoinPath(folder, "*.*"));
  for (bool more = listing.valid(); more; more = listing.Next()) {
    const DirEntry& entry = listing.entry();
    if (IsDotEntry(entry)) continue;
    const Text path = JoinPath(folder, entry.name);
    if (entry.attributes & platform::kAttrReparsePoint) return path;
    if (entry.attributes & platform::kAttrDirectory) {
      const Text inner = FindLinkBelow(files, path);
      if (!inner.empty()) return inner;
    }
  }
  return Text();
}

// True when `folder` lists nothing but `name` (in any ASCII case).
bool HoldsOnly(FileSystem& files, const Text& folder, const Text& name) {
  DirSearch listing(files, JoinPath(folder, "*.*"));
  for (bool more = listing.valid(); more; more = listing.Next()) {
    const DirEntry& entry = listing.entry();
    if (!IsDotEntry(entry) && !entry.name.EqualsIgnoringAsciiCase(name)) return false;
  }
  return true;
}

// Gives `folder` `security`, then everything below it the list inherited
// from there, owned by Administrators: a child that was anyone's, or had a
// list of its own, gets the folder's list again. The folder goes first, so
// that nobody else can add anything while the rest is done. Stops at a
// link (returns kLink, `*link` its path); kNotApplied when any part could
// not be changed.
SecurityResult ProtectTree(FileSystem& files, const Text& folder, const FileSecurity& security,
                           Text* link) {
  const SecurityResult own = files.SetSecurity(folder, security);
  if (own == SecurityResult::kLink) *link = folder;
  if (own != SecurityResult::kDone) return own;

  SecurityResult result = SecurityResult::kDone;
  DirSearch listing(files, JoinPath(folder, "*.*"));
  for (bool more = listing.valid(); more; more = listing.Next()) {
    const DirEntry& entry = listing.entry();
    if (IsDotEntry(entry)) continue;
    const Text path = JoinPath(folder, entry.name);
    if (entry.attributes & platform::kAttrReparsePoint) {
      *link = path;
      return SecurityResult::kLink;
    }
    const bool is_folder = (entry.attributes & platform::kAttrDirectory) != 0;
    const FileSecurity inherited =
        platform::InheritedSecurity(security, is_folder, platform::kSidAdministrators);
    const SecurityResult child = is_folder ? ProtectTree(files, path, inherited, link)
                                           : files.SetSecurity(path, inherited);
    if (child == SecurityResult::kLink) {
      *link = path;
      return child;
    }
    if (child == SecurityResult::kNotApplied) result = child;
  }
  return result;
}

FolderPreparation Refuse(MessageBoxes& boxes, const Text& link) {
  boxes.ShowOk(Text::Format(kLinkRefusedFormat, link.c_str()), kInstallBoxTitle);
  return FolderPreparation::kRefused;
}

}  // namespace

bool IsDriveRoot(const Text& folder) {
  const Text bare = WithoutTrailingBackslash(folder);
  const std::string& b = bare.bytes();
  if (b.empty()) return true;
  if (b.size() == 2 && b[1] == ':') return true;
  if (b.size() >= 2 && b[0] == '\\' && b[1] == '\\') {
    // "\\server\share": one backslash after the server's name at most.
    const Text rest = bare.Mid(2);
    const size_t first = rest.FindChar('\\');
    return first == Text::npos || rest.Mid(first + 1).FindChar('\\') == Text::npos;
  }
  return false;
}

FolderPreparation PrepareInstallFolders(const Text& chosen_folder, const Text& install_folder,
                                        FileSystem& files, MessageBoxes& boxes) {
  // Looked at before anything is made, so that a refusal changes nothing.
  const bool root = IsDriveRoot(chosen_folder);
  const std::uint32_t chosen = root ? platform::kInvalidAttributes : files.GetAttributes(chosen_folder);
  const std::uint32_t install = files.GetAttributes(install_folder);
  Text link;
  if (HasLinkBit(chosen)) {
    link = chosen_folder;
  } else if (HasLinkBit(install)) {
    link = install_folder;
  } else if (IsFolder(install)) {
    link = FindLinkBelow(files, install_folder);
  }
  if (!link.empty()) return Refuse(boxes, link);
  const Text subfolder = install_folder.Mid(install_folder.ReverseFindChar('\\') + 1);
  const bool held_only_ours = IsFolder(chosen) && HoldsOnly(files, chosen_folder, subfolder);

  const bool made_chosen = files.MakeDirectory(chosen_folder) && !root;
  files.MakeDirectory(install_folder);

  const FileSecurity program_files = platform::ProgramFilesSecurity();
  bool unprotected = false;
  if (!root && (made_chosen || held_only_ours)) {
    // First, so that nobody can swap the install folder inside it meanwhile.
    const SecurityResult result = files.SetSecurity(chosen_folder, program_files);
    if (result == SecurityResult::kLink) return Refuse(boxes, chosen_folder);
    unprotected = result == SecurityResult::kNotApplied;
  }
  // A file in the install folder's place stays as it is: the copies fail
  // and say so.
  if (IsFolder(files.GetAttributes(install_folder))) {
    const SecurityResult result = ProtectTree(files, install_folder, program_files, &link);
    if (result == SecurityResult::kLink) return Refuse(boxes, link);
    unprotected = unprotected || result == SecurityResult::kNotApplied;
  }
  if (unprotected) {
    boxes.ShowOk(Text::Format(kUnprotectedFolderFormat, install_folder.c_str()), kInstallBoxTitle);
  }
  return FolderPreparation::kReady;
}

}  // namespace quorin
