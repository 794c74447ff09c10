// The uninstaller's calls of Windows beyond its file calls, for the Win32
// backend: the known folders, told apart as objects, and deletion at the
// next restart.
#include <windows.h>

// The known folders' identifiers are defined here, not taken from a library.
#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/system_folders.h"
#include "platform/win32/cp936.h"
#include "platform/win32/owned_handle.h"

namespace quorin::platform {
namespace {

// Where a file lives: its volume and its number on it.
struct FileIdentity {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && high == other.high && low == other.low;
  }
};

// The handle of an open node, as the file system that opened it holds it.
HANDLE HandleOf(const OpenNode& node) { return static_cast<HANDLE>(NativeNodeOf(node)); }

bool IdentityOf(HANDLE handle, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == nullptr || !GetFileInformationByHandle(handle, &info)) return false;
  *identity = FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}

// The known folder `id` as it is now (a redirected one where it leads);
// false when it has no path or cannot be opened.
bool KnownFolderIdentity(REFKNOWNFOLDERID id, FileIdentity* identity) {
  wchar_t* path = nullptr;
  if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) return false;
  const OwnedHandle opened(CreateFileW(path, FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  CoTaskMemFree(path);
  return opened && IdentityOf(opened.get(), identity);
}

// True when `folder` is the Windows folder, a Program Files folder,
// ProgramData, the folder of the user profiles or one of the known folders
// of the user, or when its parent `parent` is the folder of the user
// profiles (a user's profile); true too when `folder` cannot be told. Each
// known folder is opened by its path and compared by volume and file
// number, so that another spelling of the same folder is the same folder.
bool IsKept(HANDLE folder, HANDLE parent) {
  FileIdentity self;
  if (!IdentityOf(folder, &self)) return true;
  FileIdentity found;
  FileIdentity above;
  if (IdentityOf(parent, &above) && KnownFolderIdentity(FOLDERID_UserProfiles, &found) && found == above) {
    return true;  // a user's profile
  }
  static const KNOWNFOLDERID* const kKept[] = {
      &FOLDERID_Windows,
      &FOLDERID_System,
      &FOLDERID_ProgramFiles,
      &FOLDERID_ProgramFilesX86,
      &FOLDERID_ProgramFilesCommon,
      &FOLDERID_ProgramFilesCommonX86,
      &FOLDERID_ProgramData,
      &FOLDERID_UserProfiles,
      &FOLDERID_Public,
      &FOLDERID_PublicDesktop,
      &FOLDERID_PublicDocuments,
      &FOLDERID_PublicDownloads,
      &FOLDERID_Profile,
      &FOLDERID_Desktop,
      &FOLDERID_Documents,
      &FOLDERID_Downloads,
      &FOLDERID_Music,
      &FOLDERID_Pictures,
      &FOLDERID_Videos,
      &FOLDERID_Favorites,
      &FOLDERID_Links,
      &FOLDERID_SavedGames,
      &FOLDERID_LocalAppData,
      &FOLDERID_RoamingAppData,
      &FOLDERID_StartMenu,
      &FOLDERID_CommonStartMenu,
      &FOLDERID_Programs,
      &FOLDERID_CommonPrograms,
      &FOLDERID_Startup,
      &FOLDERID_CommonStartup,
      &FOLDERID_Templates,
      &FOLDERID_CommonTemplates,
  };
  for (const KNOWNFOLDERID* id : kKept) {
    if (KnownFolderIdentity(*id, &found) && found == self) return true;
  }
  return false;
}

// The final path of `handle` with the volume's drive letter, without the
// "\\?\" that GetFinalPathNameByHandleW puts first ("\\?\UNC\server"
// becomes "\\server"). False when it has none.
bool FinalPath(HANDLE handle, std::wstring* path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int tries = 0; tries < 2; ++tries) {
    const DWORD length = GetFinalPathNameByHandleW(handle, &buffer[0], static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return false;
    if (length < buffer.size()) {
      buffer.resize(length);
      if (buffer.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        *path = L"\\" + buffer.substr(7);
      } else if (buffer.compare(0, 4, L"\\\\?\\") == 0) {
        *path = buffer.substr(4);
      } else {
        *path = buffer;
      }
      return true;
    }
    buffer.assign(length, L'\0');  // the size it needs, its NUL included
  }
  return false;
}

class Win32SystemFolders final : public SystemFolders {
 public:
  bool IsSystemKeptFolder(const OpenNode& folder, const OpenNode& parent) override {
    return IsKept(HandleOf(folder), HandleOf(parent));
  }

  bool DeleteAtRestart(const Text& path) override {
    std::wstring wide;
    return cp936::ToWide(path, &wide) && MoveFileExW(wide.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }

  Text FinalPathOf(const OpenNode& node) override {
    std::wstring path;
    Text text;
    return FinalPath(HandleOf(node), &path) && cp936::FromWide(path, &text) ? text : Text();
  }

  bool OnFixedDisk(const OpenNode& node) override {
    std::wstring path;
    if (!FinalPath(HandleOf(node), &path) || path.size() < 3 || path[1] != L':') {
      return false;  // a share
    }
    const wchar_t root[] = {path[0], L':', L'\\', L'\0'};
    return GetDriveTypeW(root) == DRIVE_FIXED;
  }
};

}  // namespace

SystemFolders& SystemFolderCalls() {
  static Win32SystemFolders calls;
  return calls;
}

}  // namespace quorin::platform
