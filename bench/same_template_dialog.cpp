// The start-up benchmark's yardstick for what the dialog itself costs: a
// program that does nothing of its own but what showing the setup dialog
// needs. It loads the common controls from the system folder and registers
// the progress bar's class, as SetUp.exe does before its dialog
// (ui/system_code.cpp), then shows template 141 with the setup program's
// resources (bitmaps, icons) and a dialog procedure that does nothing.
#include <windows.h>
#include <commctrl.h>

#include "ui/control_ids.h"

static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wparam) == IDCANCEL || LOWORD(wparam) == IDOK)) {
    EndDialog(window, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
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
  DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETUP), nullptr, Proc, 0);
  return 0;
}
