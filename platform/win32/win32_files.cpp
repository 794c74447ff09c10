// The file-system and process-list backend of the Windows program: the wide
// calls, with every path and name converted at this seam from and to code
// page 936 (never the system's ANSI code page). A path that is no code page
// 936 text names nothing here: the call fails as for a missing file.
#include <windows.h>
#include <winternl.h>
#include <tlhelp32.h>
#include <io.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/win32/cp936.h"
#include "platform/win32/module_path.h"
#include "platform/win32/win32_security.h"
#include "text/path.h"

namespace quorin::platform {
namespace {

// A process's executable name; one the code page lacks comes in its shown
// form, which holds "acad.exe" exactly when the name does.
Text ExeName(const PROCESSENTRY32W& entry) {
  Text name;
  cp936::FromWide(entry.szExeFile, wcsnlen(entry.szExeFile, sizeof entry.szExeFile / sizeof(wchar_t)), &name);
  return name;
}

// ---- Opened files and folders ------------------------------------------
// Every node is opened with ntdll's NtCreateFile relative to its folder's
// handle, never by a path, and the folder listing is read with
// NtQueryDirectoryFile. Both are looked up at run time: the program imports
// nothing from ntdll.

using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using NtQueryDirectoryFileFn = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PIO_APC_ROUTINE, PVOID, PIO_STATUS_BLOCK,
                                                PVOID, ULONG, FILE_INFORMATION_CLASS, BOOLEAN,
                                                PUNICODE_STRING, BOOLEAN);

using NtSetInformationFileFn = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG,
                                                FILE_INFORMATION_CLASS);
using NtQueryInformationFileFn = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG,
                                                  FILE_INFORMATION_CLASS);

struct NtCalls {
  NtCreateFileFn create_file = nullptr;
  NtQueryDirectoryFileFn query_directory = nullptr;
  NtSetInformationFileFn set_information = nullptr;
  NtQueryInformationFileFn query_information = nullptr;
};

// ntdll's calls; each is nullptr when ntdll lacks it.
const NtCalls& Nt() {
  static const NtCalls calls = [] {
    NtCalls found;
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll != nullptr) {
      found.create_file =
          reinterpret_cast<NtCreateFileFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")));
      found.query_directory = reinterpret_cast<NtQueryDirectoryFileFn>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryDirectoryFile")));
      found.set_information = reinterpret_cast<NtSetInformationFileFn>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
      found.query_information = reinterpret_cast<NtQueryInformationFileFn>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationFile")));
    }
    return found;
  }();
  return calls;
}

// The status codes looked at here.
constexpr NTSTATUS kStatusBufferOverflow = static_cast<NTSTATUS>(0x80000005);
constexpr NTSTATUS kStatusNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
constexpr NTSTATUS kStatusInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
constexpr NTSTATUS kStatusBufferTooSmall = static_cast<NTSTATUS>(0xC0000023);
constexpr NTSTATUS kStatusNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
constexpr NTSTATUS kStatusAccessDenied = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS kStatusObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS kStatusObjectNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kStatusObjectPathNotFound = static_cast<NTSTATUS>(0xC000003A);
constexpr NTSTATUS kStatusProcedureNotFound = static_cast<NTSTATUS>(0xC000007A);
constexpr NTSTATUS kStatusNotImplemented = static_cast<NTSTATUS>(0xC0000002);
constexpr NTSTATUS kStatusInvalidInfoClass = static_cast<NTSTATUS>(0xC0000003);
constexpr NTSTATUS kStatusInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS kStatusNotSupported = static_cast<NTSTATUS>(0xC00000BB);
constexpr NTSTATUS kStatusCannotDelete = static_cast<NTSTATUS>(0xC0000121);

// True for a status of success (NT_SUCCESS), warnings excluded.
bool Succeeded(NTSTATUS status) { return status >= 0; }

// True for the statuses of a name the folder does not hold.
bool IsMissing(NTSTATUS status) {
  return status == kStatusObjectNameNotFound || status == kStatusObjectPathNotFound ||
         status == kStatusNoSuchFile;
}

// How every node is opened: for reading and changing its owner and list
// and reading its attributes; a folder also for listing and passing
// through. Shared with readers and writers, not with renames and deletions.
constexpr ACCESS_MASK kNodeAccess = READ_CONTROL | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kChangeAccess = WRITE_DAC | WRITE_OWNER;
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE;
constexpr ULONG kNodeShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// The name itself (a link is not followed), with the restore privilege's
// rights when it is held, and calls that wait for their answer.
constexpr ULONG kNodeOptions =
    FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;

