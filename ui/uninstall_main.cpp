// Entry point of Uninstall.exe: the program's boxes, owned by no window
// (it has none), and the uninstallation of the folder it lies in.
#include <windows.h>

#include "core/uninstall.h"
#include "platform/platform.h"
#include "platform/system_folders.h"
#include "ui/dll_search_hardening.h"
#include "ui/message_boxes.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  quorin::LoadOnlySystemCode();
  // The program's own folder is to go, and a process's current folder is
  // held open: the system folder is current from here on.
  wchar_t system_folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH);
  if (length > 0 && length < MAX_PATH) SetCurrentDirectoryW(system_folder);
  quorin::WindowBoxes boxes(nullptr);
  const quorin::platform::Platform system = quorin::platform::SystemPlatform();
  quorin::RunUninstall(system.files.ModuleFileName(), system, quorin::platform::SystemFolderCalls(), boxes);
  return 0;
}
