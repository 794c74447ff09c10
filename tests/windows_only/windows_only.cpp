/*
 * Puts real folders, an install and a running program on the machine for tests, and clears trees
 * away again. ProtectedFolder supplies a base folder, PreparedInstall builds an install below a
 * base with the program's own folder preparation, and RunningCopy keeps a program running from a
 * given path until it is destroyed. Setup problems are recorded as non-fatal test failures, so the
 * test goes on and has to check what it got. Tree removal reports nothing, even when something
 * stays behind.
 */
#include "tests/windows_only/windows_only.h"

#include "core/held_folders.h"
#include "core/install_folder.h"
#include "core/install_run.h"
#include "platform/file_security.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_data.h"
#include "tests/support/test_machine.h"
#include "tests/support/test_files.h"
#include "tests/support/wide_text.h"

namespace quorin::windows_only {
namespace {

using testing::Narrow;
using testing::Wide;

// Gives `path` (not a link) the list of a folder under Program Files, so
// that administrators may list and delete it again.
void LetAdministratorsIn(const std::wstring& path) {
  testing::SystemTestFiles().SetSecurity(Narrow(path), platform::ProgramFilesSecurity());
}

// Deletes depth first. `let_in` allows one change of the access list for this path: the retry
// passes false, so an item that still cannot be deleted ends the attempt instead of recursing
// forever.
void RemoveTree(const std::wstring& path, bool let_in) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // Windows refuses to delete a read-only file, so the attribute goes first.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!DeleteFileW(path.c_str()) && let_in && !link) {
      LetAdministratorsIn(path);
      RemoveTree(path, false);
    }
    return;
  }
  // A junction or directory link is removed as itself further down; listing it would delete the
  // contents of its target.
  if (!link) {
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED && let_in) {
      LetAdministratorsIn(path);
      RemoveTree(path, false);
      return;
    }
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        // Following "." or ".." would recurse without end or climb out of the tree. Each child
        // gets its own permission to change the list, even when the parent has used up its own.
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name, true);
      } while (FindNextFileW(search, &data));
      FindClose(search);
    }
  }
  if (!RemoveDirectoryW(path.c_str()) && let_in && !link) {
    LetAdministratorsIn(path);
    RemoveDirectoryW(path.c_str());
  }
}

}  // namespace

// An empty path, such as PreparedInstall returns on failure, is ignored, as is a path that doesn't
// exist.
void RemoveTree(const Text& path) {
  if (!path.empty()) RemoveTree(Wide(path), true);
}

ProtectedFolder::ProtectedFolder() {
  // Shared by all instances, so process 1234 gets ...-1234-1, then ...-1234-2. A name left over
  // from an earlier process with the same id just moves on to the next number; other errors end
  // the loop at once.
  static unsigned counter = 0;
  for (int tries = 0; tries < 100 && path_.empty(); ++tries) {
    const Text path = Text::Format("C:\\quorin-windows-only-%lu-%u", GetCurrentProcessId(), ++counter);
    if (CreateDirectoryW(Wide(path).c_str(), nullptr)) {
      path_ = path;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  if (path_.empty()) {
    ADD_FAILURE() << "cannot make a folder in C:\\: " << LastError();
    return;
  }
  // C:\ lets Authenticated Users change what they make in it: this one is
  // the administrators' alone, as a Program Files folder is.
  if (testing::SystemTestFiles().SetSecurity(path_, platform::ProgramFilesSecurity()) !=
      platform::SecurityResult::kDone) {
    ADD_FAILURE() << "cannot protect " << path_.bytes();
  }
}

// Reads the thread's code at the moment of the call, so call it before another Windows call can
// overwrite it.
std::string LastError() { return "error " + std::to_string(GetLastError()); }

// Returns the path as FolderPath gives it, not `base` with a name appended, or an empty text after
// a recorded failure.
Text PreparedInstall(const Text& base) {
  FolderPath install;
  if (!ReadInstallFolder(base + "\\Quorin", &install)) {
    ADD_FAILURE() << "no install folder below " << base.bytes();
    return Text();
  }
  testing::ScriptedMessageBoxes boxes;
  HeldFolder made;
  if (PrepareInstallFolders(install, platform::SystemFileSystem(), boxes, &made) !=
      FolderPreparation::kReady) {
    ADD_FAILURE() << "the install folder below " << base.bytes() << " was not made";
    return Text();
  }
  const Text path = install.ToText();
  if (!testing::WriteFile(path + "\\Quorin2010.arx", "module")) {
    ADD_FAILURE() << "cannot write into " << path.bytes();
    return Text();
  }
  return path;
}

RunningCopy::RunningCopy(const Text& exe) {
  if (!CopyFileW(Wide(testing::SleeperExePath()).c_str(), Wide(exe).c_str(), FALSE)) {
    ADD_FAILURE() << "cannot copy the sleeper to " << exe.bytes() << ": " << LastError();
    return;
  }
  // Marked ready in a scratch file of its own, not in the folder it runs from.
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring ready = std::wstring(temp) + L"quorin-sleeper-ready-" +
                             std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(GetTickCount64());
  // Kept in a writable string because CreateProcessW may modify its command line; the quotes keep
  // paths with spaces whole.
  std::wstring command = L"\"" + Wide(exe) + L"\" --ready \"" + ready + L"\" 120";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(Wide(exe).c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start " << exe.bytes() << ": " << LastError();
    return;
  }
  CloseHandle(process.hThread);
  process_ = process.hProcess;
  // Bounded: it marks itself ready at once, or has ended.
  for (int waited = 0; GetFileAttributesW(ready.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 10) {
    // The 10 ms wait on the process is also the pause between looks at the ready file, so an early
    // exit is noticed at once; the limit is about 30 seconds.
    if (waited > 30000 || WaitForSingleObject(process_, 10) == WAIT_OBJECT_0) {
      ADD_FAILURE() << exe.bytes() << " never got ready";
      break;
    }
  }
  DeleteFileW(ready.c_str());
}

RunningCopy::~RunningCopy() {
  if (process_ == nullptr) return;
  TerminateProcess(process_, 1);
  // TerminateProcess returns before the process is gone, and its exe cannot be deleted while it
  // runs, so wait before the folder is cleared.
  WaitForSingleObject(process_, INFINITE);
  CloseHandle(process_);
}

}  // namespace quorin::windows_only
