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

enum class Reason {
  kNone,
  kLink,
  kUntrusted,
  kNotMade,
  kDeclined,  // the user said no to a volume without permissions; no box follows
};

// How often a name aside is drawn before the move counts as refused: a
// second draw taken already would be a broken generator.
constexpr int kAsideTries = 8;

// A refusal of the folders: why, and the object named in the box; none
// (false) while the preparation may go on.
struct Refusal {
  Reason reason = Reason::kNone;
  Text path;
  explicit operator bool() const { return reason != Reason::kNone; }
};

Refusal NoRefusal() { return Refusal(); }
Refusal Refused(Reason reason, const Text& path) { return Refusal{reason, path}; }

// An earlier loose install moved aside: where it was, and where it is now.
struct MovedAside {
  Text from;
  Text to;
};

bool IsFolder(std::uint32_t attributes) {
  return attributes != platform::kInvalidAttributes && (attributes & platform::kAttrDirectory) != 0;
}

// The checks and writes of one preparation: the file system and whose
// objects may be trusted.
class FolderGuard {
 public:
  // `judge`: the volume keeps permissions, so owners and lists are read,
  // judged and written; on one that keeps none only links are refused.
  FolderGuard(FileSystem& files, bool judge) : files_(files), user_(files.RunningUserSid()), judge_(judge) {}

  bool judges() const { return judge_; }
  bool Trusted(const std::string& owner) const { return !judge_ || IsTrustedAccount(owner, user_); }
  bool Loose(const FileSecurity& security, std::uint32_t rights) const {
    return judge_ && GrantsOthers(security, rights, user_);
  }

  // Opens `name` in the open folder `parent` into `*child`, not following a
  // link. Refused for a link or an entry that cannot be opened; a missing
  // name leaves `*child` closed.
  Refusal Open(const OpenNode& parent, const Text& path, const Text& name, OpenNode* child, NodeInfo* info) {
    NodeHandle handle = platform::kNoNode;
    const NodeResult result = files_.OpenChild(parent.get(), name, &handle, info);
    *child = OpenNode(files_, handle);
    if (result == NodeResult::kMissing) return NoRefusal();
    if (result != NodeResult::kDone) return Refused(Reason::kUntrusted, path);
    if (platform::IsLinkAttributes(info->attributes, info->reparse_tag)) return Refused(Reason::kLink, path);
    return NoRefusal();
  }

  // The owner and list of an open node; refused when they cannot be read.
  // Nothing is read where nothing is judged.
  Refusal Read(const OpenNode& node, const Text& path, FileSecurity* security) {
    if (!judge_) return NoRefusal();
    return files_.ReadNodeSecurity(node.get(), security) ? NoRefusal() : Refused(Reason::kUntrusted, path);
  }

  // Moves the entry `name` of the open folder `parent` (`path`, which the
  // caller no longer holds open) aside to "<name>.old-" and eight hex digits
  // that nobody can make beforehand, in the same folder, nothing replaced
  // and nothing deleted; a name taken all the same is tried with another
  // number. Refused when it cannot be moved.
  Refusal MoveAside(const OpenNode& parent, const Text& path, const Text& name, MovedAside* moved_aside) {
    for (int tries = 0; tries < kAsideTries; ++tries) {
      const Text aside = Text::Format("%s.old-%08x", name.c_str(), files_.UnguessableNumber());
      const NodeResult moved = files_.RenameChild(parent.get(), name, aside);
      if (moved == NodeResult::kDone) {
        *moved_aside = MovedAside{path, JoinPath(ParentOf(path), aside)};
        return NoRefusal();
      }
      if (moved != NodeResult::kExists) break;
    }
    return Refused(Reason::kUntrusted, path);
  }

