// Adds the add-in's install folder to the trusted paths of every AutoCAD
// profile of the current user, so that AutoCAD loads the add-in's modules
// without asking, and takes it out again.
#ifndef QUORIN_CORE_TRUSTED_PATHS_H_
#define QUORIN_CORE_TRUSTED_PATHS_H_

#include "core/release_table.h"
#include "text/text.h"
#include "platform/registry.h"

namespace quorin {

// Below HKEY_CURRENT_USER: one key per release, whatever its name.
inline const char kUserAcadRoot[] = "SOFTWARE\\Autodesk\\AutoCAD";
// The profile variable that lists the trusted folders, separated by ";".
inline const char kTrustedPathsValue[] = "TRUSTEDPATHS";

// Appends to `names`, in enumeration order, the name of every subkey of `key`
// that opens for reading. A subkey whose name cannot be read (the registry
// changed since it was counted) is left out like one that does not open.
// Returns nothing.
void ListSubkeys(const platform::RegKey& key, TextList& names);

// The new "TRUSTEDPATHS" text for a profile whose list is `current`: the
// list upper-cased with the upper-cased `folder` appended after a ";"
// unless the list already holds it; `folder` itself, as it is, when the
// list has 2 bytes or fewer. Never shortened.
Text TrustedPathsWithFolder(const Text& current, const Text& folder);

// The "Variables" key of every profile of every installation of every
// release key below HKEY_CURRENT_USER, whether the profile has one yet or
// not, as paths below HKEY_CURRENT_USER, in the order of the registry.
TextList ProfileVariablesKeys(platform::Registry& registry);

// Reads "TRUSTEDPATHS" of the variables key at `path` whole, whatever its
// size. Returns true with `*current` and `*type` set (empty and REG_SZ when
// the key or the value is missing), false when the list could not be
// written back as it was, and so is left alone: the key or the value is
// there but could not be read whole; it is no string (REG_SZ or
// REG_EXPAND_SZ); it holds a character that code page 936 lacks; or it holds
// more after its first NUL, which reading it as a text would cut.
bool ReadTrustedPaths(platform::Registry& registry, const Text& path, Text* current, std::uint32_t* type);

// Writes the table's installFolder into "TRUSTEDPATHS" of every profile of
// every installation of every release key below HKEY_CURRENT_USER, creating
// a profile's "Variables" key where it is missing. Keys that cannot be read
// or written are skipped, and so is a list that could not be written back
// as it was (no string, more after its first NUL, too changeable to read
// whole); a REG_EXPAND_SZ list stays one. Returns nothing and reports
// nothing.
void AddTrustedPath(const AcadReleaseTable& table, platform::Registry& registry);

// The list `current` of "TRUSTEDPATHS" without its entries equal to
// `folder` (letter case ignored, with or without one trailing backslash);
// the other entries, empty ones too, byte for byte and in order. `*removed`
// says whether any went.
Text TrustedPathsWithoutFolder(const Text& current, const Text& folder, bool* removed);

// Takes each of `folders` out of "TRUSTEDPATHS" of every profile of the
// current user (TrustedPathsWithoutFolder), keeping the value's type; a
// value left empty is deleted. A list that the setup program leaves alone
// (ReadTrustedPaths: no string, more after its NUL, unreadable) is left
// alone here too; one without the folders is not written.
void RemoveTrustedPath(const TextList& folders, platform::Registry& registry);

}  // namespace quorin

#endif  // QUORIN_CORE_TRUSTED_PATHS_H_
