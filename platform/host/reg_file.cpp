/*
 * Turns REGEDIT4 text into registry changes in two stages: a parser reads lines into operations,
 * and a writer carries them out on a Registry. Strict loading parses the whole text before the
 * first write, so a line that cannot be read leaves the registry as it was, while a write that
 * fails leaves the earlier ones in place. Lenient loading writes each operation as soon as it is
 * read and passes over what fails. Order matters in both: a value line names no key, so it belongs
 * to the key line above it, which the parser remembers as a section and the writer as an open key.
 */
#include "platform/host/reg_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text.h"

namespace quorin::platform {

namespace {

enum class Step { kOpenKey, kDeleteKey, kSetValue, kDeleteValue };

// One line's worth of work. `line` counts from 1 and is kept for error messages. `root` and `path`
// count for the two key steps only; a value step goes to whatever key the writer holds open.
struct Operation {
  std::size_t line = 0;
  Step step = Step::kOpenKey;
  KeyHandle root = kNoKey;
  Text path;
  Text name;
  std::uint32_t type = kRegNone;
  // The value's bytes, then one byte 0xFF that is not part of them: SetValue
  // looks past the data of a string for a NUL, and the file's bytes are to
  // be kept as written.
  std::vector<unsigned char> data;

  // Needs the closing 0xFF in place: with empty `data` the subtraction would wrap round to
  // 4294967295. A dword holds 5 bytes here and answers 4. Deletions leave `data` empty and must
  // not ask.
  std::uint32_t size() const { return static_cast<std::uint32_t>(data.size() - 1); }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// Changes a to z only, whatever the locale, so bytes from 0x80 up compare as they are.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithIgnoringCase(std::string_view s, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= s.size() || AsciiUpper(s[i]) != AsciiUpper(prefix[i])) return false;
  }
  return true;
}

bool EqualsIgnoringCase(std::string_view s, const char* other) {
  return StartsWithIgnoringCase(s, other) && s.size() == std::char_traits<char>::length(other);
}

// The letter case must match, and the caller trims first. Either header leads to the same reading
// of the lines as bytes; nothing is converted for the second one.
bool IsHeader(std::string_view line) {
  return line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to `max_digits` hex digits and nothing else.
bool ParseHex(std::string_view s, std::size_t max_digits, std::uint32_t* value) {
  // The digit limit also keeps the shift below from losing bits: callers pass at most 8, which
  // fill 32 bits exactly. On failure `*value` stays as it was, so a caller's default survives.
  if (s.empty() || s.size() > max_digits) return false;
  std::uint32_t result = 0;
  for (char c : s) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    // Each digit moves the earlier ones up by four bits: "1f" gives 1, then 1 * 16 + 15 = 31.
    result = result << 4 | static_cast<std::uint32_t>(digit);
  }
  *value = result;
  return true;
}

// The lines of `text`, without their CR; they point into `text`.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t start = 0;
  // With `<=`, the piece after the last newline counts as a line even when empty: "a\n" gives "a"
  // and "", and an empty text gives one empty line. The parser relies on there being a first line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Reads the text once from top to bottom. The lines are views, so the text given to the
// constructor must outlive the parser. `index_` and `section_` carry the state from one line to
// the next.
class Parser {
 public:
  // `explain`: whether a line that cannot be read is told in error().
  Parser(std::string_view text, bool explain) : lines_(SplitLines(text)), explain_(explain) {}

  // The operations of the whole text; false with error() set at the first
  // line that cannot be read.
  bool Parse(std::vector<Operation>* operations) {
    // The header must be the very first line here; even a blank line before it is refused.
    if (!IsHeader(Trim(lines_[0]))) return Fail(1, "not a REGEDIT4 file");
    operations->reserve(lines_.size() - 1);
    Operation operation;
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      switch (ReadLine(&operation)) {
        case Read::kNothing:
          break;
        case Read::kBroken:
          return false;
        case Read::kOperation:
          operations->push_back(std::move(operation));
          // ReadLine clears only the name and the data, so a new Operation is needed to bring
          // root, path and type back to their defaults after the move.
          operation = Operation();
          break;
      }
    }
    return true;
  }

  // Hands each operation that can be read to `each`, in order, whatever
  // the lines around it; a header line may be anywhere. A value that
  // follows a key line that cannot be read is not read either.
  template <typename Each>
  void ParseLeniently(Each each) {
    // A single Operation serves all lines, so what `each` receives is good only until it returns;
    // the next line overwrites it.
    Operation operation;
    for (index_ = 0; index_ < lines_.size(); ++index_) {
      if (IsHeader(Trim(lines_[index_]))) continue;
      if (ReadLine(&operation) == Read::kOperation) each(operation);
    }
  }

  const std::string& error() const { return error_; }

