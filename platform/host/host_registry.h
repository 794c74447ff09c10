// The registry of the host backend: an in-memory machine with the two roots
// the installer uses, answering every call the way the Win32 backend does
// under Wine.
//
// What it follows:
// - Key and value names compare case-insensitively (their upper-case forms);
//   a key and a value keep the case they were first created with.
// - Subkeys enumerate sorted by their names in UTF-16, compared code unit by
//   code unit after case folding: Wine folds to lower case (so "_a" comes
//   before "a1"), Windows to upper case ("a1" before "_a"). Wine's order is
//   the default; SetSubkeyOrder() switches.
// - Paths are split at backslashes between characters (the trail byte 5C of
//   a double-byte character is no separator). Empty parts in the middle or
//   at the end are skipped; a path that starts with a backslash is
//   kBadPathname. A path may be of any length, as for the wide calls; a
//   part longer than 256 characters is kInvalidParameter (Windows refuses
//   256 already, Wine's wide calls take it).
// - A handle opened with Access::kRead refuses SetValue/DeleteValue with
//   kAccessDenied. Like Wine, CreateKey and DeleteKey do not look at the
//   access of the handle they are given, and CreateKey always gives a handle
//   that reads and writes.
// - DeleteKey takes a path, refuses a key with subkeys (kAccessDenied) and a
//   root; every open handle to a deleted key answers kKeyDeleted to all but
//   CloseKey.
// - SetValue of a string type (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) whose
//   data does not end in NUL but is followed by one stores that NUL too;
//   like RegSetValueExA it reads the byte after the data to find out.
//   Otherwise the data is stored as given.
// - QueryValue of a string type whose data does not end in NUL writes a NUL
//   after the data when the buffer has room; the size answered is still that
//   of the data.
// - String data is kept in UTF-16, as Windows keeps it: SetValue converts a
//   string from code page 936 and QueryValue back, and a string with a
//   character that the code page lacks (stored by SetValueWide, as
//   RegSetValueExW stores one) answers kNoUnicodeTranslation. So does any
//   name, path or string given in bytes that are no code page 936 text.
//
// Where it differs from Windows and Wine: the conversion uses glibc's table
// of code page 936 (see host_cp936.h), which lacks the user-defined areas
// that Windows maps to private-use characters. Names are kept as code page
// 936 bytes, so no key can have a name that the code page lacks; under
// Windows EnumSubkey answers kNoUnicodeTranslation for one. OpenKey with an
// empty path always gives a new handle, while Wine's RegOpenKey
// (Access::kDefault) answers the parent handle itself.
#ifndef QUORIN_PLATFORM_HOST_HOST_REGISTRY_H_
#define QUORIN_PLATFORM_HOST_HOST_REGISTRY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/text.h"
#include "platform/registry.h"

namespace quorin::platform {

enum class SubkeyOrder {
  kWine,     // names folded to lower case
  kWindows,  // names folded to upper case
};

class HostRegistry : public Registry {
 public:
  // Error codes that only the host registry answers with.
  static constexpr long kBadPathname = 161;  // a path that starts with '\'
  static constexpr long kNoAccess = 998;     // SetValue of a size without data

  HostRegistry();
  ~HostRegistry() override;
  HostRegistry(const HostRegistry&) = delete;
  HostRegistry& operator=(const HostRegistry&) = delete;

  long OpenKey(KeyHandle parent, const char* path, Access access, KeyHandle* out) override;
  long CreateKey(KeyHandle parent, const char* path, KeyHandle* out) override;
  long QuerySubkeyCount(KeyHandle key, std::uint32_t* count) override;
  long EnumSubkey(KeyHandle key, std::uint32_t index, char* name, std::uint32_t* size) override;
  long QueryValue(KeyHandle key, const char* name, std::uint32_t* type, unsigned char* data,
                  std::uint32_t* size) override;
  long SetValue(KeyHandle key, const char* name, std::uint32_t type, const unsigned char* data,
                std::uint32_t size) override;
  long DeleteKey(KeyHandle parent, const char* subkey) override;
  long CloseKey(KeyHandle key) override;

