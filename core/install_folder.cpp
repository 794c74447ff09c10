#include "core/install_folder.h"

#include <vector>

#include "core/messages.h"
#include "text/path.h"

namespace quorin {
namespace {

using platform::DirEntry;
using platform::FileSecurity;
using platform::FileSystem;
using platform::NodeHandle;
using platform::NodeInfo;
using platform::NodeResult;
using platform::OpenNode;

// Rights on an object that let their holder put another one in its place.
constexpr std::uint32_t kReplaceRights = platform::kAccessDelete | platform::kAccessWriteDac |
                                         platform::kAccessWriteOwner | platform::kAccessGenericAll;
// Rights on a folder that let their holder replace what it holds.
constexpr std::uint32_t kReplaceChildRights = platform::kAccessDeleteChild | platform::kAccessGenericAll;

enum class Refusal { kNone, kLink, kUntrusted, kNotMade };

// Why the folders were refused, and the object named in the box.
struct Verdict {
  Refusal refusal = Refusal::kNone;
  Text path;
  explicit operator bool() const { return refusal != Refusal::kNone; }
};

Verdict Refused(Refusal refusal, const Text& path) { return Verdict{refusal, path}; }

bool IsFolder(std::uint32_t attributes) {
  return attributes != platform::kInvalidAttributes && (attributes & platform::kAttrDirectory) != 0;
}

// Splits an absolute folder without a trailing backslash into its root
// ("C:\", "\\server\share\") and the names below it. False for any other
// form, and for an empty, "." or ".." level.
bool SplitFolder(const Text& folder, Text* root, std::vector<Text>* names) {
  const std::string& b = folder.bytes();
  size_t rest = 0;
  if (b.size() >= 2 && b[1] == ':' && ((b[0] >= 'A' && b[0] <= 'Z') || (b[0] >= 'a' && b[0] <= 'z'))) {
    if (b.size() > 2 && b[2] != '\\') return false;  // "C:name" is relative to C:'s current folder
    *root = folder.Left(2) + "\\";
    rest = 3;
  } else if (b.size() > 2 && b[0] == '\\' && b[1] == '\\') {
    const size_t server_end = folder.Mid(2).FindChar('\\');
    if (server_end == Text::npos || server_end == 0) return false;
    const size_t share_start = 2 + server_end + 1;
    const size_t share_end = folder.Mid(share_start).FindChar('\\');
    const size_t end = share_end == Text::npos ? folder.size() : share_start + share_end;
    if (end == share_start) return false;
    *root = folder.Left(end) + "\\";
    rest = end + 1;
  } else {
    return false;
  }
  names->clear();
  if (rest >= folder.size()) return true;
  // Levels split at backslashes that are characters of their own.
  Text level;
  for (size_t i = rest; i <= folder.size();) {
    const bool at_end = i == folder.size();
    if (at_end || (folder.CharSizeAt(i) == 1 && b[i] == '\\')) {
      if (level.empty() || level == "." || level == "..") return false;
      names->push_back(level);
      level = Text();
      if (at_end) break;
      ++i;
      continue;
    }
    const size_t n = folder.CharSizeAt(i);
    level += Text(folder.c_str() + i, n);
    i += n;
  }
  return true;
}

// The checks and writes of one preparation: the file system and whose
// objects may be trusted.
class FolderGuard {
 public:
  explicit FolderGuard(FileSystem& files) : files_(files), user_(files.RunningUserSid()) {}

  bool Trusted(const std::string& owner) const { return IsTrustedAccount(owner, user_); }
  bool Loose(const FileSecurity& security, std::uint32_t rights) const {
    return GrantsOthers(security, rights, user_);
  }

  // Opens `name` in the open folder `parent` into `*child`, not following a
  // link. Refused for a link or an entry that cannot be opened; a missing
  // name leaves `*child` closed.
  Verdict Open(const OpenNode& parent, const Text& path, const Text& name, OpenNode* child, NodeInfo* info) {
    NodeHandle handle = platform::kNoNode;
    const NodeResult result = files_.OpenChild(parent.get(), name, &handle, info);
    *child = OpenNode(files_, handle);
    if (result == NodeResult::kMissing) return Verdict();
    if (result != NodeResult::kDone) return Refused(Refusal::kUntrusted, path);
    if (platform::IsLinkAttributes(info->attributes, info->reparse_tag)) return Refused(Refusal::kLink, path);
    return Verdict();
  }

