// The two commands of the setup dialog that do work: "浏览..." and "安  装".
#include <windows.h>

#include "core/install_run.h"
#include "core/messages.h"
#include "platform/platform.h"
#include "platform/win32/cp936.h"
#include "ui/message_boxes.h"
#include "ui/path_dialog.h"
#include "ui/setup_dialog.h"
#include "ui/setup_logic.h"

namespace quorin {
namespace {

// The error box of an empty folder text: the system's text for an invalid
// argument, with the stop icon, titled with the program's name.
void ShowInvalidArgumentError(HWND owner) {
  // The system's text is UTF-16 from end to end: it never passes through
  // code page 936, so no language of Windows loses any of it.
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, static_cast<DWORD>(E_INVALIDARG), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  MessageBoxW(owner, text ? text : L"E_INVALIDARG",
              platform::cp936::ToWideForDisplay(ApplicationTitle()).c_str(), MB_OK | MB_ICONSTOP);
  if (text) LocalFree(text);
}

}  // namespace

void Dlg_Setup::OnBrowse() {
  UpdateData(true);
  const Text initial = m_strInstallDir;
  {
    CPathDialog picker(kPickerText, kPickerText, initial.c_str(), nullptr);
    if (picker.DoModal() == IDOK) {
      m_strInstallDir = picker.GetPathName();
      UpdateData(false);
    }
  }
  UpdateInstallButton();
}

void Dlg_Setup::OnInstall() {
  // Read before the AutoCAD check: reading the controls changes nothing.
  UpdateData(true);
  RunInstallSteps();
}

void Dlg_Setup::RunInstallSteps() {
  const InstallChoices choices{m_strInstallDir, m_selection, FormatVersionNumber(kVersionNumber)};
  switch (RunInstallation(choices, &g_bAcadCheckPending, table_, platform::SystemPlatform(), *this)) {
    case InstallOutcome::kAcadWarned:
    case InstallOutcome::kFolderRefused:  // its box was shown; the user picks another folder
      break;
    case InstallOutcome::kEmptyFolderText:
      ShowInvalidArgumentError(m_hWnd);
      break;
    case InstallOutcome::kInvalidFolderText:
      // The folder picker's own box for a folder it would not take.
      ShowMessageBox(m_hWnd, Text::Format(kInvalidFolderFormat, choices.folder_text.c_str()),
                     ApplicationTitle(), MB_OK | MB_ICONWARNING);
      break;
    case InstallOutcome::kCancelled:
      OnCancel();
      break;
    case InstallOutcome::kCompleted:
      OnOK();
      break;
  }
}

}  // namespace quorin