  // Makes the folder `name` in `parent` with the Program Files list.
  Refusal Make(const OpenNode& parent, const Text& path, const Text& name, OpenNode* child) {
    NodeHandle handle = platform::kNoNode;
    const NodeResult result = files_.MakeChildFolder(parent.get(), name, &protected_list_, &handle);
    *child = OpenNode(files_, handle);
    if (result == NodeResult::kDone) return NoRefusal();
    // Someone made it since it was looked at: theirs, not ours.
    return Refused(result == NodeResult::kExists ? Reason::kUntrusted : Reason::kNotMade, path);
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
  //
  // An entry whose own list lets another account change it is not
  // refused: it makes `*loose` true, and the install folder goes aside
  // as a loose one would (whoever could change it may have).
  Refusal CheckEntry(const Item& parent, const DirEntry& entry, Item* item, bool* loose) {
    item->path = JoinPath(parent.path, entry.name);
    item->name = entry.name;
    if (!entry.exact_name) return Refused(Reason::kUntrusted, item->path);
    if (platform::IsLinkEntry(entry)) return Refused(Reason::kLink, item->path);
    NodeInfo info;
    if (Refusal r = Open(parent.node, item->path, entry.name, &item->node, &info)) return r;
    if (!item->node.valid()) return NoRefusal();
    item->folder = IsFolder(info.attributes);
    if (!item->folder && info.link_count > 1) return Refused(Reason::kUntrusted, item->path);
    FileSecurity security;
    if (Refusal r = Read(item->node, item->path, &security)) return r;
    if (!Trusted(security.owner)) return Refused(Reason::kUntrusted, item->path);
    if (Loose(security, kChangeRights)) *loose = true;
    return item->folder ? CheckBelow(item, loose) : NoRefusal();
  }

  // Checks everything in the open folder `folder`, holding it open.
  Refusal CheckBelow(Item* folder, bool* loose) {
    std::vector<DirEntry> entries;
    if (!files_.ListChildren(folder->node.get(), &entries)) return Refused(Reason::kUntrusted, folder->path);
    for (const DirEntry& entry : entries) {
      Item child;
      if (Refusal r = CheckEntry(*folder, entry, &child, loose)) return r;
      if (child.node.valid()) folder->children.push_back(std::move(child));
    }
    return NoRefusal();
  }

  // Gives `item` `security` through its handle, then everything below it
  // the list inherited from there, owned by Administrators. A folder is
  // listed again once nobody else can add to it: a link found there now
  // is refused, an entry that came since the check is checked and
  // protected as well. Nothing is written where nothing is judged.
  Refusal Protect(Item& item, const FileSecurity& security) {
    if (!judge_) return NoRefusal();
    if (!files_.WriteNodeSecurity(item.node.get(), security)) return Refused(Reason::kUntrusted, item.path);
    if (!item.folder) return NoRefusal();
    std::vector<DirEntry> entries;
    if (!files_.ListChildren(item.node.get(), &entries)) return Refused(Reason::kUntrusted, item.path);
    for (const DirEntry& entry : entries) {
      if (platform::IsLinkEntry(entry)) return Refused(Reason::kLink, JoinPath(item.path, entry.name));
      bool checked = false;
      for (const Item& child : item.children) checked = checked || child.name == entry.name;
      if (checked) continue;
      // Too late to move the folder aside for a loose newcomer: refused.
      Item newcomer;
      bool loose = false;
      if (Refusal r = CheckEntry(item, entry, &newcomer, &loose)) return r;
      if (loose) return Refused(Reason::kUntrusted, newcomer.path);
      if (newcomer.node.valid()) item.children.push_back(std::move(newcomer));
    }
    for (Item& child : item.children) {
      const FileSecurity inherited =
          platform::InheritedSecurity(security, child.folder, platform::kSidAdministrators);
      if (Refusal r = Protect(child, inherited)) return r;
    }
    return NoRefusal();
  }

 private:
  FileSystem& files_;
  const std::string user_;
  const bool judge_;
  // What every folder made here gets from its first moment.
  const FileSecurity protected_list_ = platform::ProgramFilesSecurity();
};

// The checks and writes of PrepareInstallFolders; `*held` gets the install
// folder's chain, and `*moved_aside` an earlier install moved aside.
Refusal Prepare(const FolderPath& install_path, FileSystem& files, MessageBoxes& boxes, bool* judged,
                HeldFolder* held, MovedAside* moved_aside) {
  FolderPath chosen_path = install_path;
  chosen_path.levels.pop_back();
  const Text root = chosen_path.root;
  const std::vector<Text>& names = chosen_path.levels;
  const Text chosen_folder = chosen_path.ToText();
  const Text install_folder = install_path.ToText();
  const Text subfolder = install_path.levels.back();
  const platform::SecurityPrivileges privileges(files);

  NodeHandle root_handle = platform::kNoNode;
  const NodeResult opened = files.OpenRoot(root, &root_handle);
  OpenNode folder(files, root_handle);
  if (opened != NodeResult::kDone) return Refused(Reason::kNotMade, chosen_folder);
  FolderGuard guard(files, files.KeepsPermissions(folder.get()));
  *judged = guard.judges();
  FileSecurity security;
  if (Refusal r = guard.Read(folder, root, &security)) return r;
  Text path = WithoutTrailingBackslash(root);

  // Down to the chosen folder: every level above it must exist and be
  // trusted. Each stays open, so nobody renames it meanwhile.
  // Every level above the one in `folder`, held open; the root first.
  std::vector<OpenNode> above(names.size() + 1);
  size_t depth = 0;
  // An earlier install whose chosen folder has a loose list is moved aside
  // whole, never adopted: whoever could change it may have changed
  // anything in it, or still hold it open for changing.
  bool replace_chosen = false;
  for (size_t level = 0; level < names.size(); ++level) {
    const bool chosen = level + 1 == names.size();
    const Text parent_path = level == 0 ? root : path;
    path = JoinPath(path, names[level]);
    if (guard.Loose(security, kReplaceChildRights)) return Refused(Reason::kUntrusted, parent_path);
    OpenNode child;
    NodeInfo info;
    if (Refusal r = guard.Open(folder, path, names[level], &child, &info)) return r;
    if (!child.valid()) {
      if (!chosen) return Refused(Reason::kNotMade, chosen_folder);
    } else {
      if (!IsFolder(info.attributes)) return Refused(Reason::kNotMade, chosen_folder);
      if (Refusal r = guard.Read(child, path, &security)) return r;
      if (!guard.Trusted(security.owner)) return Refused(Reason::kUntrusted, path);
      if (guard.Loose(security, kReplaceRights)) {
        // Only a folder that holds nothing but an earlier install folder
        // is moved aside; one that holds other things is the user's.
        if (!chosen || !guard.HoldsOnly(child, subfolder)) return Refused(Reason::kUntrusted, path);
        replace_chosen = true;
        child.Close();  // a folder held open cannot be renamed
      }
    }
    if (chosen && !child.valid()) break;  // made below, with the writes
    above[depth++] = std::move(folder);
    folder = std::move(child);
  }
  const bool chosen_exists = names.empty() || (folder.valid() && depth == names.size());

  // The install folder: looked at whole before anything is written, unless
  // it goes aside with its chosen folder or is made new.
  FolderGuard::Item install;
  install.path = install_folder;
  install.folder = true;
  bool replace_install = false;
  if (chosen_exists && !replace_chosen) {
    if (guard.Loose(security, kReplaceChildRights)) {
      return Refused(Reason::kUntrusted, names.empty() ? root : chosen_folder);
    }
    NodeInfo info;
    if (Refusal r = guard.Open(folder, install_folder, subfolder, &install.node, &info)) return r;
    if (install.node.valid()) {
      if (!IsFolder(info.attributes)) return Refused(Reason::kNotMade, install_folder);
      FileSecurity existing;
      if (Refusal r = guard.Read(install.node, install_folder, &existing)) return r;
      if (!guard.Trusted(existing.owner)) return Refused(Reason::kUntrusted, install_folder);
      replace_install = guard.Loose(existing, kReplaceRights);
      if (!replace_install) {
        if (Refusal r = guard.CheckBelow(&install, &replace_install)) return r;
      }
      if (replace_install) {
        // An earlier loose install: moved aside below, once nothing in it
        // is held open (a folder cannot be renamed while it is).
        install.children.clear();
        install.node.Close();
      }
    }
  }

  // A volume that keeps no permissions cannot keep others out: the user
  // decides, and the default answer installs nothing.
  if (!guard.judges() &&
      !boxes.AskYesNo(Text::Format(kUnprotectedFolderFormat, install_folder.c_str()), kInstallBoxTitle)) {
    return Refused(Reason::kDeclined, install_folder);
  }

  // Nothing refused it: now the writes.
  if (!chosen_exists || replace_chosen) {
    // `folder` is the open folder above the chosen one.
    if (replace_chosen) {
      if (Refusal r = guard.MoveAside(folder, chosen_folder, names.back(), moved_aside)) return r;
    }
    OpenNode made;
    if (Refusal r = guard.Make(folder, chosen_folder, names.back(), &made)) return r;
    above[depth++] = std::move(folder);
    folder = std::move(made);
  }
  if (replace_install) {
    if (Refusal r = guard.MoveAside(folder, install_folder, subfolder, moved_aside)) return r;
  }
  if (!install.node.valid()) {
    if (Refusal r = guard.Make(folder, install_folder, subfolder, &install.node)) return r;
  } else if (Refusal r = guard.Protect(install, platform::ProgramFilesSecurity())) {
    return r;
  }
  // Handed on held: the copies and the entry go through these handles.
  held->folder = install_folder;
  held->root = install_path.root;
  held->levels = install_path.levels;
  held->chain.clear();
  for (size_t level = 0; level < depth; ++level) held->chain.push_back(std::move(above[level]));
  held->chain.push_back(std::move(folder));
  held->chain.push_back(std::move(install.node));
  return NoRefusal();
}

}  // namespace

