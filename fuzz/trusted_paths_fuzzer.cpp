// The trusted-path edit over profiles whose "TRUSTEDPATHS" is anything: any
// type, any bytes, any size, and a value that grows while it is read. What
// comes back is checked for what must hold of it, not against a second copy
// of the edit's rule: every list that can be written back keeps its entries
// and its type and holds the install folder, appended at most once; every
// other value and key of the user stays as it was, byte for byte. Then the
// uninstaller's removal of the folder, a round trip with the edit: each list
// loses the entries that name the folder and nothing else (what the edit
// appended goes, and the list is the one it had), and a second removal,
// from lists without the folder, changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "core/release_table.h"
#include "core/trusted_paths.h"
#include "core/uninstall_entry.h"
#include "fuzz/fuzz_support.h"
#include "platform/forwarding_registry.h"
#include "platform/host/host_cp936.h"
#include "platform/host/host_registry.h"

namespace quorin::fuzz {
namespace {

using platform::HostRegistry;
using platform::KeyHandle;

// Passes every call on, except that the first `races` reads of
// "TRUSTEDPATHS" with data through one handle find the value one entry
// longer than the size asked just before, as when AutoCAD writes the list
// meanwhile. What each key's list was last made is kept.
class RacingRegistry : public platform::ForwardingRegistry {
 public:
  RacingRegistry(platform::Registry& real, const HostRegistry& host, int races)
      : ForwardingRegistry(real), host_(host), races_(races) {}

  long QueryValue(KeyHandle key, const char* name, std::uint32_t* type, unsigned char* data,
                  std::uint32_t* size) override {
    if (races_ > 0 && data != nullptr && Text(name).EqualsIgnoringAsciiCase(kTrustedPathsValue) &&
        raced_[key] < races_) {
      ++raced_[key];
      Grow(key);
    }
    return real().QueryValue(key, name, type, data, size);
  }
  long CloseKey(KeyHandle key) override {
    raced_.erase(key);
    return real().CloseKey(key);
  }

  // How often the race grew the list of each (upper-cased) variables key,
  // and the type and text it wrote last.
  std::map<std::string, int> grown;
  std::map<std::string, std::pair<std::uint32_t, std::string>> last_written;

 private:
  void Grow(KeyHandle key) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    if (real().QueryValue(key, kTrustedPathsValue, &type, nullptr, &size) != platform::kOk) return;
    if (type != platform::kRegSz && type != platform::kRegExpandSz) return;
    std::vector<unsigned char> buffer(size + 1, 0);
    if (real().QueryValue(key, kTrustedPathsValue, &type, buffer.data(), &size) != platform::kOk) return;
    const std::string text =
        Text::FromBuffer(reinterpret_cast<const char*>(buffer.data()), size).bytes() + ";R:\\ACE";
    KeyHandle root = platform::kNoKey;
    std::string path;
    if (real().SetValue(key, kTrustedPathsValue, type, reinterpret_cast<const unsigned char*>(text.c_str()),
                        static_cast<std::uint32_t>(text.size() + 1)) == platform::kOk &&
        host_.KeyPath(key, &root, &path) == platform::kOk && root == platform::kCurrentUser) {
      ++grown[path];
      last_written[path] = {type, text};
    }
  }

