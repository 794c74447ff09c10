// The folder picker's checks over any typed folder text, on a drive whose
// folders and files are laid out from the input: nothing outside the typed
// path is made, every level made is a name Windows can hold and the rules
// allow, and a path answered usable exists.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_cp936.h"
#include "platform/host/host_files.h"
#include "ui/folder_rules.h"

namespace quorin::fuzz {
namespace {

namespace fs = std::filesystem;
using platform::HostFileSystem;

struct Drive;
Drive& TheDrive();

// The scratch folder every drive letter names, made once: any drive the
// input types is one whose root exists.
struct Drive {
  Drive() {
    // In memory where the machine has it: the drive is emptied for every input.
    char in_memory[] = "/dev/shm/quorin-folder-fuzz-XXXXXX";
    char temporary[] = "/tmp/quorin-folder-fuzz-XXXXXX";
    const char* made = ::mkdtemp(in_memory);
    if (made == nullptr) made = ::mkdtemp(temporary);
    if (made == nullptr) std::abort();
    root = made;
    std::atexit([] {
      std::error_code error;
      fs::remove_all(TheDrive().root, error);
    });
  }
  std::string root;
};

// The file system of one input: what it keeps of the files it saw (lists,
// owners, streams) goes with it, so that an input frees all it made and
// libFuzzer need not look for a leak after every input.
struct InputFiles {
  explicit InputFiles(const std::string& root) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) files.MapDrive(letter, root);
  }
  HostFileSystem files;
};

Drive& TheDrive() {
  static Drive* drive = new Drive();
  return *drive;
}

// Every file and folder below `root`, by host path, true for a folder.
std::map<std::string, bool> Tree(const std::string& root) {
  std::map<std::string, bool> tree;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    tree[it->path().string()] = it->is_directory() && !it->is_symlink();
  }
  return tree;
}

class Answers : public FolderPrompts {
 public:
  explicit Answers(bool yes) : yes_(yes) {}
  bool AskYesNo(const Text&) override {
    ++asked;
    return yes_;
  }
  void Warn(const Text&) override { ++warned; }
  int asked = 0;
  int warned = 0;

 private:
  bool yes_;
};

}  // namespace
}  // namespace quorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorin;
  using namespace quorin::fuzz;
  FuzzedDataProvider input(data, size);
  Drive& drive = TheDrive();
  InputFiles input_files(drive.root);
  HostFileSystem& files = input_files.files;
  // Empty: made so, and emptied at the end of every input (one that breaks
  // a check ends the run).
  std::error_code error;

  // What the drive holds before: folders and files, each in the root or in
  // the folder made before it.
  std::string folder = drive.root;
  const int entries = input.ConsumeIntegralInRange(0, 4);
  for (int k = 0; k < entries; ++k) {
    std::string name = input.ConsumeRandomLengthString(12);
    for (char& c : name) {
      if (c == '/' || c == '\0') c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "d" + std::to_string(k);
    const std::string path = (input.ConsumeBool() ? drive.root : folder) + "/" + name;
    if (input.ConsumeBool()) {
      if (fs::create_directory(path, error)) folder = path;
    } else {
      std::ofstream(path) << "file";
    }
  }
  const bool yes = input.ConsumeBool();
  // What the picker's edit box hands on: a C string of at most its limit,
  // in whole characters.
  const std::string rest = input.ConsumeRemainingBytesAsString();
  const Text typed_in = Text::FromBuffer(rest.data(), rest.size());
  size_t length = 0;
  while (length < typed_in.size() && length + typed_in.CharSizeAt(length) <= kPickerPathLimit) {
    length += typed_in.CharSizeAt(length);
  }
  const Text typed = typed_in.Left(length);

  const std::map<std::string, bool> before = Tree(drive.root);
  Answers answers(yes);
  const int result = ValidateOrCreatePath(typed, files, answers);
  const std::map<std::string, bool> after = Tree(drive.root);
  const auto where = [&] {
    return "typed \"" + Escaped(typed.bytes()) + "\" gave " + std::to_string(result);
  };

  FUZZ_CHECK(result == kPathUsable || result == kPathDeclined || result == kPathInvalid ||
                 result == kPathCannotCreate,
             where());
  FUZZ_CHECK(files.OpenSearchCount() == 0 && files.OpenNodeCount() == 0, where());
  // The levels of the typed path, as the drive names them now: looked up
  // only when something was made, as each costs a walk of the drive.
  std::set<std::string> levels;
  const auto find_levels = [&] {
    for (size_t i = 3; i <= typed.size(); i += (i < typed.size() ? typed.CharSizeAt(i) : 1)) {
      if (i == typed.size() || (typed.bytes()[i] == '\\' && typed.CharSizeAt(i) == 1)) {
        levels.insert(files.ToHostPath(typed.Left(i)));
      }
    }
  };
  for (const auto& [path, is_folder] : after) {
    if (before.count(path)) continue;
    if (levels.empty()) find_levels();
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string made = where() + ", made " + Escaped(path);
    FUZZ_CHECK(result == kPathUsable || result == kPathCannotCreate, made);
    FUZZ_CHECK(answers.asked == 1 && yes, made);
    FUZZ_CHECK(is_folder && levels.count(path), made);
    FUZZ_CHECK(IsValidFolderName(Text(name)) && platform::host_cp936::IsText(name), made);
  }
  for (const auto& [path, is_folder] : before)
    FUZZ_CHECK(after.count(path), where() + ", lost " + Escaped(path));
  // Usable means there; anything else was said in a box, a refusal aside.
  if (result == kPathUsable) FUZZ_CHECK(files.Exists(typed), where());
  FUZZ_CHECK(answers.warned == (result == kPathInvalid || result == kPathCannotCreate ? 1 : 0), where());
  // The drive is left empty for the next input.
  for (const auto& entry : fs::directory_iterator(drive.root)) fs::remove_all(entry.path(), error);
  return 0;
}
