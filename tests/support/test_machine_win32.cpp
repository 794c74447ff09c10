#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_security.h"
#include "tests/support/test_data.h"
#include "tests/support/test_files.h"
#include "tests/support/test_keys.h"
#include "tests/support/test_machine.h"
#include "tests/support/wide_text.h"
#include "tests/support/wine_side.h"

// Files, folders and registry values are made and read with the wide calls,
// texts converted with code page 936: the same machine whatever the
// system's code page.
namespace quorin::testing {
namespace {

void DeleteTree(HKEY root, const char* path) { RegDeleteTreeA(root, path); }

std::string WineDosDevice(char letter) {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr || *prefix == '\0') return std::string();
  return std::string(prefix) + "/dosdevices/" + static_cast<char>(letter - 'A' + 'a') + ":";
}

// Starts `command_line` and waits until the file `ready` appears; the
// process handle, or null when it does not start or never gets ready.
HANDLE StartAndWait(const Text& program, const Text& command_line, const Text& ready) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::wstring command = Wide(command_line);
  if (!CreateProcessW(Wide(program).c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return nullptr;
  }
  CloseHandle(process.hThread);
  const std::wstring ready_path = Wide(ready);
  for (int waited = 0; GetFileAttributesW(ready_path.c_str()) == INVALID_FILE_ATTRIBUTES; waited += 10) {
    if (waited > 30000 || WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
      CloseHandle(process.hProcess);
      return nullptr;
    }
  }
  return process.hProcess;
}

}  // namespace

bool OnHostBackend() { return false; }

bool UnderWine() { return wine::IsRunning(); }

bool UnderWineAsRoot() {
  if (!wine::IsRunning()) return false;
  // Wine keeps the read-only attribute in the Unix permissions, which root
  // ignores: a read-only file that opens for writing tells.
  static const bool as_root = [] {
    const Text folder = MakeScratchFolder();
    const Text probe = folder + "\\read-only-probe";
    WriteFile(probe, "x");
    const std::wstring wide_probe = Wide(probe);
    SetFileAttributesW(wide_probe.c_str(), FILE_ATTRIBUTE_READONLY);
    const HANDLE file = CreateFileW(wide_probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool writable = file != INVALID_HANDLE_VALUE;
    if (writable) CloseHandle(file);
    SetFileAttributesW(wide_probe.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide_probe.c_str());
    RemoveDirectoryW(Wide(folder).c_str());
    return writable;
  }();
  return as_root;
}

void ResetRegistry() {
  for (const TestKey& key : kTestKeys)
    DeleteTree(key.local_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key.path);
}

// The fixture (REGEDIT4, code page 936) as a UTF-16 .reg file of version
// 5.00, which regedit reads the same whatever the system's code page; its
// Windows path, or empty when it cannot be made.
Text Utf16Fixture(const std::string& name) {
  bool ok = false;
  std::string text = ReadFile(FixturePath(name + ".reg"), &ok);
  const std::string header = "REGEDIT4";
  if (!ok || text.compare(0, header.size(), header) != 0) {
    ADD_FAILURE() << "fixture " << name << " is no REGEDIT4 file";
    return Text();
  }
  // Binary values of string types hold code page 936 bytes in REGEDIT4 and
  // UTF-16 in version 5.00: no fixture may have one.
  if (text.find("=hex(") != std::string::npos) {
    ADD_FAILURE() << "fixture " << name << " has a typed hex value";
    return Text();
  }
  text.replace(0, header.size(), "Windows Registry Editor Version 5.00");
  std::wstring wide;
  if (!platform::cp936::ToWide(Text(text), &wide)) {
    ADD_FAILURE() << "fixture " << name << " is no code page 936 text";
    return Text();
  }
  wide.insert(wide.begin(), L'\xFEFF');
  const Text path = MakeScratchFolder() + "\\fixture.reg";
  const std::string bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
  return WriteFile(path, bytes) ? path : Text();
}

void LoadRegistryFixture(const std::string& name) {
  ResetRegistry();
  const Text fixture = Utf16Fixture(name);
  if (fixture.empty()) return;
  // Under a loaded Wine a process start now and then fails for a moment;
  // a few tries tell that from a regedit that is really missing.
  PROCESS_INFORMATION process = {};
  DWORD start_error = 0;
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    std::wstring command = L"regedit.exe /s \"" + Wide(fixture) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process) != FALSE;
    if (!started) start_error = GetLastError();
  }
  if (!started) {
    ADD_FAILURE() << "cannot start regedit for " << name << " (error " << start_error << ")";
  } else {
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
      ADD_FAILURE() << "regedit did not finish importing " << name;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  const std::wstring path = Wide(fixture);
  DeleteFileW(path.c_str());
  RemoveDirectoryW(path.substr(0, path.rfind(L'\\')).c_str());
}