// The handle a NodeHandle is: the node's own, which CloseNode closes.
HANDLE HandleOf(NodeHandle node) { return reinterpret_cast<HANDLE>(node); }

// True when `name` is one name in a folder: not empty, not "." or "..",
// without a separator, a drive colon or a wildcard (NT's own '<', '>' and
// '"' among them, which would make the listing query below a pattern).
bool IsOneName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L".." ||
      name.size() > 0x7FFF) {  // UNICODE_STRING: 16-bit bytes
    return false;
  }
  for (const wchar_t c : name) {
    if (c == L'\0' || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'<' ||
        c == L'>' || c == L'"') {
      return false;
    }
  }
  return true;
}

// The wide form of `name` when it is one name in a folder (IsOneName),
// checked on the wide form, where a trail byte 0x5C is no backslash.
// Returns false for any other name, and for bytes that are no code page 936
// text.
bool SingleName(const Text& name, std::wstring* wide) {
  return cp936::ToWide(name, wide) && IsOneName(*wide);
}

// NtCreateFile of `name` in the open folder `folder` (an empty name opens
// the folder itself once more), with `security` for a new one. Returns the
// status; `*opened` holds the handle on success.
NTSTATUS OpenIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition, ULONG options,
                PSECURITY_DESCRIPTOR security, OwnedHandle* opened, ULONG share = kNodeShare) {
  const NtCreateFileFn create_file = Nt().create_file;
  if (create_file == nullptr) return kStatusProcedureNotFound;
  UNICODE_STRING object_name;
  object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  object_name.Buffer = const_cast<wchar_t*>(name.c_str());
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder, security);
  IO_STATUS_BLOCK io = {};
  HANDLE handle = nullptr;
  const NTSTATUS status = create_file(&handle, access, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                      share, disposition, options, nullptr, 0);
  if (Succeeded(status)) opened->Reset(handle);
  return status;
}

// Opens the existing `name` in `folder` (see OpenIn) with `access` and, when
// that is denied, once more without the rights to change its owner and
// list, so that it can still be looked at. Returns the last status.
NTSTATUS OpenExisting(HANDLE folder, const std::wstring& name, ACCESS_MASK access, OwnedHandle* opened) {
  NTSTATUS status = OpenIn(folder, name, access, FILE_OPEN, kNodeOptions, nullptr, opened);
  if (status == kStatusAccessDenied) {
    status = OpenIn(folder, name, access & ~kChangeAccess, FILE_OPEN, kNodeOptions, nullptr, opened);
  }
  return status;
}

// FILE_RENAME_INFORMATION: the new name, relative to RootDirectory.
struct RenameInformation {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  ULONG FileNameLength;
  WCHAR FileName[1];
};
constexpr FILE_INFORMATION_CLASS kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);

// FILE_DISPOSITION_INFORMATION (a BOOLEAN) and its extended form (flags).
constexpr FILE_INFORMATION_CLASS kFileDispositionInformation = static_cast<FILE_INFORMATION_CLASS>(13);
constexpr FILE_INFORMATION_CLASS kFileDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
constexpr ULONG kDispositionDelete = 0x1;
constexpr ULONG kDispositionPosixSemantics = 0x2;
constexpr ULONG kDispositionIgnoreReadOnly = 0x10;

// A buffer for directory entries, aligned as they are.
using EntryBuffer = std::vector<LONGLONG>;

