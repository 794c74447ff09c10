// The folder picker's checks over any typed folder text, on a drive whose
// folders and files are laid out from the input: nothing outside the typed
// path is made, every level made is a name Windows can hold and the rules
// allow, and a path answered usable exists. What the picker changes is
// seen in its calls to the file system, the only way it has to the drive:
// it may make folders and nothing else, so no walk of the drive is needed
// to find what it did.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/forwarding_files.h"
#include "platform/host/host_cp936.h"
#include "platform/host/host_files.h"
#include "platform/host/host_listing.h"
#include "text/path.h"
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

// The file system of the process, every drive letter mapped onto the
// drive's folder once, for one input: what it keeps of the files it saw
// (lists, owners, streams) is forgotten when the input ends, so that an
// input frees all it made (libFuzzer need not look for a leak after every
// input) and a file of the next one that gets the number of one that went
// is new to it.
class InputFiles {
 public:
  explicit InputFiles(const std::string& root) : files_(TheFiles(root)) {}
  ~InputFiles() { files_.ForgetFiles(); }
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;
  HostFileSystem& get() { return files_; }

 private:
  static HostFileSystem& TheFiles(const std::string& root) {
    static HostFileSystem* files = [&root] {
      auto* made = new HostFileSystem();
      for (char letter = 'A'; letter <= 'Z'; ++letter) made->MapDrive(letter, root);
      return made;
    }();
    return *files;
  }

  HostFileSystem& files_;
};

Drive& TheDrive() {
  static Drive* drive = new Drive();
  return *drive;
}

// Hands every call on, and notes what the picker did to the drive: the
// folders it made, by the Windows path it reached each by, and any other
// change, which the picker never has a reason to make.
class DriveJournal : public platform::ForwardingFileSystem {
 public:
  using NodeHandle = platform::NodeHandle;
  using NodeResult = platform::NodeResult;
  using ForwardingFileSystem::ForwardingFileSystem;

  NodeResult OpenRoot(const Text& root, NodeHandle* node) override {
    return Noted(real().OpenRoot(root, node), node, root);
  }
  NodeResult OpenChild(NodeHandle folder, const Text& name, NodeHandle* child,
                       platform::NodeInfo* info) override {
    return Noted(real().OpenChild(folder, name, child, info), child, Below(folder, name));
  }
  NodeResult OpenFolder(const Text& path, NodeHandle* folder) override {
    return Noted(real().OpenFolder(path, folder), folder, path);
  }
  NodeResult MakeChildFolder(NodeHandle folder, const Text& name, const platform::FileSecurity* security,
                             NodeHandle* child) override {
    const NodeResult result = real().MakeChildFolder(folder, name, security, child);
    if (result == NodeResult::kDone) made.push_back(Below(folder, name));
    return Noted(result, child, Below(folder, name));
  }
  NodeResult OpenFile(NodeHandle folder, const Text& name, platform::FileAccess access, NodeHandle* file,
                      platform::NodeInfo* info) override {
    if (access == platform::FileAccess::kWrite || access == platform::FileAccess::kWriteNew)
      changed += "opened for writing: " + Escaped(Below(folder, name).bytes()) + "\n";
    return real().OpenFile(folder, name, access, file, info);
  }
  bool CopyFileData(NodeHandle source, NodeHandle target) override {
    changed += "file data copied\n";
    return real().CopyFileData(source, target);
  }
  bool SetFileAttributesOf(NodeHandle file, std::uint32_t attributes) override {
    changed += "attributes set\n";
    return real().SetFileAttributesOf(file, attributes);
  }
  bool RemoveStreamOf(NodeHandle file, const Text& stream) override {
    changed += "stream removed\n";
    return real().RemoveStreamOf(file, stream);
  }
  NodeResult RenameChild(NodeHandle folder, const Text& name, const Text& new_name) override {
    changed += "renamed: " + Escaped(Below(folder, name).bytes()) + "\n";
    return real().RenameChild(folder, name, new_name);
  }
  NodeResult ReplaceChild(NodeHandle folder, const Text& name, const Text& target_name) override {
    changed += "replaced: " + Escaped(Below(folder, target_name).bytes()) + "\n";
    return real().ReplaceChild(folder, name, target_name);
  }
  NodeResult DeleteChild(NodeHandle folder, const Text& name) override {
    changed += "deleted: " + Escaped(Below(folder, name).bytes()) + "\n";
    return real().DeleteChild(folder, name);
  }
  NodeResult MoveChild(NodeHandle folder, const Text& name, NodeHandle target,
                       const Text& new_name) override {
    changed += "moved: " + Escaped(Below(folder, name).bytes()) + "\n";
    return real().MoveChild(folder, name, target, new_name);
  }
  bool WriteNodeSecurity(NodeHandle node, const platform::FileSecurity& security) override {
    changed += "list written: " + Escaped(paths_[node].bytes()) + "\n";
    return real().WriteNodeSecurity(node, security);
  }
  void CloseNode(NodeHandle node) override {
    paths_.erase(node);
    real().CloseNode(node);
  }

  std::vector<Text> made;  // the folders made, in order
  std::string changed;     // every other change, one a line

 private:
  NodeResult Noted(NodeResult result, const NodeHandle* node, const Text& path) {
    if (result == NodeResult::kDone) paths_[*node] = path;
    return result;
  }
  Text Below(NodeHandle folder, const Text& name) {
    const Text& above = paths_[folder];
    return above.EndsWithChar('\\') ? above + name : JoinPath(above, name);
  }

