#include "platform/host/host_registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/host/host_cp936.h"
#include "platform/host/reg_file.h"

namespace quorin::platform {

namespace {

// Limits on names, in UTF-16 code units (one per character of code page
// 936).
constexpr std::size_t kMaxKeyNameChars = 256;
constexpr std::size_t kMaxSetValueNameChars = 16383;
constexpr std::size_t kMaxValueNameChars = 32767;

std::size_t CharCount(const Text& text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += text.CharSizeAt(i)) ++count;
  return count;
}

// The upper- or lower-case form of a key name. Most names are ASCII, whose
// case needs no table: the fuzz targets open keys by the thousand a second.
Text UpperName(const char* name, std::size_t size) {
  std::string upper(name, size);
  for (char& c : upper) {
    if (static_cast<unsigned char>(c) >= 0x80) return Text(std::string(name, size)).Upper();
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return Text(std::move(upper));
}

Text LowerName(const Text& name) {
  std::string lower = name.bytes();
  for (char& c : lower) {
    if (static_cast<unsigned char>(c) >= 0x80) return name.Lower();
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return Text(std::move(lower));
}

// Calls `each(start, size, chars)` for every level of the key path `text`
// that is not empty. A byte from 0x81 to 0xFE leads a character of two
// bytes, whose second may be a backslash.
template <typename Each>
void ForEachLevel(const std::string& text, Each each) {
  std::size_t start = 0;
  std::size_t chars = 0;
  for (std::size_t i = 0; i <= text.size();) {
    if (i == text.size() || text[i] == '\\') {
      if (i > start) each(start, i - start, chars);
      start = ++i;
      chars = 0;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    i += byte >= 0x81 && byte <= 0xFE && i + 1 < text.size() ? 2 : 1;
    ++chars;
  }
}

// Checks a key path as the registry does before it looks for the key; see
// the header for the rules.
long CheckPath(const std::string& text) {
  if (text.empty()) return kOk;
  if (!host_cp936::IsText(text)) return kNoUnicodeTranslation;
  if (text[0] == '\\') return HostRegistry::kBadPathname;
  bool too_long = false;
  ForEachLevel(text, [&](std::size_t, std::size_t, std::size_t chars) {
    if (chars > kMaxKeyNameChars) too_long = true;
  });
  return too_long ? kInvalidParameter : kOk;
}

bool IsStringType(std::uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz;
}

// The UTF-16 form of a name, by which subkeys sort. Names are checked to be
// code page 936 text before they get here.
std::u16string ToUtf16(const Text& text) {
  std::u16string units;
  host_cp936::ToUtf16(text.c_str(), text.size(), &units);
  return units;
}

// UTF-16 units as Windows stores a string: little-endian.
std::vector<unsigned char> LittleEndian(const std::u16string& units) {
  std::vector<unsigned char> bytes(units.size() * 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    bytes[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
  }
  return bytes;
}

// The stored form of a string given in code page 936; false when the bytes
// are no text of the code page.
bool StoredString(const unsigned char* data, std::uint32_t size, std::vector<unsigned char>* stored) {
  std::u16string units;
  if (!host_cp936::ToUtf16(reinterpret_cast<const char*>(data), size, &units)) return false;
  *stored = LittleEndian(units);
  return true;
}

// The code page 936 form of a stored string; false when a character of it
// has none. An odd last byte is no UTF-16 unit and no part of the text.
bool AnsweredString(const std::vector<unsigned char>& stored, std::string* bytes) {
  std::u16string units(stored.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(stored[2 * i] | stored[2 * i + 1] << 8);
  }
  return host_cp936::FromUtf16(units, bytes);
}

}  // namespace

struct HostRegistry::Node {
  struct Value {
    Text name;
    std::uint32_t type = kRegNone;
    std::vector<unsigned char> data;
    // A string's code page 936 form, made at its first read and kept until
    // the value is stored again: a list is read far more often than written.
    mutable bool answered_known = false;
    mutable bool answerable = false;
    mutable std::string answered;
  };

  Text name;
  Text upper;
  Text lower;
  // The UTF-16 forms of the lower- and upper-case names, by which subkeys
  // sort; made only for a name beyond ASCII, whose forms are its bytes.
  bool ascii = true;
  std::u16string lower_key;
  std::u16string upper_key;
  Node* parent = nullptr;   // null for a root and for a deleted key
  KeyHandle root = kNoKey;  // the predefined handle of a root
  bool deleted = false;
  // In enumeration order, found by their upper-case names: a key has few
  // subkeys, and one list is all that making one changes.
  std::vector<std::shared_ptr<Node>> children;
  std::map<Text, Value> values;  // by upper-case name
};

HostRegistry::HostRegistry() { Reset(); }

HostRegistry::~HostRegistry() { DropTree(); }

void HostRegistry::DropTree() {
  ForgetHandles();
  // Taken apart key by key, so that a deep tree does not recurse in the
  // destructors. The roots stay, emptied.
  std::vector<std::shared_ptr<Node>> pending;
  for (OpenKeyEntry* root : {&local_machine_, &current_user_}) {
    if (!root->node) continue;
    for (auto& child : root->node->children) pending.push_back(std::move(child));
    root->node->children.clear();
    root->node->values.clear();
  }
  while (!pending.empty()) {
    std::shared_ptr<Node> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children) pending.push_back(std::move(child));
    node->children.clear();
  }
}

void HostRegistry::ForgetWalks() {
  for (const std::size_t index : walked_slots_used_) {
    walked_[index].from = nullptr;
    walked_[index].node.reset();  // the room for its path is kept
  }
  walked_slots_used_.clear();
}

void HostRegistry::Reset() {
  ForgetWalks();
  DropTree();
  order_ = SubkeyOrder::kWine;
  if (local_machine_.node) return;

  local_machine_.node = std::make_shared<Node>();
  local_machine_.node->name = "HKEY_LOCAL_MACHINE";
  local_machine_.node->root = kLocalMachine;
  current_user_.node = std::make_shared<Node>();
  current_user_.node->name = "HKEY_CURRENT_USER";
  current_user_.node->root = kCurrentUser;
}

const HostRegistry::OpenKeyEntry* HostRegistry::Find(KeyHandle key) const {
  if (key == kLocalMachine) return &local_machine_;
  if (key == kCurrentUser) return &current_user_;
  if (key < first_handle_ || (key - first_handle_) % 4 != 0) return nullptr;
  const std::size_t index = (key - first_handle_) / 4;
  return index < handles_.size() && handles_[index].node ? &handles_[index] : nullptr;
}

KeyHandle HostRegistry::Issue(const std::shared_ptr<Node>& node, bool writable) {
  const KeyHandle handle = first_handle_ + 4 * handles_.size();
  handles_.push_back(OpenKeyEntry{node, writable});
  ++open_handles_;
  return handle;
}

void HostRegistry::ForgetHandles() {
  first_handle_ += 4 * handles_.size();
  handles_.clear();
  open_handles_ = 0;
}

bool HostRegistry::Less(const Node& a, const Node& b) const {
  const bool wine = order_ == SubkeyOrder::kWine;
  int order = 0;
  if (a.ascii && b.ascii) {
    order = (wine ? a.lower : a.upper).bytes().compare((wine ? b.lower : b.upper).bytes());
  } else {
    std::u16string widened;
    const auto key = [&](const Node& node) -> const std::u16string& {
      if (!node.ascii) return wine ? node.lower_key : node.upper_key;
      const std::string& bytes = (wine ? node.lower : node.upper).bytes();
      widened.assign(bytes.begin(), bytes.end());
      return widened;
    };
    const std::u16string& key_a = key(a);
    order = key_a.compare(key(b));  // at most one of the two is widened
  }
  if (order != 0) return order < 0;
  return a.upper < b.upper;  // names that convert alike still get one order
}

void HostRegistry::SortChildren(Node* node) {
  std::sort(node->children.begin(), node->children.end(),
            [this](const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) { return Less(*a, *b); });
}

std::shared_ptr<HostRegistry::Node>* HostRegistry::ChildNamed(Node* parent, const Text& upper) {
  for (std::shared_ptr<Node>& child : parent->children) {
    if (child->upper == upper) return &child;
  }
  return nullptr;
}

std::shared_ptr<HostRegistry::Node>* HostRegistry::NewChild(Node* parent, const Text& name) {
  auto child = std::make_shared<Node>();
  child->name = name;
  child->upper = UpperName(name.c_str(), name.size());
  child->lower = LowerName(name);
  child->ascii = std::all_of(name.bytes().begin(), name.bytes().end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!child->ascii) {
    child->lower_key = ToUtf16(child->lower);
    child->upper_key = ToUtf16(child->upper);
  }
  child->parent = parent;
  const auto pos = std::upper_bound(
      parent->children.begin(), parent->children.end(), child,
      [this](const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) { return Less(*a, *b); });
  return &*parent->children.insert(pos, std::move(child));
}

long HostRegistry::Walk(KeyHandle parent, const char* path, bool create, std::shared_ptr<Node>* found) {
  const OpenKeyEntry* from = Find(parent);
  if (from == nullptr) return kInvalidHandle;
  const Node* from_node = from->node.get();
  const std::string_view given = path == nullptr ? std::string_view() : std::string_view(path);
  Walked& slot =
      walked_[(std::hash<std::string_view>()(given) ^ std::hash<const Node*>()(from_node)) % walked_.size()];
  if (slot.from == from_node && slot.path == given && !from_node->deleted) {
    *found = slot.node;
    return kOk;
  }
  walk_text_.assign(given);
  const std::string& text = walk_text_;
  if (const long error = CheckPath(text); error != kOk) return error;
  if (from->node->deleted) return kKeyDeleted;
  // The owner of each key on the way, not a copy of it: no count is
  // taken until the walk ends.
  const std::shared_ptr<Node>* node = &from->node;
  bool missing = false;
  ForEachLevel(text, [&](std::size_t start, std::size_t size, std::size_t) {
    if (missing) return;
    Node& current = **node;
    std::shared_ptr<Node>* child = ChildNamed(&current, UpperName(text.data() + start, size));
    if (child == nullptr) {
      if (!create) {
        missing = true;
        return;
      }
      child = NewChild(&current, Text(text.data() + start, size));
    }
    node = child;
  });
  if (missing) return kFileNotFound;
  if (slot.from == nullptr) walked_slots_used_.push_back(static_cast<std::size_t>(&slot - walked_.data()));
  slot.from = from_node;
  slot.path.assign(given);
  slot.node = *node;
  *found = *node;
  return kOk;
}

long HostRegistry::OpenKey(KeyHandle parent, const char* path, Access access, KeyHandle* out) {
  if (out == nullptr) return kInvalidParameter;
  *out = kNoKey;
  std::shared_ptr<Node> node;
  if (const long error = Walk(parent, path, false, &node); error != kOk) return error;
  *out = Issue(node, access == Access::kDefault);
  return kOk;
}

long HostRegistry::CreateKey(KeyHandle parent, const char* path, KeyHandle* out) {
  if (out == nullptr) return kInvalidParameter;
  *out = kNoKey;
  std::shared_ptr<Node> node;
  if (const long error = Walk(parent, path, true, &node); error != kOk) return error;
  *out = Issue(node, true);
  return kOk;
}

long HostRegistry::QuerySubkeyCount(KeyHandle key, std::uint32_t* count) {
  const OpenKeyEntry* entry = Find(key);
  if (entry == nullptr) return kInvalidHandle;
  if (entry->node->deleted) return kKeyDeleted;
  if (count != nullptr) *count = static_cast<std::uint32_t>(entry->node->children.size());
  return kOk;
}

long HostRegistry::EnumSubkey(KeyHandle key, std::uint32_t index, char* name, std::uint32_t* size) {
  if (name == nullptr || size == nullptr) return kInvalidParameter;
  const OpenKeyEntry* entry = Find(key);
  if (entry == nullptr) return kInvalidHandle;
  const Node& node = *entry->node;
  if (node.deleted) return kKeyDeleted;
  if (index >= node.children.size()) return kNoMoreItems;
  const Text& found = node.children[index]->name;
  if (found.size() >= *size) return kMoreData;
  std::memcpy(name, found.c_str(), found.size() + 1);
  *size = static_cast<std::uint32_t>(found.size());
  return kOk;
}

long HostRegistry::QueryValue(KeyHandle key, const char* name, std::uint32_t* type, unsigned char* data,
                              std::uint32_t* size) {
  if (data != nullptr && size == nullptr) return kInvalidParameter;
  const OpenKeyEntry* entry = Find(key);
  if (entry == nullptr) return kInvalidHandle;
  if (entry->node->deleted) return kKeyDeleted;
  const Text value_name(name);
  if (!host_cp936::IsText(value_name.bytes())) return kNoUnicodeTranslation;
  if (CharCount(value_name) > kMaxValueNameChars) return kInvalidParameter;
  if (data == nullptr && size != nullptr) *size = 0;
  const auto it = entry->node->values.find(value_name.Upper());
  if (it == entry->node->values.end()) {
    if (type != nullptr) *type = kRegNone;
    return kFileNotFound;
  }
  const Node::Value& value = it->second;
  if (type != nullptr) *type = value.type;
  if (IsStringType(value.type) && !value.answered_known) {
    value.answerable = AnsweredString(value.data, &value.answered);
    value.answered_known = true;
  }
  if (IsStringType(value.type) && !value.answerable) return kNoUnicodeTranslation;
  const std::string& answered = value.answered;
  const unsigned char* bytes =
      IsStringType(value.type) ? reinterpret_cast<const unsigned char*>(answered.data()) : value.data.data();
  const auto length =
      static_cast<std::uint32_t>(IsStringType(value.type) ? answered.size() : value.data.size());
  if (data != nullptr) {
    if (length > *size) {
      *size = length;
      return kMoreData;
    }
    if (length > 0) std::memcpy(data, bytes, length);
    if (IsStringType(value.type) && length > 0 && length < *size && data[length - 1] != 0) {
      data[length] = 0;
    }
  }
  if (size != nullptr) *size = length;
  return kOk;
}

long HostRegistry::CheckValueWrite(KeyHandle key, const Text& name, Node** node) const {
  const OpenKeyEntry* entry = Find(key);
  if (entry == nullptr) return kInvalidHandle;
  if (!entry->writable) return kAccessDenied;
  if (entry->node->deleted) return kKeyDeleted;
  if (!host_cp936::IsText(name.bytes())) return kNoUnicodeTranslation;
  if (CharCount(name) > kMaxSetValueNameChars) return kInvalidParameter;
  *node = entry->node.get();
  return kOk;
}

void HostRegistry::StoreValue(Node* node, const Text& name, std::uint32_t type,
                              std::vector<unsigned char> stored) {
  Node::Value& value = node->values[name.Upper()];
  if (value.name.empty()) value.name = name;
  value.type = type;
  value.data = std::move(stored);
  value.answered_known = false;
  value.answered.clear();
}

long HostRegistry::SetValue(KeyHandle key, const char* name, std::uint32_t type, const unsigned char* data,
                            std::uint32_t size) {
  const Text value_name(name);
  Node* node = nullptr;
  const long checked = CheckValueWrite(key, value_name, &node);
  if (checked != kOk) return checked;
  if (data == nullptr && size > 0) return kNoAccess;
  if (IsStringType(type) && size > 0 && data[size - 1] != 0 && data[size] == 0) ++size;
  std::vector<unsigned char> stored;
  if (!IsStringType(type)) {
    stored.assign(data, data + size);
  } else if (!StoredString(data, size, &stored)) {
    return kNoUnicodeTranslation;
  }
  StoreValue(node, value_name, type, std::move(stored));
  return kOk;
}

long HostRegistry::SetValueWide(KeyHandle key, const char* name, std::uint32_t type,
                                const std::u16string& text) {
  const Text value_name(name);
  Node* node = nullptr;
  const long checked = CheckValueWrite(key, value_name, &node);
  if (checked != kOk) return checked;
  StoreValue(node, value_name, type, LittleEndian(text));
  return kOk;
}

long HostRegistry::StoredValue(KeyHandle key, const char* name, std::uint32_t* type,
                               std::vector<unsigned char>* data) const {
  const OpenKeyEntry* entry = Find(key);
  if (entry == nullptr) return kInvalidHandle;
  if (entry->node->deleted) return kKeyDeleted;
  const auto it = entry->node->values.find(Text(name).Upper());
  if (it == entry->node->values.end()) return kFileNotFound;
  *type = it->second.type;
  *data = it->second.data;
  return kOk;
}

long HostRegistry::KeyPath(KeyHandle key, KeyHandle* root, std::string* path) const {
  const OpenKeyEntry* entry = Find(key);
  if (entry == nullptr) return kInvalidHandle;
  if (entry->node->deleted) return kKeyDeleted;
  // Measured on the way up, then filled in from its end on the way up
  // again: no list of the keys on the way.
  std::size_t length = 0;
  const Node* node = entry->node.get();
  for (; node->parent != nullptr; node = node->parent) length += node->upper.size() + 1;
  *root = node->root;
  path->assign(length == 0 ? 0 : length - 1, '\\');
  std::size_t end = path->size();
  for (node = entry->node.get(); node->parent != nullptr; node = node->parent) {
    const std::string& name = node->upper.bytes();
    end -= name.size();
    path->replace(end, name.size(), name);
    if (end > 0) --end;  // the backslash before it stays
  }
  return kOk;
}

long HostRegistry::ValueNames(KeyHandle key, std::vector<Text>* names) const {
  names->clear();
  const OpenKeyEntry* entry = Find(key);
  if (entry == nullptr) return kInvalidHandle;
  if (entry->node->deleted) return kKeyDeleted;
  for (const auto& value : entry->node->values) names->push_back(value.second.name);
  return kOk;
}

long HostRegistry::DeleteValue(KeyHandle key, const char* name) {
  const OpenKeyEntry* entry = Find(key);
  if (entry == nullptr) return kInvalidHandle;
  if (!entry->writable) return kAccessDenied;
  if (entry->node->deleted) return kKeyDeleted;
  const Text value_name(name);
  if (!host_cp936::IsText(value_name.bytes())) return kNoUnicodeTranslation;
  if (CharCount(value_name) > kMaxValueNameChars) return kInvalidParameter;
  return entry->node->values.erase(value_name.Upper()) > 0 ? kOk : kFileNotFound;
}

long HostRegistry::DeleteKey(KeyHandle parent, const char* subkey) {
  if (subkey == nullptr) return kInvalidParameter;
  const OpenKeyEntry* from = Find(parent);
  if (from == nullptr) return kInvalidHandle;
  const std::string text(subkey);
  if (const long error = CheckPath(text); error != kOk) return error;
  if (from->node->deleted) return kKeyDeleted;
  Node* node = from->node.get();
  bool missing = false;
  ForEachLevel(text, [&](std::size_t start, std::size_t size, std::size_t) {
    if (missing) return;
    const std::shared_ptr<Node>* child = ChildNamed(node, UpperName(text.data() + start, size));
    if (child == nullptr) {
      missing = true;
      return;
    }
    node = child->get();
  });
  if (missing) return kFileNotFound;
  if (node->parent == nullptr || !node->children.empty()) return kAccessDenied;
  Node* above = node->parent;
  node->deleted = true;
  node->parent = nullptr;
  ForgetWalks();
  // The handles to it, if any, keep it.
  above->children.erase(
      std::find_if(above->children.begin(), above->children.end(),
                   [node](const std::shared_ptr<Node>& child) { return child.get() == node; }));
  return kOk;
}

long HostRegistry::CloseKey(KeyHandle key) {
  if (key == kLocalMachine || key == kCurrentUser) return kOk;
  if (Find(key) == nullptr) return kInvalidHandle;
  handles_[(key - first_handle_) / 4].node.reset();
  if (--open_handles_ == 0) ForgetHandles();
  return kOk;
}

void HostRegistry::Clear() { Reset(); }

std::size_t HostRegistry::OpenHandleCount() const { return open_handles_; }

bool HostRegistry::ImportRegFile(const std::string& host_path, std::string* error) {
  return LoadRegFile(*this, host_path, error);
}

void HostRegistry::SetSubkeyOrder(SubkeyOrder order) {
  if (order == order_) return;
  order_ = order;
  std::vector<Node*> pending{local_machine_.node.get(), current_user_.node.get()};
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    SortChildren(node);
    for (const auto& child : node->children) pending.push_back(child.get());
  }
}

HostRegistry& HostSystemRegistry() {
  static HostRegistry registry;
  return registry;
}

Registry& SystemRegistry() { return HostSystemRegistry(); }

}  // namespace quorin::platform
