// Lays out a demo machine inside the current Wine prefix (AutoCAD 2008, 2010
// and 2021 registered, their folders, and SetUp.exe beside a payload), then
// starts SetUp.exe:
//   demo.exe                      waits until the user closes the program
//   demo.exe --screenshot FILE    saves a picture of the dialog and closes it
#include <windows.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/machine_layout.h"

int main(int argc, char** argv) {
  const std::string screenshot = argc == 3 && std::string(argv[1]) == "--screenshot" ? argv[2] : "";
  quorin::e2e::Layout layout;
  if (!layout.Prepare("two_releases", quorin::e2e::PayloadKind::kStandard)) {
    std::fprintf(stderr, "demo: cannot lay out the demo machine\n");
    return 1;
  }
  std::printf("demo: %s beside its Data folder; AutoCAD 2008, 2010 and 2021 are registered\n",
              layout.SetupExe().c_str());

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string command = "\"" + layout.SetupExe().bytes() + "\"";
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, "C:\\QuorinPackage",
                      &startup, &process)) {
    std::fprintf(stderr, "demo: cannot start SetUp.exe\n");
    return 1;
  }
  CloseHandle(process.hThread);
  if (screenshot.empty()) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    return 0;
  }

  HWND dialog = nullptr;
  for (int i = 0; i < 400 && dialog == nullptr; ++i) {
    Sleep(50);
    dialog = FindWindowA("#32770", "Q-Velmarix\xB0\xB2\xD7\xB0");  // Q-Velmarix安装
  }
  if (dialog == nullptr) {
    std::fprintf(stderr, "demo: the dialog did not show\n");
    TerminateProcess(process.hProcess, 1);
    return 1;
  }
  SetEnvironmentVariableA("QUORIN_SCREENSHOT", screenshot.c_str());
  quorin::e2e::CheckScreenshot(dialog, layout);
  PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  WaitForSingleObject(process.hProcess, 20000);
  CloseHandle(process.hProcess);
  return ::testing::Test::HasFailure() ? 1 : 0;
}