  // The owner and list of an open node; refused when they cannot be read.
  Verdict Read(const OpenNode& node, const Text& path, FileSecurity* security) {
    return files_.ReadNodeSecurity(node.get(), security) ? Verdict() : Refused(Refusal::kUntrusted, path);
  }

  // Makes the folder `name` in `parent` with the Program Files list.
  Verdict Make(const OpenNode& parent, const Text& path, const Text& name, OpenNode* child) {
    NodeHandle handle = platform::kNoNode;
    const NodeResult result =
        files_.MakeChildFolder(parent.get(), name, platform::ProgramFilesSecurity(), &handle);
    *child = OpenNode(files_, handle);
    if (result == NodeResult::kDone) return Verdict();
    // Someone made it since it was looked at: theirs, not ours.
    return Refused(result == NodeResult::kExists ? Refusal::kUntrusted : Refusal::kNotMade, path);
  }

  // True when the open folder lists nothing but `name` (in any ASCII
  // case); false when it cannot be listed.
  bool HoldsOnly(const OpenNode& folder, const Text& name) {
    std::vector<DirEntry> entries;
    if (!files_.ListChildren(folder.get(), &entries)) return false;
    for (const DirEntry& entry : entries) {
      if (!entry.name.EqualsIgnoringAsciiCase(name)) return false;
    }
    return true;
  }

  // One object of the install folder's tree, held open from its check on.
  struct Item {
    OpenNode node;
    Text path;
    Text name;
    bool folder = false;
    std::vector<Item> children;
  };

  // Opens and checks the entry `entry` of `parent` into `*item`: refused for
  // a link, a name the code page cannot hold, a file with more than one
  // name, an owner that is not trusted, or anything unreadable; for a
  // folder, everything below it too. An entry gone meanwhile leaves
  // `*item` closed.
  Verdict CheckEntry(const Item& parent, const DirEntry& entry, Item* item) {
    item->path = JoinPath(parent.path, entry.name);
    item->name = entry.name;
    if (!entry.exact_name) return Refused(Refusal::kUntrusted, item->path);
    if (platform::IsLinkEntry(entry)) return Refused(Refusal::kLink, item->path);
    NodeInfo info;
    if (Verdict v = Open(parent.node, item->path, entry.name, &item->node, &info)) return v;
    if (!item->node.valid()) return Verdict();
    item->folder = IsFolder(info.attributes);
    if (!item->folder && info.link_count > 1) return Refused(Refusal::kUntrusted, item->path);
    FileSecurity security;
    if (Verdict v = Read(item->node, item->path, &security)) return v;
    if (!Trusted(security.owner)) return Refused(Refusal::kUntrusted, item->path);
    return item->folder ? CheckBelow(item) : Verdict();
  }

  // Checks everything in the open folder `folder`, holding it open.
  Verdict CheckBelow(Item* folder) {
    std::vector<DirEntry> entries;
    if (!files_.ListChildren(folder->node.get(), &entries)) return Refused(Refusal::kUntrusted, folder->path);
    for (const DirEntry& entry : entries) {
      Item child;
      if (Verdict v = CheckEntry(*folder, entry, &child)) return v;
      if (child.node.valid()) folder->children.push_back(std::move(child));
    }
    return Verdict();
  }

  // Gives `item` `security` through its handle, then everything below it
  // the list inherited from there, owned by Administrators. A folder is
  // listed again once nobody else can add to it: a link found there now
  // is refused, an entry that came since the check is checked and
  // protected as well.
  Verdict Protect(Item& item, const FileSecurity& security) {
    if (!files_.WriteNodeSecurity(item.node.get(), security)) return Refused(Refusal::kUntrusted, item.path);
    if (!item.folder) return Verdict();
    std::vector<DirEntry> entries;
    if (!files_.ListChildren(item.node.get(), &entries)) return Refused(Refusal::kUntrusted, item.path);
    for (const DirEntry& entry : entries) {
      if (platform::IsLinkEntry(entry)) return Refused(Refusal::kLink, JoinPath(item.path, entry.name));
      bool checked = false;
      for (const Item& child : item.children) checked = checked || child.name == entry.name;
      if (checked) continue;
      Item newcomer;
      if (Verdict v = CheckEntry(item, entry, &newcomer)) return v;
      if (newcomer.node.valid()) item.children.push_back(std::move(newcomer));
    }
    for (Item& child : item.children) {
      const FileSecurity inherited =
          platform::InheritedSecurity(security, child.folder, platform::kSidAdministrators);
      if (Verdict v = Protect(child, inherited)) return v;
    }
    return Verdict();
  }

