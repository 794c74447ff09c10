// Who owns a file or folder and who may do what with it: the owner and the
// discretionary access list of its Windows security descriptor, in a form
// both backends share, and the inheritance rule that gives a new or reset
// child its list from its folder's.
#ifndef QUORIN_PLATFORM_FILE_SECURITY_H_
#define QUORIN_PLATFORM_FILE_SECURITY_H_

#include <cstdint>
#include <string>
#include <vector>

namespace quorin::platform {

// Well-known SIDs, as ConvertSidToStringSid writes them.
inline const char kSidAdministrators[] = "S-1-5-32-544";
inline const char kSidSystem[] = "S-1-5-18";
inline const char kSidUsers[] = "S-1-5-32-545";
inline const char kSidAuthenticatedUsers[] = "S-1-5-11";
inline const char kSidEveryone[] = "S-1-1-0";
inline const char kSidTrustedInstaller[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
inline const char kSidCreatorOwner[] = "S-1-3-0";
inline const char kSidCreatorGroup[] = "S-1-3-1";
inline const char kSidOwnerRights[] = "S-1-3-4";

// Access masks of files and folders, as Windows numbers them.
enum : std::uint32_t {
  kAccessFull = 0x1F01FF,          // FILE_ALL_ACCESS
  kAccessModify = 0x1301BF,        // read, write, execute and delete
  kAccessReadExecute = 0x1200A9,   // read and execute, list a folder
  kAccessWriteData = 0x2,          // FILE_WRITE_DATA, FILE_ADD_FILE on a folder
  kAccessAppendData = 0x4,         // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY on a folder
  kAccessDeleteChild = 0x40,       // FILE_DELETE_CHILD: delete or rename what a folder holds
  kAccessDelete = 0x10000,         // DELETE
  kAccessWriteDac = 0x40000,       // WRITE_DAC
  kAccessWriteOwner = 0x80000,     // WRITE_OWNER
  kAccessGenericAll = 0x10000000,  // GENERIC_ALL
  kAccessGenericWrite = 0x40000000,  // GENERIC_WRITE
};

// Inheritance flags of an entry, as Windows numbers them.
enum : std::uint32_t {
  kInheritToFiles = 0x1,      // OBJECT_INHERIT_ACE
  kInheritToFolders = 0x2,    // CONTAINER_INHERIT_ACE
  kInheritNoPropagate = 0x4,  // NO_PROPAGATE_INHERIT_ACE
  kInheritOnly = 0x8,         // INHERIT_ONLY_ACE
  kInherited = 0x10,          // INHERITED_ACE
};

// One entry of an access list: allow or deny `mask` to `sid`.
struct AccessEntry {
  bool allow = true;
  std::uint32_t flags = 0;
  std::uint32_t mask = 0;
  std::string sid;

  friend bool operator==(const AccessEntry& a, const AccessEntry& b) {
    return a.allow == b.allow && a.flags == b.flags && a.mask == b.mask && a.sid == b.sid;
  }
};

// The owner and the access list of one file or folder. A protected list
// takes nothing from the folder above it.
struct FileSecurity {
  std::string owner;
  bool is_protected = false;
  std::vector<AccessEntry> entries;
  // True when the list grants rights that `entries` cannot show: there is
  // no list at all (a NULL list grants everyone everything), or it holds
  // allow entries of a kind not read here (callback, object, conditional).
  // Such a list is never taken for a tight one.
  bool grants_unread = false;

  friend bool operator==(const FileSecurity& a, const FileSecurity& b) {
    return a.owner == b.owner && a.is_protected == b.is_protected && a.entries == b.entries &&
           a.grants_unread == b.grants_unread;
  }
  friend bool operator!=(const FileSecurity& a, const FileSecurity& b) { return !(a == b); }
};

// How setting the security of one file or folder went.
enum class SecurityResult {
  kDone,        // the owner and the list are the ones asked for
  kLink,        // the name is a reparse point (junction, symbolic link): left as it was
  kNotApplied,  // the volume keeps no permissions, refused the change, or the name is gone
};

// The list that a child of a folder with `parent`'s list inherits, Windows'
// way: a folder takes the entries that inherit to folders (and carries
// their inheritance on), a file those that inherit to files; every one is
// marked inherited. Returns it with `owner` as the owner.
FileSecurity InheritedSecurity(const FileSecurity& parent, bool folder, const std::string& owner);

// The list of a folder under Program Files: owned by Administrators,
// protected, Administrators and SYSTEM full control, Users read and execute,
// each inherited by every file and folder below.
FileSecurity ProgramFilesSecurity();

// A short text of `security` for test messages: "O:owner P entries...".
std::string Describe(const FileSecurity& security);

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_FILE_SECURITY_H_