 private:
  enum class Read { kNothing, kOperation, kBroken };

  // Reads the line at index_ (and the lines a hex list goes on over, which
  // index_ passes) into `*operation`, which it overwrites.
  Read ReadLine(Operation* operation) {
    const std::string_view line = Trim(lines_[index_]);
    if (line.empty() || line[0] == ';') return Read::kNothing;
    // Taken before parsing, because a continued hex list moves `index_` on; errors then name the
    // line the value starts on.
    operation->line = index_ + 1;
    // An "@" line sets no name, and the empty name stands for the default value. The parsers
    // append to `data`, so bytes left by a line that broke halfway would otherwise end up in front
    // of the next value.
    operation->name = Text();
    operation->data.clear();
    bool ok = false;
    if (line[0] == '[') {
      ok = ParseKey(line, operation);
    } else if (line[0] == '"' || line[0] == '@') {
      ok = ParseValue(line, operation);
    } else {
      ok = Fail(operation->line, "neither a key nor a value");
    }
    return ok ? Read::kOperation : Read::kBroken;
  }

  bool Fail(std::size_t line, const char* what, std::string_view detail = {}) {
    if (explain_) {
      error_ = "line " + std::to_string(line) + ": " + what;
      if (!detail.empty()) error_.append(" '").append(detail).append("'");
    }
    return false;
  }

  bool ParseKey(std::string_view line, Operation* operation) {
    // Values after a key line that cannot be read belong to no key.
    section_ = Section::kNone;
    if (line.size() < 2 || line.back() != ']') return Fail(operation->line, "key without ']'");
    std::string_view inner = line.substr(1, line.size() - 2);
    // A minus after the bracket asks for deletion: "[-HKCU\Software\A]" gives the current user
    // root, the path "Software\A" and kDeleteKey. The path is taken as written, since backslashes
    // are not doubled in key lines.
    const bool remove = !inner.empty() && inner[0] == '-';
    if (remove) inner.remove_prefix(1);
    const std::size_t slash = inner.find('\\');
    const std::string_view root = inner.substr(0, slash);
    if (EqualsIgnoringCase(root, "HKEY_LOCAL_MACHINE") || EqualsIgnoringCase(root, "HKLM")) {
      operation->root = kLocalMachine;
    } else if (EqualsIgnoringCase(root, "HKEY_CURRENT_USER") || EqualsIgnoringCase(root, "HKCU")) {
      operation->root = kCurrentUser;
    } else {
      return Fail(operation->line, "unknown root key", root);
    }
    const std::string_view path =
        slash == std::string_view::npos ? std::string_view() : inner.substr(slash + 1);
    operation->path = Text(path.data(), path.size());
    operation->step = remove ? Step::kDeleteKey : Step::kOpenKey;
    if (remove && operation->path.empty()) return Fail(operation->line, "a root cannot be deleted");
    section_ = remove ? Section::kDeleted : Section::kKey;
    return true;
  }

