// Entry point of Uninstall.exe: the program's boxes, owned by no window
// (it has none), and the uninstallation of the folder it lies in.
#include <windows.h>

#include "core/uninstall.h"
#include "platform/platform.h"
#include "platform/system_folders.h"
#include "ui/dll_search_hardening.h"
#include "ui/setup_logic.h"
#include "ui/window_text.h"

namespace quorin {
namespace {

// In front of whatever started the program (the list of installed
// programs), as it has no window of its own.
constexpr UINT kFront = MB_SETFOREGROUND;

class UninstallBoxes final : public UninstallUi {
 public:
  void ShowOk(const Text& text, const Text& title) override {
    ShowMessageBox(nullptr, text, title, MB_OK | kFront);
  }
  BoxAnswer AskAbortRetryIgnore(const Text& text, const Text& title) override {
    return BoxAnswerOfMessageBox(ShowMessageBox(nullptr, text, title, MB_ABORTRETRYIGNORE | kFront));
  }
  bool AskYesNo(const Text& text, const Text& title) override {
    return ShowMessageBox(nullptr, text, title, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | kFront) == IDYES;
  }
  bool AskRetryCancel(const Text& text, const Text& title) override {
    return ShowMessageBox(nullptr, text, title, MB_RETRYCANCEL | MB_ICONWARNING | kFront) == IDRETRY;
  }
};

}  // namespace
}  // namespace quorin

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  quorin::LoadOnlySystemCode();
  // The program's own folder is to go, and a process's current folder is
  // held open: the system folder is current from here on.
  wchar_t system_folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system_folder, MAX_PATH);
  if (length > 0 && length < MAX_PATH) SetCurrentDirectoryW(system_folder);
  quorin::UninstallBoxes boxes;
  const quorin::platform::Platform system = quorin::platform::SystemPlatform();
  quorin::RunUninstall(system.files.ModuleFileName(), system, quorin::platform::SystemFolderCalls(), boxes);
  return 0;
}