  const HostRegistry& host_;
  int races_;
  std::map<KeyHandle, int> raced_;
};

// A key name for the layout: code page 936 text, no backslash of its own
// and no NUL (the registry calls take C strings).
Text KeyName(FuzzedDataProvider& input) {
  std::string name = input.ConsumeRandomLengthString(12);
  if (name.empty() || !platform::host_cp936::IsText(name) || Text(name).FindChar('\\') != Text::npos ||
      name.find('\0') != std::string::npos) {
    name = "K" + std::to_string(name.size());
  }
  return Text(name);
}

// What a variables key held before the edit, read as the edit reads it.
struct Before {
  bool present = false;  // the value is there
  bool is_list = false;  // a string that can be written back whole
  std::uint32_t type = 0;
  std::string text;  // its code page 936 text up to the NUL
};

Before ReadBefore(HostRegistry& registry, const std::string& path) {
  Before before;
  KeyHandle key = platform::kNoKey;
  if (registry.OpenKey(platform::kCurrentUser, path.c_str(), platform::Access::kRead, &key) !=
      platform::kOk) {
    return before;
  }
  // Room for the stored value and for what a read answers, kept from call
  // to call: the lists are read several times an input.
  static std::vector<unsigned char> stored;
  static std::vector<unsigned char> buffer;
  std::uint32_t stored_type = 0;
  stored.clear();
  before.present = registry.StoredValue(key, kTrustedPathsValue, &stored_type, &stored) == platform::kOk;
  // Room for the whole value: a stored UTF-16 unit is at most two bytes of
  // code page 936, and a NUL after it.
  buffer.assign(stored.size() + 4, 0);
  std::uint32_t size = static_cast<std::uint32_t>(buffer.size() - 2);
  const long result = registry.QueryValue(key, kTrustedPathsValue, &before.type, buffer.data(), &size);
  before.type = stored_type;
  if (result == platform::kOk && (stored_type == platform::kRegSz || stored_type == platform::kRegExpandSz)) {
    const char* data = reinterpret_cast<const char*>(buffer.data());
    const char* const end = data + size;
    const char* const nul = std::find(data, end, '\0');
    before.text.assign(data, nul);
    before.is_list = std::all_of(nul, end, [](char c) { return c == '\0'; });
  }
  registry.CloseKey(key);
  return before;
}

// The entries of the list `text` (";" between them) that do not name
// `folder`, joined again; `*named` says whether any did.
std::string EntriesNotNaming(const std::string& text, const Text& folder, bool* named) {
  *named = false;
  const Text folder_key = FolderTextKey(folder);
  std::string left;
  bool any = false;
  for (size_t start = 0;;) {
    const size_t end = text.find(';', start);
    const std::string entry = text.substr(start, end == std::string::npos ? end : end - start);
    const bool may_name = entry.size() == folder_key.size() || entry.size() == folder_key.size() + 1;
    if (may_name && FolderTextKey(Text(entry)) == folder_key) {
      *named = true;
    } else {
      left += (any ? ";" : "") + entry;
      any = true;
    }
    if (end == std::string::npos) return left;
    start = end + 1;
  }
}

}  // namespace
}  // namespace quorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorin;
  using namespace quorin::fuzz;
  FuzzedDataProvider input(data, size);
  InputRegistry machine;
  HostRegistry& registry = machine.get();

  static const char* const kFolders[] = {"C:\\Quorin\\Q-Velmarix", "D:\\\x81\x5C\\Q-Velmarix",
                                         "c:\\quorin\\q-velmarix", "E:\\\xD6\xD0\xCE\xC4\\Q-Velmarix"};
  AcadReleaseTable table;
  const int folder_choice = input.ConsumeIntegralInRange(0, 4);
  // The install folder: a C string, as the dialog hands it on.
  table.installFolder =
      folder_choice < 4 ? Text(kFolders[folder_choice]) : Text(input.ConsumeRandomLengthString(300).c_str());
  const int races = input.ConsumeIntegralInRange(0, 4);

  // The user's AutoCAD keys: up to three profiles, each below one of two
  // releases and one of two installations, so that profiles share an
  // installation, installations share a release, or nothing is shared; an
  // installation may have no Profiles key. Few keys keep an input cheap:
  // what the edit does to one profile does not depend on how many others
  // there are.
  std::set<std::string> variables_paths;
  const Text releases[2] = {KeyName(input), KeyName(input)};
  const Text installations[2] = {KeyName(input), KeyName(input)};
  const int profiles = input.ConsumeIntegralInRange(0, 3);
  for (int p = 0; p < profiles; ++p) {
    const Text& release = releases[input.ConsumeBool()];
    const Text& installation = installations[input.ConsumeBool()];
    Text base(kUserAcadRoot);
    ((base += '\\') += release) += '\\';
    base += installation;
    KeyHandle key = platform::kNoKey;
    if (registry.CreateKey(platform::kCurrentUser, base.c_str(), &key) == platform::kOk)
      registry.CloseKey(key);
    if (!input.ConsumeBool()) continue;  // no Profiles key
    Text variables = base;
    (variables += "\\Profiles\\") += KeyName(input);
    variables += "\\Variables";
    const Text profile = variables.Left(variables.size() - 10);
    if (registry.CreateKey(platform::kCurrentUser, profile.c_str(), &key) != platform::kOk) continue;
    registry.CloseKey(key);
    variables_paths.insert(variables.Upper().bytes());
    const int shape = input.ConsumeIntegralInRange(0, 2);  // no Variables, no value, a value
    if (shape == 0) continue;
    if (registry.CreateKey(platform::kCurrentUser, variables.c_str(), &key) != platform::kOk) continue;
    if (shape == 2) {
      static const std::uint32_t kTypes[] = {
          platform::kRegSz,    platform::kRegExpandSz, platform::kRegMultiSz, platform::kRegBinary,
          platform::kRegDword, platform::kRegNone,     platform::kRegSz,      platform::kRegQword};
      std::uint32_t type = kTypes[input.ConsumeIntegralInRange(0, 7)];
      if (input.ConsumeBool()) type = input.ConsumeIntegral<std::uint32_t>();
      // A piece repeated: long lists cost few input bytes.
      const std::string piece = input.ConsumeRandomLengthString(64);
      const int repeat = input.ConsumeBool() ? 1 : input.ConsumeIntegralInRange(1, 32);
      std::string bytes;
      for (int k = 0; k < repeat; ++k) bytes += piece;
      // A byte 1 stands for the install folder, so that lists that already
      // name it, anywhere and more than once, are a byte away.
      for (size_t at = bytes.find('\x01'); at != std::string::npos; at = bytes.find('\x01', at)) {
        bytes.replace(at, 1, table.installFolder.bytes());
        at += table.installFolder.size();
      }
      if (input.ConsumeBool()) {
        registry.SetValue(key, kTrustedPathsValue, type, reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<std::uint32_t>(bytes.size()));
      } else {
        // A list with a character that code page 936 lacks (한), as
        // RegSetValueExW stores one.
        std::u16string wide(bytes.begin(), bytes.end());
        wide.insert(wide.size() / 2, 1, u'\xD55C');
        registry.SetValueWide(key, kTrustedPathsValue, type, wide);
      }
    }
    registry.CloseKey(key);
  }
  // Values elsewhere, to show that nothing else is touched.
  if (input.ConsumeBool()) {
    const std::string path = std::string(kUserAcadRoot) + "\\Other\\Variables";
    KeyHandle key = platform::kNoKey;
    if (registry.CreateKey(platform::kCurrentUser, path.c_str(), &key) == platform::kOk) {
      registry.SetValue(key, kTrustedPathsValue, platform::kRegSz,
                        reinterpret_cast<const unsigned char*>("X:\\"), 4);
      registry.CloseKey(key);
    }
  }

  // Every key a call of the edit (or of the race) could change is kept as
  // it was.
  RegistryJournal journal(registry);
  RacingRegistry racing(journal, registry, races);
  std::map<std::string, Before> before;
  for (const std::string& path : variables_paths) before[path] = ReadBefore(registry, path);
  AddTrustedPath(table, racing);
  // The race changed these lists before the edit read them: what it found,
  // a list now, whatever came after a NUL before.
  for (const auto& [path, written] : racing.last_written) {
    before[path].type = written.first;
    before[path].text = written.second;
    before[path].is_list = true;
  }

  FUZZ_CHECK(registry.OpenHandleCount() == 0, "a key was left open");
  FUZZ_CHECK(journal.Changes(platform::kLocalMachine).empty(), "HKLM changed");

  // What must hold of every profile's list, whatever rule makes it: the
  // folder is in it, every entry it had is kept, in order and upper-cased
  // but otherwise byte for byte, at most the folder is appended, and only
  // when the list lacks it; the type is kept. A list is left alone only when
  // the new one could not be written (not code page 936 text), or when it
  // kept changing while it was read: once is a race every edit must get
  // past, more may stop it.
  const Text folder = table.installFolder;
  const Text upper_folder = folder.Upper();
  const bool folder_writable = platform::host_cp936::IsText(folder.bytes());
  // Each list as the edit left it, which the removal then starts from.
  std::map<std::string, Before> edited;
  for (const auto& [path, was] : before) edited[path] = ReadBefore(registry, path);
  for (const auto& [path, was] : before) {
    const Before& now = edited.at(path);
    // Built only for a message: most inputs break nothing.
    const auto where = [&, &path = path, &was = was] {
      return Escaped(path) + ": was \"" + Escaped(was.text) + "\" type " + std::to_string(was.type) +
             ", now \"" + Escaped(now.text) + "\" type " + std::to_string(now.type) + ", folder \"" +
             Escaped(folder.bytes()) + "\"";
    };
    if (!was.present) {
      // A profile without a list gets the folder alone, as typed.
      FUZZ_CHECK(folder_writable ? now.present && now.type == platform::kRegSz && now.text == folder.bytes()
                                 : !now.present,
                 where());
      continue;
    }
    // What is no list is compared byte for byte with everything else below.
    if (!was.is_list) continue;
    const Text list(was.text);
    const int grown = racing.grown.count(path) ? racing.grown.at(path) : 0;
    const bool writable = folder_writable && (list.size() <= 2 || platform::host_cp936::IsText(list.bytes()));
    const bool left_alone = now.present && now.type == was.type && now.text == was.text;
    if (left_alone && !(writable && grown <= 1)) continue;
    FUZZ_CHECK(now.present && now.type == was.type, "the list's type changed: " + where());
    if (list.size() <= 2) {
      // Too short to hold a folder: replaced by the folder, as typed.
      FUZZ_CHECK(now.text == folder.bytes(),
                 "a list of 2 bytes or fewer is not the folder alone: " + where());
      continue;
    }
    const std::string kept = list.Upper().bytes();
    FUZZ_CHECK(now.text.compare(0, kept.size(), kept) == 0,
               "an entry of the list was lost, changed or moved: " + where());
    const std::string appended = now.text.substr(std::min(kept.size(), now.text.size()));
    FUZZ_CHECK(appended.empty() || appended == ";" + upper_folder.bytes(),
               "more than the folder appended: " + where());
    FUZZ_CHECK(Text(now.text).Contains(upper_folder), "the folder is not in the list: " + where());
    FUZZ_CHECK(appended.empty() || !Text(kept).Contains(upper_folder),
               "the folder appended to a list that held it: " + where());
  }
  // Everything else of the user is as it was, byte for byte: only lists,
  // and variables keys that were made, differ.
  RegistrySnapshot after_all = journal.After(platform::kCurrentUser);
  RegistrySnapshot expected_all = journal.Before(platform::kCurrentUser);
  for (const auto& [path, was] : before) {
    if (was.present && !was.is_list) continue;
    // The lists are checked above; here only that nothing else around them
    // changed.
    for (RegistrySnapshot* snapshot : {&after_all, &expected_all}) {
      const auto it = snapshot->find(path);
      if (it != snapshot->end()) it->second.values.erase(Text(kTrustedPathsValue).Upper().bytes());
    }
    if (!expected_all.count(path) && after_all.count(path)) {
      expected_all[path] = after_all[path];  // a variables key made for the list
      const std::string profile = path.substr(0, path.size() - 10);
      expected_all[profile].subkeys += 1;
    }
  }
  FUZZ_CHECK(Differences(expected_all, after_all).empty(), Differences(expected_all, after_all));

  // The uninstaller's removal. Each list it can read loses the entries
  // that name the folder, the others staying byte for byte and in order;
  // one left with none goes; one without the folder is not written.
  RegistryJournal removal(registry);
  RemoveTrustedPath({folder}, removal);
  FUZZ_CHECK(registry.OpenHandleCount() == 0, "a key was left open by the removal");
  for (const auto& [path, was] : edited) {
    const Before now = ReadBefore(registry, path);
    const auto where = [&, &path = path, &was = was] {
      return Escaped(path) + ": was \"" + Escaped(was.text) + "\" type " + std::to_string(was.type) +
             ", now \"" + Escaped(now.text) + "\" present " + std::to_string(now.present) + ", folder \"" +
             Escaped(folder.bytes()) + "\"";
    };
    if (!was.present || !was.is_list) continue;  // compared byte for byte below
    bool named = false;
    const std::string left = EntriesNotNaming(was.text, folder, &named);
    if (!named) {
      FUZZ_CHECK(now.present && now.type == was.type && now.text == was.text,
                 "a list without the folder changed: " + where());
    } else if (left.empty()) {
      FUZZ_CHECK(!now.present, "a list of the folder alone is still there: " + where());
    } else {
      FUZZ_CHECK(now.present && now.type == was.type && now.text == left,
                 "not all and only the folder went: " + where());
    }
    // What the edit appended goes, and the list is the one it had before.
    const auto it = before.find(path);
    const Text list(it->second.text);
    if (it->second.is_list && list.size() > 2 && folder_writable && !folder.empty() &&
        folder.Find(";") == Text::npos) {
      const std::string upper_list = list.Upper().bytes();
      if (was.text == upper_list + ";" + upper_folder.bytes()) {
        bool held = false;
        EntriesNotNaming(upper_list, folder, &held);
        if (!held) FUZZ_CHECK(now.text == upper_list, "the list is not the one before the edit: " + where());
      }
    }
  }
  // Nothing else of the user changed.
  RegistrySnapshot removed_before = removal.Before(platform::kCurrentUser);
  RegistrySnapshot removed_after = removal.After(platform::kCurrentUser);
  for (const auto& [path, was] : edited) {
    if (!was.is_list) continue;
    for (RegistrySnapshot* snapshot : {&removed_before, &removed_after}) {
      const auto it = snapshot->find(path);
      if (it != snapshot->end()) it->second.values.erase(Text(kTrustedPathsValue).Upper().bytes());
    }
  }
  FUZZ_CHECK(Differences(removed_before, removed_after).empty(), Differences(removed_before, removed_after));
  FUZZ_CHECK(removal.Changes(platform::kLocalMachine).empty(), "HKLM changed by the removal");
  // Removing again, from lists without the folder, changes nothing.
  RegistryJournal again(registry);
  RemoveTrustedPath({folder}, again);
  FUZZ_CHECK(again.Changes(platform::kCurrentUser).empty(),
             "a second removal changed: " + again.Changes(platform::kCurrentUser));
  return 0;
}
