#include "ui/dll_search_hardening.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace quorin {

HMODULE LoadCommonControls(bool restricted_search) {
  if (restricted_search) {
    return LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  // Without the restricted search (Windows 7 without its 2011 loader update)
  // that flag is refused: name the system folder's copy in full instead.
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\comctl32.dll";
  return LoadLibraryW(path.c_str());
}

// The program runs elevated from wherever it was downloaded: no DLL lying
// beside it may be loaded. Only the system folder is searched from here on,
// and the common controls (behind the progress bar) come from there.
void LoadOnlySystemCode() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto set_default = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  const bool restricted = set_default != nullptr && set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");  // drops the current folder from the older search order too

  const HMODULE common_controls = LoadCommonControls(restricted);
  using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = common_controls ? reinterpret_cast<InitCommonControlsExFn>(reinterpret_cast<void*>(
                                          GetProcAddress(common_controls, "InitCommonControlsEx")))
                                    : nullptr;
  if (init) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    init(&controls);
  }
}

}  // namespace quorin
