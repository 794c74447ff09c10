// Entry point of SetUp.exe.
#include <windows.h>

#include "ui/dll_search_hardening.h"
#include "ui/wizard_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  quorin::LoadOnlySystemCode();
  quorin::theApp.InitInstance();
  return 0;
}
