// Entry point of SetUp.exe.
#include <windows.h>

#include "ui/wizard_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  quorin::theApp.InitInstance();
  return 0;
}