  // RegDeleteValue; null or empty `name` is the default value.
  long DeleteValue(KeyHandle key, const char* name) override;
  // RegSetValueExW for a string given in UTF-16, whatever its characters:
  // how a test stores what code page 936 cannot hold.
  long SetValueWide(KeyHandle key, const char* name, std::uint32_t type, const std::u16string& text);
  // The type and the bytes a value is stored with (UTF-16 for a string),
  // as RegQueryValueExW reads them; kFileNotFound when there is none.
  long StoredValue(KeyHandle key, const char* name, std::uint32_t* type,
                   std::vector<unsigned char>* data) const;

  // The root of the open key `key` and its path below it: the upper-case
  // names of the keys on the way, backslashes between them ("" for the
  // root itself). kKeyDeleted for a key that is gone.
  long KeyPath(KeyHandle key, KeyHandle* root, std::string* path) const;

  // The names of every value of `key`, as first spelled, ordered by their
  // upper-case forms (RegEnumValue, for tests that compare whole machines).
  long ValueNames(KeyHandle key, std::vector<Text>* names) const;
  // Back to the state of a new registry: no keys below the roots, no open
  // handles (the ones issued before answer kInvalidHandle), Wine's subkey
  // order.
  void Clear();
  // Handles issued and not yet closed; the roots are not counted.
  std::size_t OpenHandleCount() const;
  // Loads a REGEDIT4 file of the host file system (see reg_file.h).
  bool ImportRegFile(const std::string& host_path, std::string* error);

  void SetSubkeyOrder(SubkeyOrder order);

 private:
  struct Node;
  struct OpenKeyEntry {
    std::shared_ptr<Node> node;
    bool writable = true;
  };

  // Null when `key` is no root and no handle that is issued and open.
  const OpenKeyEntry* Find(KeyHandle key) const;
  KeyHandle Issue(const std::shared_ptr<Node>& node, bool writable);
  // Closes every handle; their numbers are never issued again.
  void ForgetHandles();
  // The key `path` below `parent`, made with every missing key above it when
  // `create` is set; a Windows error code when it cannot be reached.
  long Walk(KeyHandle parent, const char* path, bool create, std::shared_ptr<Node>* found);
  // The subkey of `parent` whose upper-case name is `upper`; null when none.
  static std::shared_ptr<Node>* ChildNamed(Node* parent, const Text& upper);
  // Makes the subkey `name` of `parent`, in its place in the order.
  std::shared_ptr<Node>* NewChild(Node* parent, const Text& name);
  // The checks RegSetValueEx makes of the handle and the value's name:
  // kOk with `*node` the key to write to, or the error.
  long CheckValueWrite(KeyHandle key, const Text& name, Node** node) const;
  // Stores `stored` (UTF-16 for a string) as the value `name` of `node`,
  // keeping the spelling of a name already there.
  void StoreValue(Node* node, const Text& name, std::uint32_t type, std::vector<unsigned char> stored);
  bool Less(const Node& a, const Node& b) const;
  void SortChildren(Node* node);
  void DropTree();
  void Reset();

  OpenKeyEntry local_machine_;
  OpenKeyEntry current_user_;
  // The handles issued since none was last open, in the order issued:
  // the one at index i is first_handle_ + 4 * i, and holds no node once
  // closed. Programs close what they open, so the list empties often and
  // keeps its room: opening a key allocates nothing.
  std::vector<OpenKeyEntry> handles_;
  KeyHandle first_handle_ = 0x100;
  std::size_t open_handles_ = 0;
  // The keys that paths led to, by the key they start from (its address)
  // and the path as given: the same path is opened again and again, and a
  // walk splits and upper-cases every level. One slot for each hash of the
  // two, taken over by the next walk with that hash; the slots and their
  // room for a path are made once. Forgotten when a key goes or the tree is
  // made anew; a key made changes no path that led somewhere.
  struct Walked {
    const Node* from = nullptr;
    std::string path;
    std::shared_ptr<Node> node;
  };
  void ForgetWalks();
  std::vector<Walked> walked_ = std::vector<Walked>(128);
  std::vector<std::size_t> walked_slots_used_;  // since they were last forgotten
  std::string walk_text_;                       // room for the path a walk splits, reused
  SubkeyOrder order_ = SubkeyOrder::kWine;
};

// The registry that SystemRegistry() answers in the host backend.
HostRegistry& HostSystemRegistry();

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_HOST_HOST_REGISTRY_H_
