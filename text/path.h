// Windows paths as texts: joining a folder and a name, and dropping a
// trailing backslash. Both work on whole characters, so the trail byte 0x5C
// of a double-byte character (乗 is 81 5C) is never taken for a backslash.
#ifndef QUORIN_TEXT_PATH_H_
#define QUORIN_TEXT_PATH_H_

#include "text/text.h"

namespace quorin {

// "folder\name": the two texts joined by one backslash, whatever their length.
inline Text JoinPath(const Text& folder, const Text& name) {
  Text path = folder;
  path += '\\';
  path += name;
  return path;
}

// `path` without one trailing backslash, if it ends in one.
inline Text WithoutTrailingBackslash(Text path) {
  if (path.EndsWithChar('\\')) path = path.Left(path.size() - 1);
  return path;
}

}  // namespace quorin

#endif  // QUORIN_TEXT_PATH_H_