  // A quoted text that starts at s[*pos], its bytes pushed onto `*out`;
  // `*pos` ends after its closing quote.
  template <typename Out>
  bool ParseQuoted(std::string_view s, std::size_t* pos, Out* out, std::size_t line) {
    // Starts past the opening quote. On failure `*pos` is unchanged, but `*out` may already hold
    // part of the text.
    std::size_t i = *pos + 1;
    while (i < s.size()) {
      const char c = s[i];
      // Both bytes of a double-byte character are copied together, because the second may be 5C
      // and would otherwise be taken for a backslash that starts an escape.
      if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < s.size()) {
        out->push_back(c);
        out->push_back(s[i + 1]);
        i += 2;
      } else if (c == '"') {
        *pos = i + 1;
        return true;
      } else if (c == '\\') {
        if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
          return Fail(line, "unknown escape in quotes");
        }
        out->push_back(s[i + 1]);
        i += 2;
      } else {
        out->push_back(c);
        i += 1;
      }
    }
    return Fail(line, "missing closing quote");
  }

  bool ParseValue(std::string_view line, Operation* operation) {
    const std::size_t number = operation->line;
    if (section_ == Section::kNone) return Fail(number, "value outside of a key");
    if (section_ == Section::kDeleted) return Fail(number, "value below a deleted key");
    // Right for "@", which is one character long; for a quoted name ParseQuoted moves `pos` past
    // the closing quote.
    std::size_t pos = 1;
    if (line[0] == '"') {
      pos = 0;
      std::string name;
      if (!ParseQuoted(line, &pos, &name, number)) return false;
      operation->name = Text(std::move(name));
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') return Fail(number, "'=' expected after the name");
    const std::string_view data = Trim(line.substr(pos + 1));

    if (!data.empty() && data[0] == '"') {
      std::size_t end = 0;
      if (!ParseQuoted(data, &end, &operation->data, number)) return false;
      if (end != data.size()) return Fail(number, "text after the closing quote");
      operation->step = Step::kSetValue;
      operation->type = kRegSz;
      // The NUL belongs to the value and the 0xFF does not: "ab" becomes 61 62 00 FF, with a size
      // of 3.
      operation->data.push_back(0);
      operation->data.push_back(0xFF);
      return true;
    }
    if (data == "-") {
      operation->step = Step::kDeleteValue;
      return true;
    }
    if (StartsWithIgnoringCase(data, "dword:")) {
      std::uint32_t value = 0;
      if (!ParseHex(data.substr(6), 8, &value)) return Fail(number, "bad dword");
      operation->step = Step::kSetValue;
      operation->type = kRegDword;
      // Lowest byte first, as a REG_DWORD is stored: dword:00000102 becomes 02 01 00 00.
      for (int i = 0; i < 4; ++i) operation->data.push_back(static_cast<unsigned char>(value >> (8 * i)));
      operation->data.push_back(0xFF);
      return true;
    }
    if (StartsWithIgnoringCase(data, "hex")) return ParseHexValue(data, operation);
    return Fail(number, "unknown kind of value");
  }

  // hex:.. or hex(N):.., with the lines it goes on over.
  bool ParseHexValue(std::string_view data, Operation* operation) {
    const std::size_t number = operation->line;
    std::size_t colon = data.find(':');
    if (colon == std::string_view::npos) return Fail(number, "':' expected after hex");
    // The part between "hex" and the colon: "(7)" in "hex(7):" gives type 7, and nothing at all
    // leaves kRegBinary. Anything without brackets around hex digits is refused, so "hexa:" does
    // not pass as binary.
    const std::string_view kind = data.substr(3, colon - 3);
    std::uint32_t type = kRegBinary;
    if (!kind.empty()) {
      if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')' ||
          !ParseHex(kind.substr(1, kind.size() - 2), 8, &type)) {
        return Fail(number, "bad type in hex(...)");
      }
    }
    operation->step = Step::kSetValue;
    operation->type = type;
    const std::string_view list = data.substr(colon + 1);
    if (list.empty() || list.back() != '\\') return ParseHexBytes(list, operation);
    std::string joined(list);
    // Each backslash at the end is replaced by the next line, trimmed: "01,02,\" and "  03" give
    // "01,02,03". Moving `index_` on keeps ReadLine from meeting those lines again. Blank and
    // comment lines are not skipped inside a list.
    while (!joined.empty() && joined.back() == '\\') {
      joined.pop_back();
      if (index_ + 1 >= lines_.size()) return Fail(number, "hex list goes on past the end");
      joined += Trim(lines_[++index_]);
    }
    return ParseHexBytes(joined, operation);
  }

  // The bytes of a hex list: 1 or 2 hex digits each, commas between them.
  bool ParseHexBytes(std::string_view list, Operation* operation) {
    // An empty list is a value of size 0, not an error. Once there is an item, every comma must be
    // followed by another, so "01,,02" and "01," both fail on an empty item.
    if (!Trim(list).empty()) {
      for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        const std::string_view item = Trim(
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        std::uint32_t byte = 0;
        if (!ParseHex(item, 2, &byte)) return Fail(operation->line, "bad byte in hex list", item);
        operation->data.push_back(static_cast<unsigned char>(byte));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    }
    operation->data.push_back(0xFF);
    return true;
  }

  // What the last key line allows below it: values are read only in kKey. It is kNone before the
  // first key line as well.
  enum class Section { kNone, kKey, kDeleted };

  std::vector<std::string_view> lines_;
  bool explain_;
  std::size_t index_ = 0;
  Section section_ = Section::kNone;
  std::string error_;
};

