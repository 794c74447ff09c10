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

}  // namespace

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

bool SplitAbsoluteFolder(const Text& folder, Text* root, std::vector<Text>* names) {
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

}  // namespace quorin