// The reparse tag of a listed entry: in EaSize when it is a reparse point.
std::uint32_t ListedTag(const FILE_BOTH_DIR_INFORMATION& entry) {
  return (entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? entry.EaSize : 0;
}

// Opens the open folder `folder` once more, for one listing. Every listing
// goes through a handle of its own: a handle keeps the first name it was
// asked for, and Wine reads the folder once per handle, at its first query,
// and from then on answers from what it read. Returns false when the folder
// cannot be listed (or is no folder).
bool OpenListing(HANDLE folder, OwnedHandle* listing) {
  return Nt().query_directory != nullptr &&
         Succeeded(OpenIn(folder, std::wstring(), FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_OPEN,
                          FILE_DIRECTORY_FILE | kNodeOptions, nullptr, listing));
}

// The attributes and reparse tag of `name` as the open folder `folder`
// lists it. Returns kDone, kMissing when the folder lists no such name, or
// kFailed when it cannot be listed.
NodeResult ListedAs(HANDLE folder, const std::wstring& name, std::uint32_t* attributes,
                    std::uint32_t* reparse_tag) {
  OwnedHandle listing;
  if (!OpenListing(folder, &listing)) return NodeResult::kFailed;
  // One entry: the fixed part and a name of up to 32767 characters.
  EntryBuffer buffer((sizeof(FILE_BOTH_DIR_INFORMATION) + 0xFFFE) / sizeof(LONGLONG) + 1);
  UNICODE_STRING pattern;
  pattern.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  pattern.MaximumLength = pattern.Length;
  pattern.Buffer = const_cast<wchar_t*>(name.data());
  IO_STATUS_BLOCK io = {};
  const NTSTATUS status = Nt().query_directory(listing.get(), nullptr, nullptr, nullptr, &io, buffer.data(),
                                               static_cast<ULONG>(buffer.size() * sizeof(LONGLONG)),
                                               FileBothDirectoryInformation, TRUE, &pattern, TRUE);
  if (status == kStatusNoMoreFiles || IsMissing(status)) return NodeResult::kMissing;
  if (!Succeeded(status) || io.Information == 0) return NodeResult::kFailed;
  const auto* entry = reinterpret_cast<const FILE_BOTH_DIR_INFORMATION*>(buffer.data());
  *attributes = entry->FileAttributes;
  *reparse_tag = ListedTag(*entry);
  return NodeResult::kDone;
}

// The root folder `root` ("C:", "C:\", "\\server\share", "\\server\share\")
// in the form CreateFile opens as that folder, with its final backslash
// ("C:" alone would be the current folder of drive C). Returns false for
// anything else: a longer path, a device path ("\\.\", "\\?\").
bool RootPath(const Text& root, std::wstring* path) {
  Text whole_root;
  std::vector<Text> levels;
  if (!SplitAbsoluteFolder(root, &whole_root, &levels) || !levels.empty()) return false;
  if (whole_root.size() > 3) {
    // "\\server\share\": two names, so never "." or "?" of a device path.
    const std::vector<Text> parts = SplitAtBackslashes(whole_root);
    if (!IsValidFolderName(parts[2]) || !IsValidFolderName(parts[3])) return false;
  }
  return cp936::ToWide(whole_root, path);
}

// CreateFile of the folder `path` as a node, with `access` and, when that
// is denied, once more without the rights to change its owner and list.
// `flags` adds FILE_FLAG_OPEN_REPARSE_POINT where a link is not to be
// followed. Returns kDone (`*node` set), kMissing or kFailed.
NodeResult OpenPath(const std::wstring& path, DWORD access, DWORD flags, NodeHandle* node) {
  flags |= FILE_FLAG_BACKUP_SEMANTICS;
  OwnedHandle opened(CreateFileW(path.c_str(), access, kNodeShare, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!opened && GetLastError() == ERROR_ACCESS_DENIED && (access & kChangeAccess) != 0) {
    opened.Reset(CreateFileW(path.c_str(), access & ~kChangeAccess, kNodeShare, nullptr, OPEN_EXISTING, flags,
                             nullptr));
  }
  if (!opened) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                         error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH ||
                         error == ERROR_BAD_NET_NAME;
    return missing ? NodeResult::kMissing : NodeResult::kFailed;
  }
  *node = reinterpret_cast<NodeHandle>(opened.Release());
  return NodeResult::kDone;
}

// What the open node `opened` is, over what its folder's listing showed
// (`*info` holds that on entry): its attributes, its reparse tag when the
// handle shows one, and its link count. False when it cannot be asked.
// Not GetFileInformationByHandle: its volume serial number costs a query
// of the volume (under Wine, of another process) on every call.
bool DescribeOpened(HANDLE opened, NodeInfo* info) {
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  FILE_STANDARD_INFO standard = {};
  if (!GetFileInformationByHandleEx(opened, FileAttributeTagInfo, &tag, sizeof tag) ||
      !GetFileInformationByHandleEx(opened, FileStandardInfo, &standard, sizeof standard)) {
    return false;
  }
  info->attributes |= tag.FileAttributes;
  if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) info->reparse_tag = tag.ReparseTag;
  info->link_count = standard.NumberOfLinks;
  return true;
}

// Copies what is left to read of `from` to `to`, from where each stands.
// False when a read or write fails.
bool CopyBytes(HANDLE from, HANDLE to) {
  // One buffer for every copy (the program copies on one thread), small
  // enough that what is read is still in the cache when it is written.
  static char buffer[64 << 10];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, buffer, sizeof buffer, &got, nullptr)) return false;
    if (got == 0) return true;
    DWORD put = 0;
    if (!WriteFile(to, buffer, got, &put, nullptr) || put != got) return false;
  }
}

// ---- Named streams -------------------------------------------------------
// A file's named (alternate) data streams are listed through its handle and
// each is opened relative to that handle, as ":name:$DATA": they are that
// file's, whatever its name has become.