bool IsTrustedAccount(const std::string& sid, const std::string& running_user) {
  return sid == platform::kSidAdministrators || sid == platform::kSidSystem ||
         sid == platform::kSidTrustedInstaller || (!running_user.empty() && sid == running_user);
}

bool IsTrustedFolder(const FileSecurity& folder, const FileSecurity* parent,
                     const std::string& running_user) {
  return IsTrustedAccount(folder.owner, running_user) &&
         !GrantsOthers(folder, kReplaceRights, running_user) &&
         (parent == nullptr || !GrantsOthers(*parent, kReplaceChildRights, running_user));
}

bool GrantsOthers(const FileSecurity& security, std::uint32_t rights, const std::string& running_user) {
  if (security.grants_unread) return true;  // a list it cannot judge is no tight list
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

FolderPreparation PrepareInstallFolders(const FolderPath& install_folder, FileSystem& files,
                                        MessageBoxes& boxes, HeldFolder* held) {
  held->chain.clear();
  if (install_folder.levels.empty()) return FolderPreparation::kRefused;
  bool judged = true;
  MovedAside moved;
  const Refusal refusal = Prepare(install_folder, files, boxes, &judged, held, &moved);
  // The earlier install's files are the user's: where they went is told
  // whatever comes next.
  if (!moved.from.empty()) {
    boxes.ShowOk(Text::Format(kMovedAsideFormat, moved.from.c_str(), moved.to.c_str()), kInstallBoxTitle);
  }
  if (!refusal) return judged ? FolderPreparation::kReady : FolderPreparation::kReadyUnprotected;
  held->chain.clear();
  if (refusal.reason == Reason::kDeclined) return FolderPreparation::kRefused;
  const char* format = refusal.reason == Reason::kLink      ? kLinkRefusedFormat
                       : refusal.reason == Reason::kNotMade ? kFolderNotMadeFormat
                                                            : kUntrustedFolderFormat;
  boxes.ShowOk(Text::Format(format, refusal.path.c_str()), kInstallBoxTitle);
  return FolderPreparation::kRefused;
}

}  // namespace quorin
