#include "fuzz/fuzz_support.h"

#include <utility>
#include <vector>

#include "platform/host/reg_file.h"

namespace quorin::fuzz {

using platform::HostRegistry;

namespace {

HostRegistry& TheRegistry() {
  static HostRegistry* registry = new HostRegistry();
  return *registry;
}

}  // namespace

InputRegistry::InputRegistry() : registry_(TheRegistry()) { registry_.Clear(); }

InputRegistry::~InputRegistry() { registry_.Clear(); }

int LoadRegTextLeniently(HostRegistry& registry, const std::string& text) {
  static const std::string kHeader = "REGEDIT4\n";
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A hex list goes on over the lines that follow a trailing backslash.
    if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\\' &&
        lines.back().find("=hex") != std::string::npos) {
      lines.back() += "\n" + line;
    } else if (!line.empty() && line != "REGEDIT4" && line.rfind("Windows Registry Editor", 0) != 0) {
      lines.push_back(std::move(line));
    }
    start = end + 1;
  }
  // Most inputs parse whole: then one pass makes the machine.
  std::string whole = kHeader;
  for (const std::string& line : lines) whole += line + "\n";
  if (platform::LoadRegText(registry, whole, nullptr)) return static_cast<int>(lines.size());
  int applied = 0;
  std::string key_line;
  for (size_t first = 0; first < lines.size();) {
    // A key line and the values under it, applied whole when they parse:
    // one walk to the key for all of them. Applying them again line by
    // line after a failure ends as applying them once would, as each line
    // sets or deletes one thing.
    size_t end = first + 1;
    while (end < lines.size() && lines[end].front() != '[') ++end;
    const bool is_key = lines[first].front() == '[';
    std::string section = kHeader + (is_key ? "" : key_line + "\n");
    for (size_t i = first; i < end; ++i) section += lines[i] + "\n";
    if (is_key) key_line = lines[first];
    if (platform::LoadRegText(registry, section, nullptr)) {
      applied += static_cast<int>(end - first);
    } else {
      for (size_t i = first; i < end; ++i) {
        const bool key = lines[i].front() == '[';
        const std::string one = kHeader + (key ? "" : key_line + "\n") + lines[i] + "\n";
        if (platform::LoadRegText(registry, one, nullptr)) ++applied;
      }
    }
    first = end;
  }
  return applied;
}

}  // namespace quorin::fuzz
