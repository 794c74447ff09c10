// The folders that Windows and the shell keep, told apart from others as
// objects: what FileSystem::IsSystemKeptFolder answers in the Win32 backend.
#ifndef QUORIN_PLATFORM_WIN32_KEPT_FOLDERS_H_
#define QUORIN_PLATFORM_WIN32_KEPT_FOLDERS_H_

#include <windows.h>

namespace quorin::platform {

// True when the open folder `folder` is the Windows folder, a Program Files
// folder, ProgramData, the folder of the user profiles or one of the known
// folders of the user (the profile, its Desktop, Documents, Downloads, ...
// and the public ones), or when its parent `parent` is the folder of the
// user profiles (a user's profile); true too when `folder` cannot be told.
// Each known folder is opened by its path and compared by volume and file
// number, so that another spelling of the same folder is the same folder.
bool Win32IsSystemKeptFolder(HANDLE folder, HANDLE parent);

}  // namespace quorin::platform

#endif  // QUORIN_PLATFORM_WIN32_KEPT_FOLDERS_H_
