#include "text/path.h"

namespace quorin {
namespace {

bool IsEdgeByte(char c) { return c == '\t' || c == ' ' || c == '.'; }

// The characters Windows forbids in a name; ';', which would split the
// folder into two entries of AutoCAD's trusted paths; '%', which a list of
// trusted paths of the expanding kind would take for a variable.
bool IsForbidden(char c) {
  switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
    case ';':
    case '%':
      return true;
    default:
      return false;
  }
}

// The next backslash (or '/', when `slashes_too`) at or after `from` that
// is a character of its own (the trail byte 0x5C of 乗 is none: the walk
// steps over whole characters), or the text's end.
size_t NextBackslash(const Text& text, size_t from, bool slashes_too = false) {
  for (size_t i = from; i < text.size(); i += text.CharSizeAt(i)) {
    const char c = text.bytes()[i];
    if (c == '\\' || (slashes_too && c == '/')) return i;
  }
  return text.size();
}

// True for a level that names itself as Win32 reads it: no control
// character, none of the characters Windows forbids, no ';' or '%', and
// no dot or blank at its end.
bool IsPlainLevel(const Text& level) {
  if (level.empty()) return false;
  const std::string& bytes = level.bytes();
  if (bytes.back() == '.' || bytes.back() == ' ') return false;
  for (size_t i = 0; i < bytes.size(); i += level.CharSizeAt(i)) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (level.CharSizeAt(i) == 1 && (c < 0x20 || IsForbidden(bytes[i]))) return false;
  }
  return true;
}

}  // namespace

Text FolderPath::ToText() const {
  Text text = root;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (i > 0) text += '\\';
    text += levels[i];
  }
  return text;
}

bool ReadFolderText(const Text& text, FolderPath* folder) {
  std::vector<Text> parts = SplitAtBackslashes(text, /*slashes_too=*/true);
  // One trailing backslash goes; what doubled backslashes leave goes below.
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  size_t next;  // the first part below the root
  const std::string& first = parts[0].bytes();
  if (first.size() == 2 && first[1] == ':' &&
      ((first[0] >= 'A' && first[0] <= 'Z') || (first[0] >= 'a' && first[0] <= 'z'))) {
    folder->root = parts[0] + "\\";
    next = 1;
  } else if (first.empty() && parts.size() >= 4 && parts[1].empty()) {
    // "\\server\share": two names, neither empty, each a plain name.
    if (!IsPlainLevel(parts[2]) || !IsPlainLevel(parts[3])) return false;
    folder->root = "\\\\" + parts[2] + "\\" + parts[3] + "\\";
    next = 4;
  } else {
    return false;  // relative: to a current folder, or to a drive's current folder
  }
  folder->levels.clear();
  for (size_t i = next; i < parts.size(); ++i) {
    const Text& level = parts[i];
    if (level.empty() || level == ".") continue;
    if (level == ".." || !IsPlainLevel(level)) return false;
    folder->levels.push_back(level);
  }
  return true;
}

Text ParentOf(const Text& path) {
  const size_t last = path.ReverseFindChar('\\');
  return last == Text::npos ? Text() : path.Left(last);
}

Text LastLevelOf(const Text& path) {
  const size_t last = path.ReverseFindChar('\\');
  return last == Text::npos ? path : path.Mid(last + 1);
}

bool IsValidFolderName(const Text& component) {
  if (component.empty()) return false;
  const std::string& bytes = component.bytes();
  if (IsEdgeByte(bytes.front()) || IsEdgeByte(bytes.back())) return false;
  // Whole characters only: a double-byte character whose trail byte is
  // 0x5C or 0x7C is a letter of the name, not \ or |.
  for (size_t i = 0; i < bytes.size(); i += component.CharSizeAt(i)) {
    if (component.CharSizeAt(i) == 1 && IsForbidden(bytes[i])) return false;
  }
  return true;
}

std::vector<Text> SplitAtBackslashes(const Text& text, bool slashes_too) {
  std::vector<Text> parts;
  for (size_t start = 0;;) {
    const size_t end = NextBackslash(text, start, slashes_too);
    parts.push_back(Text(text.bytes().substr(start, end - start)));
    if (end == text.size()) return parts;
    start = end + 1;
  }
}

bool SplitAbsoluteFolder(const Text& folder, Text* root, std::vector<Text>* levels) {
  const std::string& b = folder.bytes();
  size_t rest;  // where the first level starts
  if (b.size() >= 2 && b[1] == ':' && ((b[0] >= 'A' && b[0] <= 'Z') || (b[0] >= 'a' && b[0] <= 'z'))) {
    if (b.size() > 2 && b[2] != '\\') return false;  // "C:name" is relative to C:'s current folder
    *root = folder.Left(2) + "\\";
    rest = 3;
  } else if (b.size() > 2 && b[0] == '\\' && b[1] == '\\') {
    // The server and the share: two names, neither empty.
    const size_t server_end = NextBackslash(folder, 2);
    if (server_end == 2 || server_end == b.size()) return false;
    const size_t share_end = NextBackslash(folder, server_end + 1);
    if (share_end == server_end + 1) return false;
    *root = folder.Left(share_end) + "\\";
    rest = share_end + 1;
  } else {
    return false;
  }
  levels->clear();
  if (rest >= b.size()) return true;  // the root alone
  // A trailing backslash leaves an empty last level.
  *levels = SplitAtBackslashes(Text(b.substr(rest)));
  for (const Text& level : *levels) {
    if (level.empty() || level == "." || level == "..") return false;
  }
  return true;
}

}  // namespace quorin
