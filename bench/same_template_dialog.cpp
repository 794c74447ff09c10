// The start-up benchmark's yardstick for what the dialog itself costs: a
// program that does nothing of its own but what showing the setup dialog
// needs. It limits the DLL search to the system folder, loads the common
// controls from there and registers the progress bar's class with SetUp.exe's
// own code (ui/dll_search_hardening.cpp), then shows template 141 with the setup
// program's resources (bitmaps, icons) and a dialog procedure that does
// nothing.
#include <windows.h>

#include "ui/control_ids.h"
#include "ui/dll_search_hardening.h"

static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wparam) == IDCANCEL || LOWORD(wparam) == IDOK)) {
    EndDialog(window, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  quorin::LoadOnlySystemCode();
  DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETUP), nullptr, Proc, 0);
  return 0;
}