// Name of the first subkey of `key`, in a buffer as large as it takes.
long FirstSubkey(Registry& registry, KeyHandle key, Text* name) {
  std::vector<char> buffer(kKeyNameBufferSize);
  for (;;) {
    // Set again on each round, since the call uses it both for the room given and for the length
    // answered. The buffer doubles until it holds at least 65536 bytes; after that kMoreData goes
    // to the caller.
    auto size = static_cast<std::uint32_t>(buffer.size());
    const long result = registry.EnumSubkey(key, 0, buffer.data(), &size);
    if (result == kMoreData && buffer.size() < (1u << 16)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (result == kOk) *name = Text(buffer.data(), size);
    return result;
  }
}

// Deletes the key `path` below `root` with all its subkeys, deepest first,
// keeping the keys on the way down open in a list rather than on the stack.
long DeleteTree(Registry& registry, KeyHandle root, const Text& path) {
  KeyHandle handle = kNoKey;
  long result = registry.OpenKey(root, path.c_str(), Access::kDefault, &handle);
  if (result != kOk) return result;
  std::vector<RegKey> chain;
  chain.emplace_back(registry, handle);
  std::vector<Text> names;  // names[i] is the name of chain[i + 1]
  // Goes down into the first subkey until a key has none, then deletes that key through its parent
  // and looks at the parent again. For A\B\C the order is C, B, A. Asking for index 0 each time
  // works because the subkey found before is gone by then. An error on the way ends the work with
  // the keys deleted so far gone.
  while (!chain.empty()) {
    Text child;
    result = FirstSubkey(registry, chain.back().get(), &child);
    if (result == kOk) {
      result = registry.OpenKey(chain.back().get(), child.c_str(), Access::kDefault, &handle);
      if (result != kOk) return result;
      chain.emplace_back(registry, handle);
      names.push_back(std::move(child));
      continue;
    }
    if (result != kNoMoreItems) return result;
    // Leaves `chain` and `names` equally long, so the last name is that of the key just taken off.
    // The topmost key has no entry in `names` and is deleted by its path from the root.
    chain.pop_back();
    if (chain.empty()) return registry.DeleteKey(root, path.c_str());
    result = registry.DeleteKey(chain.back().get(), names.back().c_str());
    names.pop_back();
    if (result != kOk) return result;
  }
  return kOk;
}

// Applies operations in order, each value to the key last opened.
class Writer {
 public:
  explicit Writer(Registry& registry, std::string* error) : registry_(registry), error_(error) {}

  bool Apply(const Operation& operation) {
    switch (operation.step) {
      case Step::kOpenKey: {
        // The previous key is let go before the new one is made. If CreateKey fails, values that
        // follow in a lenient load find no key instead of landing in the wrong one.
        key_ = RegKey();
        KeyHandle handle = kNoKey;
        const long result = registry_.CreateKey(operation.root, operation.path.c_str(), &handle);
        if (result != kOk) return Fail(operation, "cannot create the key", result);
        key_ = RegKey(registry_, handle);
        return true;
      }
      case Step::kDeleteKey: {
        key_ = RegKey();
        const long result = DeleteTree(registry_, operation.root, operation.path);
        // A key that is not there counts as deleted, so the same text can be applied twice.
        return result == kOk || result == kFileNotFound || Fail(operation, "cannot delete the key", result);
      }
      case Step::kSetValue: {
        if (!key_) return Fail(operation, "no key to set the value in", kInvalidHandle);
        // The size leaves out the 0xFF, yet the pointer reaches it: a SetValue that looks one byte
        // past a string without a NUL finds 0xFF and adds nothing.
        const long result = registry_.SetValue(key_.get(), operation.name.c_str(), operation.type,
                                               operation.data.data(), operation.size());
        return result == kOk || Fail(operation, "cannot set the value", result);
      }
      case Step::kDeleteValue: {
        if (!key_) return Fail(operation, "no key to delete the value from", kInvalidHandle);
        const long result = registry_.DeleteValue(key_.get(), operation.name.c_str());
        return result == kOk || result == kFileNotFound || Fail(operation, "cannot delete the value", result);
      }
    }
    return false;
  }

 private:
  bool Fail(const Operation& operation, const char* what, long code) {
    if (error_ != nullptr) {
      *error_ =
          "line " + std::to_string(operation.line) + ": " + what + " (error " + std::to_string(code) + ")";
    }
    return false;
  }

  Registry& registry_;
  std::string* error_;
  RegKey key_;
};

}  // namespace

// `error` may be null; the parser then builds no messages. Writing stops at the first operation
// that fails, and nothing is rolled back.
bool LoadRegText(Registry& registry, const std::string& text, std::string* error) {
  Parser parser(text, error != nullptr);
  std::vector<Operation> operations;
  if (!parser.Parse(&operations)) {
    if (error != nullptr) *error = parser.error();
    return false;
  }
  Writer writer(registry, error);
  for (const Operation& operation : operations) {
    if (!writer.Apply(operation)) return false;
  }
  return true;
}

// Answers how many operations succeeded: key lines count as well as values, and so do deletions of
// what was not there.
int LoadRegTextLeniently(Registry& registry, std::string_view text) {
  Parser parser(text, false);
  Writer writer(registry, nullptr);
  int applied = 0;
  parser.ParseLeniently([&](const Operation& operation) {
    if (writer.Apply(operation)) ++applied;
  });
  return applied;
}

bool LoadRegFile(Registry& registry, const std::string& host_path, std::string* error) {
  // Binary mode hands the bytes over unchanged; SplitLines takes care of the CRs.
  std::ifstream in(host_path, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in || in.bad()) {
    if (error != nullptr) *error = "cannot read " + host_path;
    return false;
  }
  return LoadRegText(registry, text, error);
}

}  // namespace quorin::platform
