// The install folder's owner and permissions. AutoCAD's demand-load entry
// and every profile's trusted paths point into it, so nobody but
// Administrators, SYSTEM, TrustedInstaller and the user running the program
// may be able to replace it: not the folder, not a folder above it, not
// anything in it.
#ifndef QUORIN_CORE_INSTALL_FOLDER_H_
#define QUORIN_CORE_INSTALL_FOLDER_H_

#include <cstdint>
#include <string>

#include "core/held_folders.h"
#include "core/install_ui.h"
#include "platform/files.h"
#include "text/text.h"

namespace quorin {

enum class FolderPreparation {
  kReady,             // the folders are made and protected
  kReadyUnprotected,  // made on a volume that keeps no permissions, as the user agreed
  kRefused,           // its box was shown; nothing was made, written or registered
};

// Rights on an object that let their holder put another one in its place.
constexpr std::uint32_t kReplaceRights = platform::kAccessDelete | platform::kAccessWriteDac |
                                         platform::kAccessWriteOwner | platform::kAccessGenericAll;
// Rights on a folder that let their holder replace what it holds.
constexpr std::uint32_t kReplaceChildRights = platform::kAccessDeleteChild | platform::kAccessGenericAll;
// Rights on a file or folder in the install folder that let their holder
// change what it holds or who may: write, append (add a file or folder to
// a folder), delete, change its list or owner.
constexpr std::uint32_t kChangeRights =
    platform::kAccessWriteData | platform::kAccessAppendData | platform::kAccessGenericWrite | kReplaceRights;
// Rights on a folder that let their holder make a folder in it.
constexpr std::uint32_t kAddFolderRights =
    platform::kAccessAppendData | platform::kAccessGenericWrite | platform::kAccessGenericAll;

// True for an account that may change the install folder: Administrators,
// SYSTEM, TrustedInstaller, or `running_user` (the program's own).
bool IsTrustedAccount(const std::string& sid, const std::string& running_user);

// True when `security` grants any of `rights` to an account that is not
// trusted, on the object itself: entries that only pass on to children
// (inherit-only) do not count, and neither do the creator placeholders.
// Deny entries are not looked at: whatever they take away, an allow entry
// of another account is enough to refuse. A list with rights it could not
// read (no list at all, allow entries of other kinds) grants them all.
bool GrantsOthers(const platform::FileSecurity& security, std::uint32_t rights,
                  const std::string& running_user);

// True for a folder that may hold the add-in, or lie on its way: owned by a
// trusted account, its own list granting no other account kReplaceRights,
// and the list of the folder holding it (`parent`; null for a drive's root,
// of which only what it grants on what it holds counts) granting none
// kReplaceChildRights.
bool IsTrustedFolder(const platform::FileSecurity& folder, const platform::FileSecurity* parent,
                     const std::string& running_user);

// Makes and protects the chosen folder and `install_folder` (its last
// level, "Q-Velmarix") before anything is copied. Every level is opened
// once, from its parent's open handle, never following a link, and held
// open (so not renamed): on kReady and kReadyUnprotected `*held` is the
// install folder's chain, for the copies to go on through.
//
// A folder is trusted when its owner is a trusted account, its own list
// gives no other account DELETE, WRITE_DAC, WRITE_OWNER or GENERIC_ALL,
// and the folder holding it gives none FILE_DELETE_CHILD or GENERIC_ALL.
// Refused, with a box titled "Q-软件安装" naming the object, and before
// anything is made or written:
// - a link (a name surrogate: junction, symbolic link, mount point) as any
//   level, or anywhere inside an existing install folder;
// - a folder above the chosen one that is not trusted (of the drive's
//   root, only what it grants on what it holds counts);
// - an existing chosen folder whose owner is not trusted, or whose list is
//   loose while it holds more than the install folder (or cannot be listed);
// - an existing install folder whose owner is not trusted, or anything in
//   it whose owner is not trusted, that has more than one name (a hard
//   link), or that cannot be opened, listed or read;
// - a level that is missing above the chosen folder, or a file where a
//   folder is needed ("cannot be made" box).
// Otherwise: a missing chosen folder and install folder are made with the
// list of a folder under Program Files from their first moment. An earlier
// loose install (a chosen folder with a loose list holding nothing but the
// install folder, or a loose install folder) is never adopted: it is
// renamed aside through its parent's handle to "<name>.old-" and eight hex
// digits from the system's random generator (another number when that is
// taken; nothing deleted) and made anew, refused when it cannot be moved.
// A box titled "Q-软件安装" tells the user where it went, before anything
// is copied.
// An install folder that holds anything whose own list lets another
// account change it (kChangeRights) counts as loose too.
// An existing trusted install folder and everything in it get the list
// again (owned by Administrators), through the handles opened for the
// checks. An owner or list that cannot be written, or a link or stranger
// found on the way, refuses the install, the protection made so far
// staying.
// On a volume that keeps no permissions (FAT, some shares) none of this can
// hold: the folders are made as they are only when the user answers Yes to
// a question that says so (No refuses); links are still refused.
// Returns kReady, kReadyUnprotected (the volume keeps no permissions) or
// kRefused.
FolderPreparation PrepareInstallFolders(const FolderPath& install_folder, platform::FileSystem& files,
                                        MessageBoxes& boxes, HeldFolder* held);

}  // namespace quorin

#endif  // QUORIN_CORE_INSTALL_FOLDER_H_