// FILE_STREAM_INFORMATION: one data stream of a file.
struct StreamInformation {
  ULONG NextEntryOffset;
  ULONG StreamNameLength;  // in bytes
  LARGE_INTEGER StreamSize;
  LARGE_INTEGER StreamAllocationSize;
  WCHAR StreamName[1];
};
constexpr FILE_INFORMATION_CLASS kFileStreamInformation = static_cast<FILE_INFORMATION_CLASS>(22);
constexpr wchar_t kDataStreamType[] = L":$DATA";
constexpr size_t kDataStreamTypeSize = sizeof kDataStreamType / sizeof(wchar_t) - 1;

bool EqualIgnoringCase(const wchar_t* a, size_t a_size, const wchar_t* b, size_t b_size) {
  return CompareStringOrdinal(a, static_cast<int>(a_size), b, static_cast<int>(b_size), TRUE) == CSTR_EQUAL;
}

// The length of the name in a listed stream ":name:$DATA", which starts
// after its colon. False for the main stream ("::$DATA") and for anything
// that is no data stream.
bool StreamName(const std::wstring& listed, size_t* name_size) {
  if (listed.size() <= 1 + kDataStreamTypeSize || listed[0] != L':' ||
      !EqualIgnoringCase(listed.data() + listed.size() - kDataStreamTypeSize, kDataStreamTypeSize,
                         kDataStreamType, kDataStreamTypeSize)) {
    return false;
  }
  *name_size = listed.size() - 1 - kDataStreamTypeSize;
  return true;
}

// True for the listed stream of the download mark, "Zone.Identifier" in any
// letter case, which no copy carries.
bool IsDownloadMark(const std::wstring& listed) {
  static constexpr wchar_t kMark[] = L"Zone.Identifier";
  size_t name_size = 0;
  return StreamName(listed, &name_size) &&
         EqualIgnoringCase(listed.data() + 1, name_size, kMark, wcslen(kMark));
}