Text MakeScratchFolder() {
  static unsigned counter = 0;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // Windows may give the temporary folder by its short name
  // ("C:\Users\RUNNER~1\..."); the folders' final paths have the long one.
  wchar_t long_temp[MAX_PATH] = {};
  const DWORD long_length = GetLongPathNameW(temp, long_temp, MAX_PATH);
  if (long_length > 0 && long_length < MAX_PATH) std::wcscpy(temp, long_temp);
  for (;;) {
    const Text path = Narrow(temp) + Text::Format("quorin-test-%lu-%u", GetCurrentProcessId(), ++counter);
    if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return Text();
  }
}

bool WriteFile(const Text& path, const std::string& bytes) {
  FILE* file = _wfopen(Wide(path).c_str(), L"wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

std::string ReadFile(const Text& path, bool* ok) {
  std::string bytes;
  FILE* file = _wfopen(Wide(path).c_str(), L"rb");
  if (ok) *ok = file != nullptr;
  if (!file) return bytes;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

bool WriteStream(const Text& path, const Text& name, const std::string& bytes) {
  // Wine has no named streams: "file:name" would be a name of its own there.
  return !UnderWine() && WriteFile(path + ":" + name, bytes);
}

StreamMap ReadStreams(const Text& path) {
  StreamMap streams;
  WIN32_FIND_STREAM_DATA found = {};
  const HANDLE search = FindFirstStreamW(Wide(path).c_str(), FindStreamInfoStandard, &found, 0);
  if (search == INVALID_HANDLE_VALUE) return streams;
  do {
    // ":name:$DATA"; the main stream is "::$DATA".
    const std::wstring listed = found.cStreamName;
    const size_t type = listed.rfind(L':');
    if (listed.size() > 1 && listed[0] == L':' && type != std::wstring::npos && type > 1) {
      const Text name = Narrow(listed.substr(1, type - 1));
      streams[name.bytes()] = ReadFile(path + ":" + name);
    }
  } while (FindNextStreamW(search, &found));
  FindClose(search);
  return streams;
}

namespace {

// FILETIME counts 100 ns from 1601; Unix time seconds from 1970.
constexpr std::int64_t kFileTimeTicks = 10000000;
constexpr std::int64_t kSecondsTo1970 = 11644473600;

}  // namespace

bool SetLastWriteTime(const Text& path, std::int64_t seconds) {
  const HANDLE file = CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::uint64_t ticks = static_cast<std::uint64_t>((seconds + kSecondsTo1970) * kFileTimeTicks);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const bool set = SetFileTime(file, nullptr, nullptr, &time) != FALSE;
  CloseHandle(file);
  return set;
}

std::int64_t LastWriteTime(const Text& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  const std::uint64_t ticks = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                              data.ftLastWriteTime.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / kFileTimeTicks) - kSecondsTo1970;
}

bool WriteWideText(platform::KeyHandle root, const Text& key_path, const Text& name,
                   const std::u16string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyW(reinterpret_cast<HKEY>(root), Wide(key_path).c_str(), &key) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring wide(text.begin(), text.end());
  const LONG result =
      RegSetValueExW(key, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                     static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

bool ReadStoredValue(platform::KeyHandle root, const Text& key_path, const Text& name, std::uint32_t* type,
                     std::string* bytes) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(reinterpret_cast<HKEY>(root), Wide(key_path).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  const std::wstring value_name = Wide(name);
  DWORD value_type = 0;
  DWORD size = 0;
  LONG result = RegQueryValueExW(key, value_name.c_str(), nullptr, &value_type, nullptr, &size);
  std::string data(size, '\0');
  if (result == ERROR_SUCCESS && size > 0) {
    result = RegQueryValueExW(key, value_name.c_str(), nullptr, &value_type,
                              reinterpret_cast<BYTE*>(&data[0]), &size);
    data.resize(size);
  }
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return false;
  *type = value_type;
  *bytes = data;
  return true;
}

Text MakeFileNamedOutsideCp936(const Text& folder, const std::string& bytes) {
  // 가각 (Hangul): code page 936 has neither character.
  const std::wstring path = Wide(folder) + L"\\\xAC00\xAC01.txt";
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Text();
  DWORD written = 0;
  const bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok ? Text("??.txt") : Text();
}

bool MakeWideNamedKey(platform::KeyHandle root, const Text& parent_path, const std::u16string& name) {
  const std::wstring path = Wide(parent_path) + L"\\" + std::wstring(name.begin(), name.end());
  HKEY key = nullptr;
  if (RegCreateKeyW(reinterpret_cast<HKEY>(root), path.c_str(), &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

long OpenPlatformHandleCount() {
  DWORD count = 0;
  // Wine answers 0 whatever the process holds: a count no running Windows
  // process has, so no count at all.
  if (!GetProcessHandleCount(GetCurrentProcess(), &count) || count == 0) return -1;
  return static_cast<long>(count);
}

namespace {

// A mount point's REPARSE_DATA_BUFFER: the header and the two names,
// each followed by its NUL, the lengths without it.
struct MountPointData {
  DWORD ReparseTag;
  WORD ReparseDataLength;
  WORD Reserved;
  WORD SubstituteNameOffset;
  WORD SubstituteNameLength;
  WORD PrintNameOffset;
  WORD PrintNameLength;
  WCHAR PathBuffer[1];
};
constexpr DWORD kReparseHeaderSize = 8;  // up to and with Reserved

// Makes the new folder `link` a junction to the folder `target` (a full
// path); removes it again when the reparse point cannot be set.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  const std::wstring substitute = L"\\??\\" + target;
  const size_t names = (substitute.size() + 1 + target.size() + 1) * sizeof(wchar_t);
  std::vector<LONGLONG> buffer((offsetof(MountPointData, PathBuffer) + names) / sizeof(LONGLONG) + 1);
  auto* data = reinterpret_cast<MountPointData*>(buffer.data());
  data->ReparseTag = IO_REPARSE_TAG_MOUNT_POINT;
  data->ReparseDataLength =
      static_cast<WORD>(offsetof(MountPointData, PathBuffer) - kReparseHeaderSize + names);
  data->SubstituteNameOffset = 0;
  data->SubstituteNameLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  data->PrintNameOffset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
  data->PrintNameLength = static_cast<WORD>(target.size() * sizeof(wchar_t));
  std::memcpy(data->PathBuffer, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(data->PathBuffer + substitute.size() + 1, target.c_str(),
              (target.size() + 1) * sizeof(wchar_t));

  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  const HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD returned = 0;
  const bool set =
      folder != INVALID_HANDLE_VALUE &&
      DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data, kReparseHeaderSize + data->ReparseDataLength,
                      nullptr, 0, &returned, nullptr);
  if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
  if (!set) RemoveDirectoryW(link.c_str());
  return set;
}

}  // namespace

bool MakeLinkOfKind(const Text& link, const Text& target, LinkKind kind) {
  if (wine::IsRunning()) return false;
  const std::wstring wide_link = Wide(link);
  wchar_t full[32768];
  const DWORD length = GetFullPathNameW(Wide(target).c_str(), 32768, full, nullptr);
  if (length == 0 || length >= 32768) return false;
  const std::wstring wide_target(full, length);
  switch (kind) {
    case LinkKind::kJunction:
      return MakeJunction(wide_link, wide_target);
    case LinkKind::kFolderSymlink:
      return CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0;
    case LinkKind::kFileSymlink:
      return CreateSymbolicLinkW(wide_link.c_str(), wide_target.c_str(), 0) != 0;
  }
  return false;
}

bool MakeLink(const Text& link, const Text& target) {
  if (!wine::IsRunning()) {
    const DWORD attributes = GetFileAttributesW(Wide(target).c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return MakeLinkOfKind(link, target, folder ? LinkKind::kJunction : LinkKind::kFileSymlink);
  }
  // Wine names a path that does not exist yet too (in UTF-8 on the Unix side).
  const std::string unix_link = wine::UnixPath(link);
  const std::string unix_target = wine::UnixPath(target);
  if (unix_link.empty() || unix_target.empty()) return false;
  return wine::RunUnixProgram({"/bin/ln", "-s", unix_target, unix_link});
}

bool MakeHardLink(const Text& link, const Text& target) {
  return CreateHardLinkW(Wide(link).c_str(), Wide(target).c_str(), nullptr) != FALSE;
}

bool RenameForTest(const Text& from, const Text& to) {
  return MoveFileW(Wide(from).c_str(), Wide(to).c_str()) != FALSE;
}

void MarkReparsePoint(const Text&, std::uint32_t) {}

namespace {

// On Windows: `entry` put first in the list of `path`, which keeps its other
// entries, and the owner `owner` when one is given (any SID: an
// administrator holding the restore privilege may name anyone).
bool AddToList(const Text& path, const platform::AccessEntry& entry, const char* owner) {
  TestFiles& files = SystemTestFiles();
  platform::FileSecurity security;
  if (!files.GetSecurity(path, &security)) return false;
  security.entries.insert(security.entries.begin(), entry);
  if (owner != nullptr) security.owner = owner;
  return files.SetSecurity(path, security) == platform::SecurityResult::kDone;
}

constexpr std::uint32_t kInheritedBelow = platform::kInheritToFiles | platform::kInheritToFolders;
// A standard user's stand-in as an owner: Anonymous Logon, as Wine reports
// the files of another Unix account.
const char kAnotherUserSid[] = "S-1-5-7";

}  // namespace

bool LetEveryoneChange(const Text& path) {
  if (!UnderWine()) {
    return AddToList(path, {true, kInheritedBelow, platform::kAccessModify, platform::kSidEveryone}, nullptr);
  }
  const std::string unix_path = wine::UnixPath(path);
  return !unix_path.empty() && wine::RunUnixProgram({"/bin/chmod", "0777", unix_path});
}

bool GiveToAnotherUser(const Text& path) {
  if (!UnderWine()) {
    return AddToList(path, {true, kInheritedBelow, platform::kAccessModify, platform::kSidAuthenticatedUsers},
                     kAnotherUserSid);
  }
  const std::string unix_path = wine::UnixPath(path);
  return !unix_path.empty() && wine::RunUnixProgram({"/bin/chown", "1234:1234", unix_path});
}

namespace {

// True when the file `path` ("R:\\name") opens, and its handle's final
// path names it through the drive `letter`, as the programs' own
// comparisons of folders will.
bool ShowsThroughLetter(const std::wstring& path, char letter) {
  const HANDLE file =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  wchar_t final_path[MAX_PATH + 8] = {};
  const DWORD length = GetFinalPathNameByHandleW(file, final_path, MAX_PATH + 8, FILE_NAME_NORMALIZED);
  CloseHandle(file);
  // "\\?\R:\\..."
  return length >= 6 && length < MAX_PATH + 8 &&
         (final_path[4] == static_cast<wchar_t>(letter) ||
          final_path[4] == static_cast<wchar_t>(letter + ('a' - 'A')));
}

}  // namespace

Text MapScratchDrive(const Text& folder) {
  const DWORD used = GetLogicalDrives();
  char letter = 'R';
  while (letter <= 'Y' && (used & (1u << (letter - 'A'))) != 0) ++letter;
  if (letter > 'Y') return Text();
  const Text drive = Text::Format("%c:", letter);
  if (UnderWine()) {
    // Wine finds its drives in the prefix's dosdevices folder, not among
    // the DOS devices that DefineDosDevice makes.
    const std::string target = wine::UnixPath(folder);
    const std::string link = WineDosDevice(letter);
    if (target.empty() || link.empty() || !wine::RunUnixProgram({"/bin/ln", "-s", target, link})) {
      return Text();
    }
    // Wine reads its drives again only once a second: until then the
    // letter may still lead to the folder it had before, and a handle's
    // final path may still name the folder by another drive. Wait,
    // bounded, until a file made for it shows through the letter and its
    // handle's final path names the letter too.
    static unsigned marks = 0;
    const Text mark = Text::Format("drive-mark-%lu-%u", GetCurrentProcessId(), ++marks);
    if (!WriteFile(folder + "\\" + mark, "")) return Text();
    const std::wstring through_letter = Wide(drive + "\\" + mark);
    bool shows = false;
    for (int tries = 0; tries < 200 && !shows; ++tries) {
      shows = ShowsThroughLetter(through_letter, letter);
      if (!shows) Sleep(25);
    }
    DeleteFileW(Wide(folder + "\\" + mark).c_str());
    return shows ? drive : Text();
  }
  return DefineDosDeviceW(0, Wide(drive).c_str(), Wide(folder).c_str()) ? drive : Text();
}

void UnmapScratchDrive(const Text& drive) {
  if (drive.empty()) return;
  if (UnderWine()) {
    wine::RunUnixProgram({"/bin/rm", "-f", WineDosDevice(drive.bytes()[0])});
    // As above: wait, bounded, until the letter leads nowhere.
    for (int tries = 0;
         tries < 200 && GetFileAttributesW(Wide(drive + "\\").c_str()) != INVALID_FILE_ATTRIBUTES; ++tries) {
      Sleep(25);
    }
  } else {
    DefineDosDeviceW(DDD_REMOVE_DEFINITION, Wide(drive).c_str(), nullptr);
  }
}

OtherProcess OtherProcess::Named(const Text& exe_name) {
  const Text folder = MakeScratchFolder();
  const Text exe = folder + "\\" + exe_name;
  const Text ready = folder + "\\ready";
  if (SleeperExePath().empty() || !CopyFileW(Wide(SleeperExePath()).c_str(), Wide(exe).c_str(), FALSE)) {
    return OtherProcess();
  }
  OtherProcess process;
  process.process_.Reset(reinterpret_cast<std::uintptr_t>(
      StartAndWait(exe, "\"" + exe + "\" --ready \"" + ready + "\" 60", ready)));
  return process;
}

OtherProcess OtherProcess::HoldingOpen(const Text& path) {
  const Text ready = MakeScratchFolder() + "\\ready";
  const Text sleeper = SleeperExePath();
  if (sleeper.empty()) return OtherProcess();
  OtherProcess process;
  process.process_ = platform::ScopedHandle<Traits>(
      reinterpret_cast<std::uintptr_t>(StartAndWait(
          sleeper, "\"" + sleeper + "\" --hold \"" + path + "\" --ready \"" + ready + "\" 60", ready)),
      Traits{path});
  return process;
}

void OtherProcess::Traits::Close(Handle id) const {
  const HANDLE process = reinterpret_cast<HANDLE>(id);
  TerminateProcess(process, 1);
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
}

}  // namespace quorin::testing
