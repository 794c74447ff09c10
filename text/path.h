// Windows paths as texts: joining a folder and a name, and dropping a
// trailing backslash. Both work on whole characters, so the trail byte 0x5C
// of a double-byte character (乗 is 81 5C) is never taken for a backslash.
#ifndef QUORIN_TEXT_PATH_H_
#define QUORIN_TEXT_PATH_H_

#include <vector>

#include "text/text.h"

namespace quorin {

// True for a name that a folder level may have wherever this program makes
// or takes one: not empty; not starting or ending with a tab, a blank or a
// dot (Windows drops a trailing dot or blank, so the name checked would not
// be the name used); none of the characters Windows forbids in names
// (" * / : < > ? \ |), no ';' (it would split AutoCAD's trusted paths) and
// no '%' (a list of trusted paths may expand it). Whole characters: a trail
// byte 0x5C or 0x7C is part of its character.
bool IsValidFolderName(const Text& component);

// `text` cut at every backslash that is a character of its own (the trail
// byte 0x5C of 乗 is none), and at every '/' too when `slashes_too` (as
// Win32 paths are read): n such separators give n + 1 parts, empty ones
// included. Every splitting of paths and key paths in the program is this.
std::vector<Text> SplitAtBackslashes(const Text& text, bool slashes_too = false);

// Splits an absolute folder without a trailing backslash into its root
// ("C:\", "\\server\share\") and the levels below it, by whole
// characters. False for any other form ("C:name", "\name", a relative
// path), and for an empty, "." or ".." level.
bool SplitAbsoluteFolder(const Text& folder, Text* root, std::vector<Text>* levels);

// An absolute folder: its root ("C:\", "\\server\share\") and the names of
// the levels below it, none empty.
struct FolderPath {
  Text root;
  std::vector<Text> levels;

  // "C:\a\b"; the root alone with its backslash ("C:\").
  Text ToText() const;
};

// Reads a folder text as Win32 reads the path, into `*folder`: '/' is '\';
// one trailing backslash goes, and then the empty levels that doubled
// backslashes leave; "." levels go; a bare drive ("C:") is its root. A
// level may start with a dot or a blank, which Windows keeps. False for
// what cannot be read as one plain folder, or could change what it names:
// a relative text ("Tools", "\Tools", "C:Tools"), a ".." level, a level
// ending in a dot or a blank (Windows drops them, so the name checked would
// not be the name used), a character Windows forbids in names (control
// characters too), and ';' or '%' anywhere (a ';' splits AutoCAD's trusted
// paths, and a list of the expanding kind takes %...% for a variable).
bool ReadFolderText(const Text& text, FolderPath* folder);

// The folder part of a path, by whole characters: "C:\a" for "C:\a\b";
// empty when the path holds no backslash.
Text ParentOf(const Text& path);

// The last level of a path, by whole characters: "b" for "C:\a\b", empty
// for a path that ends in a backslash, the whole text when it holds none.
Text LastLevelOf(const Text& path);

// "folder\name": the two texts joined by one backslash, whatever their length.
inline Text JoinPath(const Text& folder, const Text& name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path += folder.bytes();
  path += '\\';
  path += name.bytes();
  return Text(std::move(path));
}

// `path` without one trailing backslash, if it ends in one.
inline Text WithoutTrailingBackslash(Text path) {
  if (path.EndsWithChar('\\')) path = path.Left(path.size() - 1);
  return path;
}

}  // namespace quorin

#endif  // QUORIN_TEXT_PATH_H_