// The named data streams of the open file `file`, as listed: ":name:$DATA".
// A file system that keeps no named streams (FAT; Wine, which has none)
// does not answer the question: the file has none. False when the list
// cannot be read.
bool NamedStreamsOf(HANDLE file, std::vector<std::wstring>* streams) {
  streams->clear();
  const NtQueryInformationFileFn query = Nt().query_information;
  if (query == nullptr) return true;
  EntryBuffer buffer(4096 / sizeof(LONGLONG));
  IO_STATUS_BLOCK io = {};
  NTSTATUS status;
  for (;;) {
    io = IO_STATUS_BLOCK{};
    status = query(file, &io, buffer.data(), static_cast<ULONG>(buffer.size() * sizeof(LONGLONG)),
                   kFileStreamInformation);
    if (status != kStatusBufferOverflow && status != kStatusBufferTooSmall &&
        status != kStatusInfoLengthMismatch) {
      break;
    }
    if (buffer.size() * sizeof(LONGLONG) >= (16u << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
  if (status == kStatusInvalidParameter || status == kStatusNotImplemented ||
      status == kStatusInvalidInfoClass || status == kStatusNotSupported) {
    return true;
  }
  if (!Succeeded(status)) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
  const size_t filled = std::min<size_t>(io.Information, buffer.size() * sizeof(LONGLONG));
  constexpr size_t kFixed = offsetof(StreamInformation, StreamName);
  for (size_t offset = 0; filled != 0;) {
    if (offset + kFixed > filled) return false;
    const auto* entry = reinterpret_cast<const StreamInformation*>(bytes + offset);
    if (offset + kFixed + entry->StreamNameLength > filled) return false;
    std::wstring listed(entry->StreamName, entry->StreamNameLength / sizeof(wchar_t));
    size_t name_size = 0;
    if (StreamName(listed, &name_size)) streams->push_back(std::move(listed));
    if (entry->NextEntryOffset == 0) break;
    offset += entry->NextEntryOffset;
  }
  return true;
}

// Deletes the stream `stream` (":name" or ":name:$DATA") of the open file
// `file` when the handle opened here closes, as DeleteFile does.
NTSTATUS DeleteStream(HANDLE file, const std::wstring& stream) {
  OwnedHandle opened;
  return OpenIn(file, stream, DELETE | SYNCHRONIZE, FILE_OPEN,
                FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_DELETE_ON_CLOSE, nullptr,
                &opened, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

// Makes the named streams of the open file `to` those of `from`, but the
// download mark: every stream of `to` goes (as its old data went), then each
// of `from` is written anew. False when a stream cannot be listed, deleted,
// read or written, as CopyFile fails then.
bool CopyNamedStreams(HANDLE from, HANDLE to) {
  std::vector<std::wstring> source_streams, target_streams;
  if (!NamedStreamsOf(from, &source_streams) || !NamedStreamsOf(to, &target_streams)) return false;
  for (const std::wstring& stream : target_streams) {
    if (!Succeeded(DeleteStream(to, stream))) return false;
  }
  constexpr ULONG kStreamOptions =
      FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_SEQUENTIAL_ONLY;
  for (const std::wstring& stream : source_streams) {
    if (IsDownloadMark(stream)) continue;
    // As CopyFile opens the file itself: the source shared with readers,
    // the target with nobody.
    OwnedHandle in, out;
    if (!Succeeded(OpenIn(from, stream, FILE_READ_DATA | SYNCHRONIZE, FILE_OPEN, kStreamOptions, nullptr, &in,
                          FILE_SHARE_READ)) ||
        !Succeeded(OpenIn(to, stream, FILE_WRITE_DATA | SYNCHRONIZE, FILE_OVERWRITE_IF, kStreamOptions,
                          nullptr, &out, 0)) ||
        !CopyBytes(in.get(), out.get())) {
      return false;
    }
  }
  return true;
}

// Renames the entry `name` of the open folder `folder` to `new_name` in the
// open folder `target` (the same volume), never replacing anything. The
// entry is opened for deleting, shared with nobody who deletes: refused
// while anyone holds it so (and, for a folder, while anything in it is
// open). A running program's file is not held so: Windows renames it.
NodeResult MoveEntry(NodeHandle folder, const Text& name, NodeHandle target, const Text& new_name,
                     bool replace = false) {
  std::wstring wide, wide_new;
  if (folder == kNoNode || target == kNoNode || !SingleName(name, &wide) ||
      !SingleName(new_name, &wide_new) || Nt().set_information == nullptr) {
    return NodeResult::kFailed;
  }
  OwnedHandle entry;
  const NTSTATUS opened =
      OpenIn(HandleOf(folder), wide, DELETE | SYNCHRONIZE, FILE_OPEN, kNodeOptions, nullptr, &entry);
  if (!Succeeded(opened)) return IsMissing(opened) ? NodeResult::kMissing : NodeResult::kFailed;
  // A name of one level: at most 255 characters on every file system here.
  if (wide_new.size() > 255) return NodeResult::kFailed;
  struct {
    RenameInformation info;
    WCHAR rest[256];
  } rename = {};
  rename.info.ReplaceIfExists = replace ? TRUE : FALSE;
  rename.info.RootDirectory = HandleOf(target);
  rename.info.FileNameLength = static_cast<ULONG>(wide_new.size() * sizeof(wchar_t));
  std::memcpy(rename.info.FileName, wide_new.data(), rename.info.FileNameLength);
  IO_STATUS_BLOCK io = {};
  const NTSTATUS status =
      Nt().set_information(entry.get(), &io, &rename, sizeof rename, kFileRenameInformation);
  if (status == kStatusObjectNameCollision) return NodeResult::kExists;
  return Succeeded(status) ? NodeResult::kDone : NodeResult::kFailed;
}

class Win32FileSystem final : public FileSystem {
 public:
  bool Exists(const Text& path) override {
    std::wstring wide;
    return cp936::ToWide(path, &wide) && _waccess(wide.c_str(), 0) == 0;
  }

  Text ModuleFileName() override {
    Text path;
    return cp936::FromWide(ModulePath(), &path) ? path : Text();
  }

  NodeResult OpenRoot(const Text& root, NodeHandle* node) override {
    *node = kNoNode;
    std::wstring path;
    if (!RootPath(root, &path)) return NodeResult::kFailed;
    return OpenPath(path, kNodeAccess | kChangeAccess | kFolderAccess, FILE_FLAG_OPEN_REPARSE_POINT, node);
  }

  // The listing's attributes first: they choose the rights (a folder's
  // listing rights are a file's data rights) and, under Wine, are the only
  // sign of a link, since opening the name itself follows a Unix symbolic
  // link there and the handle shows no reparse point.
  NodeResult OpenChild(NodeHandle folder, const Text& name, NodeHandle* child, NodeInfo* info) override {
    *child = kNoNode;
    *info = NodeInfo();
    std::wstring wide;
    if (folder == kNoNode || !SingleName(name, &wide)) return NodeResult::kFailed;
    std::uint32_t listed_attributes = 0, listed_tag = 0;
    const NodeResult listed = ListedAs(HandleOf(folder), wide, &listed_attributes, &listed_tag);
    if (listed != NodeResult::kDone) return listed;

    const ACCESS_MASK access =
        kNodeAccess | kChangeAccess | ((listed_attributes & FILE_ATTRIBUTE_DIRECTORY) ? kFolderAccess : 0);
    OwnedHandle opened;
    const NTSTATUS status = OpenExisting(HandleOf(folder), wide, access, &opened);
    if (!Succeeded(status)) return IsMissing(status) ? NodeResult::kMissing : NodeResult::kFailed;
    info->attributes = listed_attributes;
    info->reparse_tag = listed_tag;
    if (!DescribeOpened(opened.get(), info)) return NodeResult::kFailed;
    *child = reinterpret_cast<NodeHandle>(opened.Release());
    return NodeResult::kDone;
  }

  NodeResult MakeChildFolder(NodeHandle folder, const Text& name, const FileSecurity* security,
                             NodeHandle* child) override {
    *child = kNoNode;
    std::wstring wide;
    Win32Descriptor descriptor;
    if (folder == kNoNode || !SingleName(name, &wide) ||
        (security != nullptr && !descriptor.Build(*security))) {
      return NodeResult::kFailed;
    }
    OwnedHandle made;
    // The descriptor goes with the creation: the folder has its owner and
    // list from its first moment.
    const NTSTATUS status =
        OpenIn(HandleOf(folder), wide, kNodeAccess | kChangeAccess | kFolderAccess, FILE_CREATE,
               kNodeOptions | FILE_DIRECTORY_FILE, security != nullptr ? descriptor.get() : nullptr, &made);
    if (status == kStatusObjectNameCollision) return NodeResult::kExists;
    if (!Succeeded(status)) return NodeResult::kFailed;
    *child = reinterpret_cast<NodeHandle>(made.Release());
    return NodeResult::kDone;
  }

  NodeResult OpenFolder(const Text& path, NodeHandle* folder) override {
    *folder = kNoNode;
    std::wstring wide;
    if (!cp936::ToWide(path, &wide)) return NodeResult::kMissing;
    return OpenPath(wide, kNodeAccess | kFolderAccess, 0, folder);
  }

  // The name itself (FILE_OPEN_REPARSE_POINT): a link is opened as the
  // link, and its handle says so. No listing first, as OpenChild needs
  // under Wine: Wine lists a link to a file as a plain file, and a link to
  // a folder fails here as a folder. Files are opened as CopyFile opens
  // them: the source shared with readers, the target with nobody.
  NodeResult OpenFile(NodeHandle folder, const Text& name, FileAccess access, NodeHandle* file,
                      NodeInfo* info) override {
    *file = kNoNode;
    *info = NodeInfo();
    std::wstring wide;
    if (folder == kNoNode || !SingleName(name, &wide)) return NodeResult::kFailed;
    constexpr ACCESS_MASK kAttributeAccess = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
    constexpr ULONG kFileOptions =
        FILE_OPEN_REPARSE_POINT | FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT;
    const bool write = access == FileAccess::kWrite || access == FileAccess::kWriteNew;
    const ULONG disposition = access == FileAccess::kWriteNew ? FILE_CREATE
                              : write                         ? FILE_OPEN_IF
                                                              : FILE_OPEN;
    const bool attributes_only = access == FileAccess::kAttributes;
    const ACCESS_MASK rights =
        kAttributeAccess | (attributes_only ? 0 : FILE_READ_DATA) | (write ? FILE_WRITE_DATA : 0);
    const ULONG share = write             ? 0
                        : attributes_only ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                          : FILE_SHARE_READ;
    OwnedHandle opened;
    NTSTATUS status =
        OpenIn(HandleOf(folder), wide, rights, disposition, kFileOptions, nullptr, &opened, share);
    if (status == kStatusObjectNameCollision) return NodeResult::kExists;
    if (status == kStatusAccessDenied && access == FileAccess::kRead) {
      // A source whose attributes this account may not change is still read.
      status = OpenIn(HandleOf(folder), wide, rights & ~FILE_WRITE_ATTRIBUTES, FILE_OPEN, kFileOptions,
                      nullptr, &opened, share);
    }
    if (!Succeeded(status)) return IsMissing(status) ? NodeResult::kMissing : NodeResult::kFailed;
    info->attributes = 0;
    info->reparse_tag = 0;
    if (!DescribeOpened(opened.get(), info)) return NodeResult::kFailed;
    // A link put in its place since the listing: opened as itself, never used.
    if (IsLinkAttributes(info->attributes, info->reparse_tag)) return NodeResult::kFailed;
    *file = reinterpret_cast<NodeHandle>(opened.Release());
    return NodeResult::kDone;
  }

  // As CopyFile: the data, the named streams (but the download mark), the
  // attributes, and last the last-write time, which no write may follow (a
  // stream's handle closing would set it anew). An attribute or time that
  // cannot be set leaves the copy whole: it is not failed for that.
  bool CopyFileData(NodeHandle source, NodeHandle target) override {
    const HANDLE from = HandleOf(source);
    const HANDLE to = HandleOf(target);
    LARGE_INTEGER start = {};
    if (source == kNoNode || target == kNoNode || !SetFilePointerEx(from, start, nullptr, FILE_BEGIN) ||
        !SetFilePointerEx(to, start, nullptr, FILE_BEGIN) || !CopyBytes(from, to) || !SetEndOfFile(to) ||
        !CopyNamedStreams(from, to)) {
      return false;
    }
    // The copy takes the source's attributes along, as CopyFile's does:
    // those that a file's basic information can set.
    constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic = {};
    if (GetFileInformationByHandleEx(from, FileBasicInfo, &basic, sizeof basic)) {
      SetFileAttributesOf(target, basic.FileAttributes & kSettable);
      FILE_BASIC_INFO written = {};  // other times of 0, and attributes of 0, stay as they are
      written.LastWriteTime = basic.LastWriteTime;
      SetFileInformationByHandle(to, FileBasicInfo, &written, sizeof written);
    }
    return true;
  }

  bool SetFileAttributesOf(NodeHandle file, std::uint32_t attributes) override {
    FILE_BASIC_INFO basic = {};  // times of 0 stay as they are
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return file != kNoNode &&
           SetFileInformationByHandle(HandleOf(file), FileBasicInfo, &basic, sizeof basic) != FALSE;
  }

  // The stream is opened relative to the file's own handle: it is that
  // file's, whatever its name has become.
  bool RemoveStreamOf(NodeHandle file, const Text& stream) override {
    std::wstring wide;
    return file != kNoNode && cp936::ToWide(stream, &wide) && wide.size() >= 2 && wide[0] == L':' &&
           Succeeded(DeleteStream(HandleOf(file), wide));
  }

  NodeResult RenameChild(NodeHandle folder, const Text& name, const Text& new_name) override {
    return MoveEntry(folder, name, folder, new_name);
  }

  NodeResult MoveChild(NodeHandle folder, const Text& name, NodeHandle target,
                       const Text& new_name) override {
    return MoveEntry(folder, name, target, new_name);
  }

  NodeResult ReplaceChild(NodeHandle folder, const Text& name, const Text& target_name) override {
    return MoveEntry(folder, name, folder, target_name, /*replace=*/true);
  }

  // The entry opened for deleting, sharing everything: only someone who
  // holds it without sharing deletes refuses it.
  NodeResult DeleteChild(NodeHandle folder, const Text& name) override {
    std::wstring wide;
    const NtSetInformationFileFn set_information = Nt().set_information;
    if (folder == kNoNode || !SingleName(name, &wide) || set_information == nullptr)
      return NodeResult::kFailed;
    OwnedHandle entry;
    const NTSTATUS opened = OpenIn(
        HandleOf(folder), wide, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
        FILE_OPEN, kNodeOptions, nullptr, &entry, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!Succeeded(opened)) return IsMissing(opened) ? NodeResult::kMissing : NodeResult::kFailed;
    IO_STATUS_BLOCK io = {};
    // POSIX semantics: the name goes at once, also while another holds the
    // file open sharing deletes, so that its folder is empty for its own
    // deletion; a read-only file goes as well (Windows 10 1809 on).
    ULONG flags = kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly;
    NTSTATUS status = set_information(entry.get(), &io, &flags, sizeof flags, kFileDispositionInformationEx);
    if (status == kStatusInvalidInfoClass || status == kStatusInvalidParameter ||
        status == kStatusNotImplemented || status == kStatusNotSupported) {
      // Older systems: the name goes when the last handle closes, and a
      // read-only file is refused. One with no other name loses the bit.
      BOOLEAN delete_file = TRUE;
      status =
          set_information(entry.get(), &io, &delete_file, sizeof delete_file, kFileDispositionInformation);
      NodeInfo info;
      if (status == kStatusCannotDelete && DescribeOpened(entry.get(), &info) && info.link_count == 1 &&
          (info.attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
          SetFileAttributesOf(reinterpret_cast<NodeHandle>(entry.get()),
                              info.attributes & ~FILE_ATTRIBUTE_READONLY & ~FILE_ATTRIBUTE_DIRECTORY)) {
        status =
            set_information(entry.get(), &io, &delete_file, sizeof delete_file, kFileDispositionInformation);
      }
    }
    return Succeeded(status) ? NodeResult::kDone : NodeResult::kFailed;
  }

  // Lists through a handle of its own (OpenListing), never the node's.
  bool ListChildren(NodeHandle folder, std::vector<DirEntry>* entries) override {
    OwnedHandle listing;
    if (folder == kNoNode || !OpenListing(HandleOf(folder), &listing)) return false;
    std::vector<DirEntry> listed;
    EntryBuffer buffer(64 * 1024 / sizeof(LONGLONG));
    for (BOOLEAN restart = TRUE;; restart = FALSE) {
      IO_STATUS_BLOCK io = {};
      const NTSTATUS status =
          Nt().query_directory(listing.get(), nullptr, nullptr, nullptr, &io, buffer.data(),
                               static_cast<ULONG>(buffer.size() * sizeof(LONGLONG)),
                               FileBothDirectoryInformation, FALSE, nullptr, restart);
      if (status == kStatusNoMoreFiles || (restart && status == kStatusNoSuchFile)) break;
      if (!Succeeded(status)) return false;
      if (io.Information == 0) break;
      const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
      for (ULONG offset = 0;;) {
        const auto* entry = reinterpret_cast<const FILE_BOTH_DIR_INFORMATION*>(bytes + offset);
        const std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
        if (name != L"." && name != L"..") {
          DirEntry found;
          found.exact_name = cp936::FromWide(name, &found.name);
          found.attributes = entry->FileAttributes;
          found.reparse_tag = ListedTag(*entry);
          found.size = static_cast<std::uint64_t>(entry->EndOfFile.QuadPart);
          listed.push_back(std::move(found));
        }
        if (entry->NextEntryOffset == 0) break;
        offset += entry->NextEntryOffset;
      }
    }
    *entries = std::move(listed);
    return true;
  }

  bool ReadNodeSecurity(NodeHandle node, FileSecurity* security) override {
    return node != kNoNode && Win32ReadSecurity(HandleOf(node), security);
  }

  // Refused on a node opened without the rights to change it (OpenExisting).
  bool WriteNodeSecurity(NodeHandle node, const FileSecurity& security) override {
    return node != kNoNode && Win32WriteSecurity(HandleOf(node), security);
  }

  bool KeepsPermissions(NodeHandle node) override {
    return node != kNoNode && Win32KeepsPermissions(HandleOf(node));
  }

  void CloseNode(NodeHandle node) override {
    if (node != kNoNode) CloseHandle(HandleOf(node));
  }

  void* NativeNodeOf(NodeHandle node) override { return node != kNoNode ? HandleOf(node) : nullptr; }

  std::string RunningUserSid() override { return Win32RunningUserSid(); }

  std::uint32_t UnguessableNumber() override {
    // advapi32's generator, RtlGenRandom (exported as SystemFunction036),
    // which every Windows has; advapi32 is loaded already.
    using GenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);
    static const auto gen_random = reinterpret_cast<GenRandomFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"advapi32.dll"), "SystemFunction036")));
    std::uint32_t number = 0;
    if (gen_random == nullptr || !gen_random(&number, sizeof number)) {
      number = GetTickCount() ^ (GetCurrentProcessId() << 16);
    }
    return number;
  }

  void HoldSecurityPrivileges(bool hold) override { Win32HoldSecurityPrivileges(hold); }
};

class Win32ProcessList final : public ProcessList {
 public:
  SnapshotHandle TakeSnapshot() override {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    return snapshot == INVALID_HANDLE_VALUE ? kNoSnapshot : reinterpret_cast<SnapshotHandle>(snapshot);
  }

  bool FirstProcess(SnapshotHandle snapshot, Text* exe_name) override {
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    if (!Process32FirstW(reinterpret_cast<HANDLE>(snapshot), &entry)) return false;
    *exe_name = ExeName(entry);
    return true;
  }

  bool NextProcess(SnapshotHandle snapshot, Text* exe_name) override {
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    if (!Process32NextW(reinterpret_cast<HANDLE>(snapshot), &entry)) return false;
    *exe_name = ExeName(entry);
    return true;
  }

  void CloseSnapshot(SnapshotHandle snapshot) override { CloseHandle(reinterpret_cast<HANDLE>(snapshot)); }
};

}  // namespace

FileSystem& SystemFileSystem() {
  static Win32FileSystem files;
  return files;
}

ProcessList& SystemProcessList() {
  static Win32ProcessList processes;
  return processes;
}

}  // namespace quorin::platform