  std::map<NodeHandle, Text> paths_;
};

// The drive and levels of a typed path as Windows reads them: "/" as "\",
// empty and "." levels dropped. False when a level goes up ("..") or the
// text starts with no drive: then no level may be made.
bool TypedLevels(const Text& typed, Text* drive, std::vector<Text>* levels) {
  const std::string& b = typed.bytes();
  if (b.size() < 2 || b[1] != ':') return false;
  *drive = Text(b.substr(0, 2)).Upper();
  for (const Text& part : SplitAtBackslashes(typed.Mid(2), /*slashes_too=*/true)) {
    if (part == "..") return false;
    if (!part.empty() && part != ".") levels->push_back(part);
  }
  return true;
}

// Removes everything in the folder open for reading as `folder_fd`: a
// folder's contents before the folder, never through a link.
void EmptyFolder(int folder_fd) {
  std::vector<std::string> names;
  platform::ForEachEntryName(folder_fd, [&](const char* name) {
    names.emplace_back(name);
    return false;
  });
  for (const std::string& name : names) {
    if (::unlinkat(folder_fd, name.c_str(), 0) == 0) continue;
    const int inner = ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner >= 0) {
      EmptyFolder(inner);
      ::close(inner);
    }
    ::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR);
  }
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
  HostFileSystem& files = input_files.get();
  // The drive is empty: made so, and emptied at the end of every input (one
  // that breaks a check ends the run).

  // What the drive holds before: folders and files, each in the root or in
  // the folder made before it.
  std::string folder = drive.root;
  std::vector<std::string> laid_out;
  const int entries = input.ConsumeIntegralInRange(0, 4);
  for (int k = 0; k < entries; ++k) {
    std::string name = input.ConsumeRandomLengthString(12);
    for (char& c : name) {
      if (c == '/' || c == '\0') c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "d" + std::to_string(k);
    const std::string path = (input.ConsumeBool() ? drive.root : folder) + "/" + name;
    if (input.ConsumeBool()) {
      if (::mkdir(path.c_str(), 0777) == 0) {
        folder = path;
        laid_out.push_back(path);
      }
    } else {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      const bool written = fd >= 0 && ::write(fd, "file", 4) == 4;
      if (fd >= 0) ::close(fd);
      if (written) laid_out.push_back(path);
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

  Answers answers(yes);
  DriveJournal journal(files);
  const int result = ValidateOrCreatePath(typed, journal, answers);
  const auto where = [&] {
    return "typed \"" + Escaped(typed.bytes()) + "\" gave " + std::to_string(result);
  };

  FUZZ_CHECK(result == kPathUsable || result == kPathDeclined || result == kPathInvalid ||
                 result == kPathCannotCreate,
             where());
  FUZZ_CHECK(files.OpenSearchCount() == 0 && files.OpenNodeCount() == 0, where());
  FUZZ_CHECK(journal.changed.empty(), where() + ", changed:\n" + journal.changed);
  // Each folder made is a level of the typed path, the ones above it those
  // before it, byte for byte as typed: made only when asked and answered
  // yes, and only for a path the picker then calls usable, or cannot make
  // whole.
  if (!journal.made.empty()) {
    // The typed path's levels, each with those above it, as the picker
    // reaches them below the drive's root: made folders are among them.
    Text typed_drive;
    std::vector<Text> typed_levels;
    std::map<std::string, Text> typed_paths;  // "a\\b" -> "b"
    if (TypedLevels(typed, &typed_drive, &typed_levels)) {
      std::string joined;
      for (const Text& level : typed_levels) {
        joined += (joined.empty() ? "" : "\\") + level.bytes();
        typed_paths[joined] = level;
      }
    }
    for (const Text& made : journal.made) {
      const auto what = [&] { return where() + ", made " + Escaped(made.bytes()); };
      FUZZ_CHECK(result == kPathUsable || result == kPathCannotCreate, what());
      FUZZ_CHECK(answers.asked == 1 && yes, what());
      const auto level = typed_paths.find(made.Mid(3).bytes());
      FUZZ_CHECK(made.size() > 3 && made.Left(2).Upper() == typed_drive && made.bytes()[2] == '\\' &&
                     level != typed_paths.end(),
                 what() + ": no level of the typed path");
      const Text& name = level->second;
      FUZZ_CHECK(IsValidFolderName(name) && platform::host_cp936::IsText(name.bytes()), what());
    }
  }
  // Nothing was lost: the picker deletes, renames and moves nothing (above),
  // and what was there is.
  struct stat st;
  for (const std::string& path : laid_out)
    FUZZ_CHECK(::lstat(path.c_str(), &st) == 0, where() + ", lost " + Escaped(path));
  // Usable means there; anything else was said in a box, a refusal aside.
  if (result == kPathUsable) FUZZ_CHECK(files.Exists(typed), where());
  FUZZ_CHECK(answers.warned == (result == kPathInvalid || result == kPathCannotCreate ? 1 : 0), where());
  // The drive is left empty for the next input.
  const int root_fd = ::open(drive.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(root_fd >= 0, "the drive's root cannot be opened");
  EmptyFolder(root_fd);
  ::close(root_fd);
  return 0;
}
