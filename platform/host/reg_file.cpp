#include "platform/host/reg_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "text/text.h"
#include "platform/host/host_registry.h"

namespace quorin::platform {

namespace {

enum class Step { kOpenKey, kDeleteKey, kSetValue, kDeleteValue };

struct Operation {
  std::size_t line = 0;
  Step step = Step::kOpenKey;
  KeyHandle root = kNoKey;
  Text path;
  Text name;
  std::uint32_t type = kRegNone;
  std::vector<unsigned char> data;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithIgnoringCase(const std::string& s, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= s.size() || AsciiUpper(s[i]) != AsciiUpper(prefix[i])) return false;
  }
  return true;
}

bool EqualsIgnoringCase(const std::string& s, const char* other) {
  return StartsWithIgnoringCase(s, other) && s.size() == std::char_traits<char>::length(other);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to `max_digits` hex digits and nothing else.
bool ParseHex(const std::string& s, std::size_t max_digits, std::uint32_t* value) {
  if (s.empty() || s.size() > max_digits) return false;
  std::uint32_t result = 0;
  for (char c : s) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    result = result << 4 | static_cast<std::uint32_t>(digit);
  }
  *value = result;
  return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

class Parser {
 public:
  explicit Parser(const std::string& text) : lines_(SplitLines(text)) {}

  // The operations of the whole text; false with `error_` set at the first
  // line that cannot be read.
  bool Parse(std::vector<Operation>* operations) {
    const std::string header = Trim(lines_[0]);
    if (header != "REGEDIT4" && header != "Windows Registry Editor Version 5.00") {
      return Fail(1, "not a REGEDIT4 file");
    }
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      const std::string line = Trim(lines_[index_]);
      if (line.empty() || line[0] == ';') continue;
      Operation operation;
      operation.line = index_ + 1;
      bool ok = false;
      if (line[0] == '[') {
        ok = ParseKey(line, &operation);
      } else if (line[0] == '"' || line[0] == '@') {
        ok = ParseValue(line, &operation);
      } else {
        ok = Fail(operation.line, "neither a key nor a value");
      }
      if (!ok) return false;
      operations->push_back(std::move(operation));
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool Fail(std::size_t line, const std::string& what) {
    error_ = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  bool ParseKey(const std::string& line, Operation* operation) {
    if (line.size() < 2 || line.back() != ']') return Fail(operation->line, "key without ']'");
    std::string inner = line.substr(1, line.size() - 2);
    const bool remove = !inner.empty() && inner[0] == '-';
    if (remove) inner.erase(0, 1);
    const std::size_t slash = inner.find('\\');
    const std::string root = inner.substr(0, slash);
    if (EqualsIgnoringCase(root, "HKEY_LOCAL_MACHINE") || EqualsIgnoringCase(root, "HKLM")) {
      operation->root = kLocalMachine;
    } else if (EqualsIgnoringCase(root, "HKEY_CURRENT_USER") || EqualsIgnoringCase(root, "HKCU")) {
      operation->root = kCurrentUser;
    } else {
      return Fail(operation->line, "unknown root key '" + root + "'");
    }
    operation->path = slash == std::string::npos ? Text() : Text(inner.substr(slash + 1));
    operation->step = remove ? Step::kDeleteKey : Step::kOpenKey;
    if (remove && operation->path.empty()) return Fail(operation->line, "a root cannot be deleted");
    section_ = remove ? Section::kDeleted : Section::kKey;
    return true;
  }

  // A quoted text that starts at s[*pos]; `*pos` ends after its closing quote.
  bool ParseQuoted(const std::string& s, std::size_t* pos, std::string* out, std::size_t line) {
    std::size_t i = *pos + 1;
    while (i < s.size()) {
      const char c = s[i];
      if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < s.size()) {
        out->append(s, i, 2);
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

  bool ParseValue(const std::string& line, Operation* operation) {
    const std::size_t number = operation->line;
    if (section_ == Section::kNone) return Fail(number, "value outside of a key");
    if (section_ == Section::kDeleted) return Fail(number, "value below a deleted key");
    std::size_t pos = 1;
    if (line[0] == '"') {
      pos = 0;
      std::string name;
      if (!ParseQuoted(line, &pos, &name, number)) return false;
      operation->name = Text(std::move(name));
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') return Fail(number, "'=' expected after the name");
    const std::string data = Trim(line.substr(pos + 1));

    if (!data.empty() && data[0] == '"') {
      std::size_t end = 0;
      std::string text;
      if (!ParseQuoted(data, &end, &text, number)) return false;
      if (end != data.size()) return Fail(number, "text after the closing quote");
      operation->step = Step::kSetValue;
      operation->type = kRegSz;
      operation->data.assign(text.begin(), text.end());
      operation->data.push_back(0);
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
      for (int i = 0; i < 4; ++i) operation->data.push_back(static_cast<unsigned char>(value >> (8 * i)));
      return true;
    }
    if (StartsWithIgnoringCase(data, "hex")) return ParseHexValue(data, operation);
    return Fail(number, "unknown kind of value");
  }

  // hex:.. or hex(N):.., with the lines it goes on over.
  bool ParseHexValue(const std::string& data, Operation* operation) {
    const std::size_t number = operation->line;
    std::size_t colon = data.find(':');
    if (colon == std::string::npos) return Fail(number, "':' expected after hex");
    const std::string kind = data.substr(3, colon - 3);
    std::uint32_t type = kRegBinary;
    if (!kind.empty()) {
      if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')' ||
          !ParseHex(kind.substr(1, kind.size() - 2), 8, &type)) {
        return Fail(number, "bad type in hex(...)");
      }
    }
    std::string list = data.substr(colon + 1);
    while (!list.empty() && list.back() == '\\') {
      list.pop_back();
      if (index_ + 1 >= lines_.size()) return Fail(number, "hex list goes on past the end");
      list += Trim(lines_[++index_]);
    }
    operation->step = Step::kSetValue;
    operation->type = type;
    if (Trim(list).empty()) return true;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = list.find(',', start);
      const std::string item =
          Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      std::uint32_t byte = 0;
      if (!ParseHex(item, 2, &byte)) return Fail(number, "bad byte '" + item + "' in hex list");
      operation->data.push_back(static_cast<unsigned char>(byte));
      if (comma == std::string::npos) return true;
      start = comma + 1;
    }
  }

  enum class Section { kNone, kKey, kDeleted };

  std::vector<std::string> lines_;
  std::size_t index_ = 0;
  Section section_ = Section::kNone;
  std::string error_;
};

// Name of the first subkey of `key`, in a buffer as large as it takes.
long FirstSubkey(Registry& registry, KeyHandle key, Text* name) {
  std::vector<char> buffer(kKeyNameBufferSize);
  for (;;) {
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
    chain.pop_back();
    if (chain.empty()) return registry.DeleteKey(root, path.c_str());
    result = registry.DeleteKey(chain.back().get(), names.back().c_str());
    names.pop_back();
    if (result != kOk) return result;
  }
  return kOk;
}

std::string Failure(std::size_t line, const char* what, long code) {
  return "line " + std::to_string(line) + ": " + what + " (error " + std::to_string(code) + ")";
}

bool Apply(Registry& registry, const std::vector<Operation>& operations, std::string* error) {
  RegKey key;
  for (const Operation& operation : operations) {
    long result = kOk;
    switch (operation.step) {
      case Step::kOpenKey: {
        key = RegKey();
        KeyHandle handle = kNoKey;
        result = registry.CreateKey(operation.root, operation.path.c_str(), &handle);
        if (result != kOk) {
          *error = Failure(operation.line, "cannot create the key", result);
          return false;
        }
        key = RegKey(registry, handle);
        break;
      }
      case Step::kDeleteKey:
        key = RegKey();
        result = DeleteTree(registry, operation.root, operation.path);
        if (result != kOk && result != kFileNotFound) {
          *error = Failure(operation.line, "cannot delete the key", result);
          return false;
        }
        break;
      case Step::kSetValue: {
        // One byte more than the data, not NUL: SetValue looks past the data
        // of a string for a NUL, and the file's bytes are to be kept as
        // written.
        std::vector<unsigned char> buffer(operation.data);
        buffer.push_back(0xFF);
        result = registry.SetValue(key.get(), operation.name.c_str(), operation.type, buffer.data(),
                                   static_cast<std::uint32_t>(operation.data.size()));
        if (result != kOk) {
          *error = Failure(operation.line, "cannot set the value", result);
          return false;
        }
        break;
      }
      case Step::kDeleteValue: {
        auto* host = dynamic_cast<HostRegistry*>(&registry);
        if (host == nullptr) {
          *error =
              Failure(operation.line, "values can be deleted only in the host registry", kInvalidParameter);
          return false;
        }
        result = host->DeleteValue(key.get(), operation.name.c_str());
        if (result != kOk && result != kFileNotFound) {
          *error = Failure(operation.line, "cannot delete the value", result);
          return false;
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace

bool LoadRegText(Registry& registry, const std::string& text, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  Parser parser(text);
  std::vector<Operation> operations;
  if (!parser.Parse(&operations)) {
    *error = parser.error();
    return false;
  }
  return Apply(registry, operations, error);
}

bool LoadRegFile(Registry& registry, const std::string& host_path, std::string* error) {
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
