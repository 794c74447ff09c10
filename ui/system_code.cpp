#include "ui/system_code.h"

#include <windows.h>
#include <commctrl.h>

namespace quorin {

// The program runs elevated from wherever it was downloaded: no DLL lying
// beside it may be loaded. Only the system folder is searched from here on,
// and the common controls (behind the progress bar) come from there.
void LoadOnlySystemCode() {
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  if (set_default) set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryA("");  // drops the current folder from the older search order too

  const HMODULE common_controls = LoadLibraryExA("comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = common_controls
                        ? reinterpret_cast<InitCommonControlsExFn>(reinterpret_cast<void*>(
                              GetProcAddress(common_controls, "InitCommonControlsEx")))
                        : nullptr;
  if (init) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    init(&controls);
  }
}

}  // namespace quorin
