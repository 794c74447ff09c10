// The payload copy over a payload of about 500 MB: 80 top-level files of
// 6 MB and an extension drawing library of 40 files of 512 KB. Times
// CopyPayloadFiles + CopyExtensionLibrary against `cp -r` of the same files
// on the same disk (under Wine, /bin/cp started through Wine's own spawn
// call), against a plain loop of the backend's own copy (each file opened
// from its folder's handle, the data copied handle to handle, as the
// installer does) and against a loop of the system's CopyFile; best of five
// rounds each, in alternating order, with a warm page cache. Removes every
// file it made.
//   payload_copy_bench [WORK_FOLDER]   (a Windows path; the temp folder if none)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/install_ui.h"
#include "core/held_folders.h"
#include "core/payload_copy.h"
#include "platform/files.h"
#include "tests/support/program_files.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/support/wine_side.h"
#else
#include <unistd.h>

#include "platform/host/host_files.h"
#endif

namespace {

using quorin::Text;
using quorin::platform::DirEntry;
using quorin::testing::DirSearch;

constexpr int kTopFiles = 80;
constexpr size_t kTopFileSize = 6 << 20;
constexpr int kLibraryFiles = 40;
constexpr size_t kLibraryFileSize = 512 << 10;
constexpr int kRounds = 5;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class NoProgress final : public quorin::ProgressBar {
 public:
  void StepIt() override {}
};

// Any box is a failed run: count it and stop the pass.
class CountingBoxes final : public quorin::MessageBoxes {
 public:
  void ShowOk(const Text& text, const Text&) override {
    ++shown;
    std::fprintf(stderr, "box: %s\n", text.c_str());
  }
  quorin::BoxAnswer AskAbortRetryIgnore(const Text& text, const Text&) override {
    ++shown;
    std::fprintf(stderr, "box: %s\n", text.c_str());
    return quorin::BoxAnswer::kAbort;
  }
  bool AskYesNo(const Text& text, const Text&) override {
    ++shown;
    std::fprintf(stderr, "box: %s\n", text.c_str());
    return false;
  }
  int shown = 0;
};

#ifdef _WIN32
bool UnderWine() { return quorin::wine::IsRunning(); }
bool RunUnix(std::vector<std::string> args) { return quorin::wine::RunUnixProgram(std::move(args)); }
std::string UnixPath(const Text& path) { return quorin::wine::UnixPath(path); }
std::string NativePath(const Text& path) { return path.bytes(); }
bool RemoveFolder(const Text& path) { return RemoveDirectoryA(path.c_str()) != FALSE; }
bool CanRunCp() { return UnderWine(); }
bool RunCp(const std::string& from, const std::string& to) { return RunUnix({"/bin/cp", "-r", from, to}); }
void Sync() {
  if (UnderWine()) RunUnix({"/bin/sync"});
}

Text DefaultWorkFolder() {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  return Text::Format("%squorin-payload-bench-%lu", temp, GetCurrentProcessId());
}
const char* kBackend = "win32";
#else
std::string UnixPath(const Text& path) { return quorin::platform::HostSystemFileSystem().ToHostPath(path); }
std::string NativePath(const Text& path) { return UnixPath(path); }
bool RemoveFolder(const Text& path) { return ::rmdir(UnixPath(path).c_str()) == 0; }
bool CanRunCp() { return true; }
bool RunCp(const std::string& from, const std::string& to) {
  const std::string command = "cp -r '" + from + "' '" + to + "'";
  return std::system(command.c_str()) == 0;
}
void Sync() { ::sync(); }

Text DefaultWorkFolder() {
  const char* temp = std::getenv("TMPDIR");
  const std::string folder =
      std::string(temp && *temp ? temp : "/tmp") + "/quorin-payload-bench-" + std::to_string(::getpid());
  return quorin::platform::HostFileSystem::ToWindowsPath(folder);
}
const char* kBackend = "host";
#endif

bool WriteBytes(const Text& path, const std::vector<char>& bytes) {
  FILE* file = std::fopen(NativePath(path).c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

std::vector<char> Noise(size_t size, std::uint64_t seed) {
  std::vector<char> bytes(size);
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (size_t i = 0; i < size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    for (size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<char>(x >> (8 * k));
  }
  return bytes;
}

// Deletes a folder and everything below it; false when something stays.
bool RemoveTree(quorin::testing::TestFiles& files, const Text& folder) {
  std::vector<DirEntry> entries;
  {
    DirSearch search(files, folder + "\\*.*");
    for (bool more = search.valid(); more; more = search.Next()) entries.push_back(search.entry());
  }
  bool removed = true;
  for (const DirEntry& entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    const Text path = folder + "\\" + entry.name;
    if (entry.attributes & quorin::platform::kAttrDirectory) {
      removed = RemoveTree(files, path) && removed;
    } else {
      files.SetAttributes(path, quorin::platform::kAttrNormal);
      removed = files.RemoveFile(path) && removed;
    }
  }
  return RemoveFolder(folder) && removed;
}

// The files below `folder` (one level of sub-folders) and their bytes.
void Count(quorin::testing::TestFiles& files, const Text& folder, int* count, std::uint64_t* bytes) {
  DirSearch search(files, folder + "\\*.*");
  for (bool more = search.valid(); more; more = search.Next()) {
    const DirEntry& entry = search.entry();
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.attributes & quorin::platform::kAttrDirectory) {
      Count(files, folder + "\\" + entry.name, count, bytes);
    } else {
      ++*count;
      FILE* file = std::fopen(NativePath(folder + "\\" + entry.name).c_str(), "rb");
      if (file != nullptr) {
        std::fseek(file, 0, SEEK_END);
        *bytes += static_cast<std::uint64_t>(std::ftell(file));
        std::fclose(file);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Text work = argc > 1 ? Text(argv[1]) : DefaultWorkFolder();
  // The installer's calls see a program that lies in the work folder.
  quorin::testing::ProgramFiles files(work + "\\SetUp.exe");
  const Text payload = work + "\\Data";
  const Text library = payload + "\\" + quorin::kExtensionLibraryFolder;
  if (!files.MakeDirectory(work) || !files.MakeDirectory(payload) || !files.MakeDirectory(library)) {
    std::fprintf(stderr, "cannot make %s\n", payload.c_str());
    return 1;
  }

  int status = 0;
  std::uint64_t payload_bytes = 0;
  for (int i = 0; i < kTopFiles && status == 0; ++i) {
    if (!WriteBytes(Text::Format("%s\\Q%02d.arx", payload.c_str(), i), Noise(kTopFileSize, i + 1)))
      status = 1;
    payload_bytes += kTopFileSize;
  }
  for (int i = 0; i < kLibraryFiles && status == 0; ++i) {
    if (!WriteBytes(Text::Format("%s\\B%02d.dwg", library.c_str(), i), Noise(kLibraryFileSize, 1000 + i)))
      status = 1;
    payload_bytes += kLibraryFileSize;
  }
  if (status != 0) std::fprintf(stderr, "cannot write the payload below %s\n", payload.c_str());

  const bool with_cp = status == 0 && CanRunCp() && !UnixPath(work).empty();
  double installer = 1e300, plain = 1e300, handles = 1e300, cp = 1e300;
  NoProgress bar;
  CountingBoxes boxes;
  for (int round = -1; round < kRounds && status == 0; ++round) {
    // Round -1 only warms the cache. The order alternates from round to round.
    const bool warm_up = round < 0;
    std::vector<std::function<void()>> runs;
    runs.push_back([&] {
      const Text dest = Text::Format("%s\\install-%d", work.c_str(), round + 1);
      const quorin::PayloadCopyJob job{dest, bar};
      const double t = Seconds([&] {
        if (quorin::CopyPayloadFiles(job, files, boxes)) quorin::CopyExtensionLibrary(job, files, boxes);
      });
      int count = 0;
      std::uint64_t bytes = 0;
      Count(files, dest, &count, &bytes);
      if (boxes.shown != 0 || count != kTopFiles + kLibraryFiles || bytes != payload_bytes) {
        std::fprintf(stderr, "the installer copied %d files, %llu bytes\n", count,
                     static_cast<unsigned long long>(bytes));
        status = 1;
      }
      if (!warm_up) installer = std::min(installer, t);
      RemoveTree(files, dest);
      Sync();
    });
    runs.push_back([&] {
      const Text dest = Text::Format("%s\\plain-%d", work.c_str(), round + 1);
      const Text dest_library = dest + "\\" + quorin::kExtensionLibraryFolder;
      const double t = Seconds([&] {
        files.MakeDirectory(dest);
        files.MakeDirectory(dest_library);
        for (int i = 0; i < kTopFiles; ++i) {
          files.CopyFileTo(Text::Format("%s\\Q%02d.arx", payload.c_str(), i),
                           Text::Format("%s\\Q%02d.arx", dest.c_str(), i), false);
        }
        for (int i = 0; i < kLibraryFiles; ++i) {
          files.CopyFileTo(Text::Format("%s\\B%02d.dwg", library.c_str(), i),
                           Text::Format("%s\\B%02d.dwg", dest_library.c_str(), i), false);
        }
      });
      if (!warm_up) plain = std::min(plain, t);
      RemoveTree(files, dest);
      Sync();
    });
    runs.push_back([&] {
      // The backend's own copy, as the installer reaches it: each file
      // opened from its folder's handle, the data copied handle to handle.
      const Text dest = Text::Format("%s\\handles-%d", work.c_str(), round + 1);
      const double t = Seconds([&] {
        quorin::platform::OpenNode from, from_library, to, to_library;
        quorin::OpenFolderFromRoot(files, payload, &from);
        quorin::OpenFolderFromRoot(files, library, &from_library);
        quorin::OpenOrMakeFolder(files, dest, &to);
        quorin::OpenOrMakeSubfolder(files, to, quorin::kExtensionLibraryFolder, nullptr, &to_library);
        const auto copy = [&](const quorin::platform::OpenNode& source_folder,
                              const quorin::platform::OpenNode& target_folder, const Text& name) {
          quorin::platform::OpenNode source, target;
          quorin::platform::NodeInfo info;
          quorin::OpenSingleFile(files, source_folder, name, quorin::platform::FileAccess::kRead, &source,
                                 &info);
          quorin::OpenSingleFile(files, target_folder, name, quorin::platform::FileAccess::kWrite, &target,
                                 &info);
          files.CopyFileData(source.get(), target.get());
        };
        for (int i = 0; i < kTopFiles; ++i) copy(from, to, Text::Format("Q%02d.arx", i));
        for (int i = 0; i < kLibraryFiles; ++i) copy(from_library, to_library, Text::Format("B%02d.dwg", i));
      });
      if (!warm_up) handles = std::min(handles, t);
      RemoveTree(files, dest);
      Sync();
    });
    if (with_cp) {
      runs.push_back([&] {
        const Text dest = Text::Format("%s\\cp-%d", work.c_str(), round + 1);
        // cp -r of the payload folder makes the destination with the library in it.
        const double t = Seconds([&] {
          if (!RunCp(UnixPath(payload), UnixPath(work) + "/cp-" + std::to_string(round + 1))) status = 1;
        });
        if (!warm_up) cp = std::min(cp, t);
        RemoveTree(files, dest);
        Sync();
      });
    }
    const size_t n = runs.size();
    for (size_t k = 0; k < n; ++k) runs[(k + static_cast<size_t>(round + 1)) % n]();
  }

  std::printf("payload copy benchmark, %s backend\n", kBackend);
  std::printf("  payload: %d files of %zu KB + library of %d files of %zu KB = %.0f MB, in %s\n", kTopFiles,
              kTopFileSize >> 10, kLibraryFiles, kLibraryFileSize >> 10, payload_bytes / 1048576.0,
              payload.c_str());
  if (status == 0) {
    const double mb = payload_bytes / 1048576.0;
    std::printf("  CopyPayloadFiles + CopyExtensionLibrary: %.3f s (%.0f MB/s), best of %d\n", installer,
                mb / installer, kRounds);
    std::printf("  plain loop of the backend's copy call:   %.3f s (%.0f MB/s)\n", handles, mb / handles);
    std::printf("  plain loop of the system's CopyFile:     %.3f s (%.0f MB/s)\n", plain, mb / plain);
    if (with_cp) {
      std::printf("  cp -r on the same disk:                  %.3f s (%.0f MB/s)\n", cp, mb / cp);
      std::printf("  installer / cp: %.2f\n", installer / cp);
    } else {
      std::printf("  cp: not available on this system\n");
    }
    std::printf("  installer / plain loop: %.2f\n", installer / handles);
    std::printf("  installer / CopyFile loop: %.2f\n", installer / plain);
  }
  if (!RemoveTree(files, work)) {
    std::fprintf(stderr, "could not remove all of %s\n", work.c_str());
    status = 1;
  }
  return status;
}