  bool Write(const OpenNode& node, const FileSecurity& security) {
    return files_.WriteNodeSecurity(node.get(), security);
  }

 private:
  FileSystem& files_;
  const std::string user_;
};

// The first link at any depth of `folder`, by its listings; empty when
// there is none.
Text FindLinkBelow(FileSystem& files, const Text& folder) {
  platform::DirSearch listing(files, JoinPath(folder, "*.*"));
  for (bool more = listing.valid(); more; more = listing.Next()) {
    const DirEntry& entry = listing.entry();
    if (entry.name == "." || entry.name == "..") continue;
    const Text path = JoinPath(folder, entry.name);
    if (platform::IsLinkEntry(entry)) return path;
    if (entry.attributes & platform::kAttrDirectory) {
      const Text inner = FindLinkBelow(files, path);
      if (!inner.empty()) return inner;
    }
  }
  return Text();
}

// True when `path` names a link, by its entry in its folder's listing.
bool NamesLink(FileSystem& files, const Text& path) {
  const platform::DirSearch search(files, path);
  return search.valid() && platform::IsLinkEntry(search.entry());
}

// On a volume that keeps no permissions: links are refused, the folders
// made as they are, and one box says that others may change them.
Verdict PrepareWithoutPermissions(const Text& chosen_folder, const Text& install_folder, bool chosen_is_root,
                                  FileSystem& files, MessageBoxes& boxes) {
  if (!chosen_is_root && NamesLink(files, chosen_folder)) return Refused(Refusal::kLink, chosen_folder);
  if (NamesLink(files, install_folder)) return Refused(Refusal::kLink, install_folder);
  const Text inner = FindLinkBelow(files, install_folder);
  if (!inner.empty()) return Refused(Refusal::kLink, inner);
  // Folders that cannot be made show up in the copies.
  files.MakeDirectory(chosen_folder);
  files.MakeDirectory(install_folder);
  boxes.ShowOk(Text::Format(kUnprotectedFolderFormat, install_folder.c_str()), kInstallBoxTitle);
  return Verdict();
}

Verdict Prepare(const Text& chosen_folder, const Text& install_folder, FileSystem& files,
                MessageBoxes& boxes) {
  Text root;
  std::vector<Text> names;
  if (!SplitFolder(chosen_folder, &root, &names)) return Refused(Refusal::kNotMade, chosen_folder);
  const Text subfolder = install_folder.Mid(install_folder.ReverseFindChar('\\') + 1);
  const platform::SecurityPrivileges privileges(files);
  FolderGuard guard(files);

  NodeHandle root_handle = platform::kNoNode;
  const NodeResult opened = files.OpenRoot(root, &root_handle);
  OpenNode folder(files, root_handle);
  if (opened != NodeResult::kDone) return Refused(Refusal::kNotMade, chosen_folder);
  if (!files.KeepsPermissions(folder.get())) {
    return PrepareWithoutPermissions(chosen_folder, install_folder, names.empty(), files, boxes);
  }
  FileSecurity security;
  if (Verdict v = guard.Read(folder, root, &security)) return v;
  Text path = WithoutTrailingBackslash(root);

  // Down to the chosen folder: every level above it must exist and be
  // trusted. Each stays open, so nobody renames it meanwhile.
  std::vector<OpenNode> above;
  bool protect_chosen = false;
  for (size_t level = 0; level < names.size(); ++level) {
    const bool chosen = level + 1 == names.size();
    const Text parent_path = level == 0 ? root : path;
    path = JoinPath(path, names[level]);
    if (guard.Loose(security, kReplaceChildRights)) return Refused(Refusal::kUntrusted, parent_path);
    OpenNode child;
    NodeInfo info;
    if (Verdict v = guard.Open(folder, path, names[level], &child, &info)) return v;
    if (!child.valid()) {
      if (!chosen) return Refused(Refusal::kNotMade, chosen_folder);
      if (Verdict v = guard.Make(folder, chosen_folder, names[level], &child)) return v;
      security = platform::ProgramFilesSecurity();
    } else {
      if (!IsFolder(info.attributes)) return Refused(Refusal::kNotMade, chosen_folder);
      if (Verdict v = guard.Read(child, path, &security)) return v;
      if (!guard.Trusted(security.owner)) return Refused(Refusal::kUntrusted, path);
      if (guard.Loose(security, kReplaceRights)) {
        // An administrator's earlier install, made before it was protected,
        // is taken over; a folder with other things in it is not.
        if (!chosen || !guard.HoldsOnly(child, subfolder)) return Refused(Refusal::kUntrusted, path);
        protect_chosen = true;
        security = platform::ProgramFilesSecurity();  // what it will have
      }
    }
    above.push_back(std::move(folder));
    folder = std::move(child);
  }

  // The install folder: looked at whole before anything is written.
  if (guard.Loose(security, kReplaceChildRights)) {
    return Refused(Refusal::kUntrusted, names.empty() ? root : chosen_folder);
  }
  FolderGuard::Item install;
  install.path = install_folder;
  install.folder = true;
  NodeInfo info;
  if (Verdict v = guard.Open(folder, install_folder, subfolder, &install.node, &info)) return v;
  if (install.node.valid()) {
    if (!IsFolder(info.attributes)) return Refused(Refusal::kNotMade, install_folder);
    FileSecurity existing;
    if (Verdict v = guard.Read(install.node, install_folder, &existing)) return v;
    if (!guard.Trusted(existing.owner)) return Refused(Refusal::kUntrusted, install_folder);
    if (Verdict v = guard.CheckBelow(&install)) return v;
  }

  // Nothing refused it: now the writes.
  if (protect_chosen && !guard.Write(folder, platform::ProgramFilesSecurity())) {
    return Refused(Refusal::kUntrusted, chosen_folder);
  }
  if (!install.node.valid()) return guard.Make(folder, install_folder, subfolder, &install.node);
  return guard.Protect(install, platform::ProgramFilesSecurity());
}

}  // namespace

bool IsUsableFolderText(const Text& folder_text) {
  if (folder_text.FindChar(';') != Text::npos) return false;
  Text root;
  std::vector<Text> names;
  return SplitFolder(WithoutTrailingBackslash(folder_text), &root, &names) &&
         // "C:" alone is C:'s current folder, not its root.
         !(folder_text.size() == 2 && folder_text.bytes()[1] == ':');
}

bool IsTrustedAccount(const std::string& sid, const std::string& running_user) {
  return sid == platform::kSidAdministrators || sid == platform::kSidSystem ||
         sid == platform::kSidTrustedInstaller || (!running_user.empty() && sid == running_user);
}

bool GrantsOthers(const FileSecurity& security, std::uint32_t rights, const std::string& running_user) {
  for (const platform::AccessEntry& entry : security.entries) {
    if (!entry.allow || (entry.flags & platform::kInheritOnly) != 0 || (entry.mask & rights) == 0) continue;
    // The creator placeholders match nobody on the object itself; the
    // owner's rights go to the owner, who is checked on its own.
    if (entry.sid == platform::kSidCreatorOwner || entry.sid == platform::kSidCreatorGroup ||
        entry.sid == platform::kSidOwnerRights) {
      continue;
    }
    if (!IsTrustedAccount(entry.sid, running_user)) return true;
  }
  return false;
}

FolderPreparation PrepareInstallFolders(const Text& chosen_folder, const Text& install_folder,
                                        FileSystem& files, MessageBoxes& boxes) {
  const Verdict verdict = Prepare(chosen_folder, install_folder, files, boxes);
  if (!verdict) return FolderPreparation::kReady;
  const char* format = verdict.refusal == Refusal::kLink      ? kLinkRefusedFormat
                       : verdict.refusal == Refusal::kNotMade ? kFolderNotMadeFormat
                                                              : kUntrustedFolderFormat;
  boxes.ShowOk(Text::Format(format, verdict.path.c_str()), kInstallBoxTitle);
  return FolderPreparation::kRefused;
}

}  // namespace quorin
