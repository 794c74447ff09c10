// The two commands of the setup dialog that do work: "浏览..." and "安  装".
#include <windows.h>
#include <commctrl.h>

#include "core/demand_load.h"
#include "core/payload_copy.h"
#include "core/preinstall_checks.h"
#include "core/support_files.h"
#include "platform/platform.h"
#include "ui/control_ids.h"
#include "ui/path_dialog.h"
#include "ui/setup_dialog.h"
#include "ui/setup_logic.h"

namespace quorin {
namespace {

// "请选择安装目录："
const char kPickerText[] = "\xC7\xEB\xD1\xA1\xD4\xF1\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC\xA3\xBA";
// "请关闭AutoCAD后再进行安装 !"
const char kCloseAcadText[] = "\xC7\xEB\xB9\xD8\xB1\xD5" "AutoCAD" "\xBA\xF3\xD4\xD9\xBD\xF8\xD0\xD0\xB0\xB2\xD7\xB0 !";
// "Q-软件安装"
const char kSetupTitle[] = "Q-\xC8\xED\xBC\xFE\xB0\xB2\xD7\xB0";
// "安装完成，重启CAD即可使用 !"
const char kDoneText[] = "\xB0\xB2\xD7\xB0\xCD\xEA\xB3\xC9\xA3\xAC\xD6\xD8\xC6\xF4" "CAD" "\xBC\xB4\xBF\xC9\xCA\xB9\xD3\xC3 !";
// "Q-工具箱安装"
const char kDoneTitle[] = "Q-\xB9\xA4\xBE\xDF\xCF\xE4\xB0\xB2\xD7\xB0";

// The error box of an empty folder text: the system's text for an invalid
// argument, with the stop icon, titled with the program's name.
void ShowInvalidArgumentError(HWND owner) {
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, static_cast<DWORD>(E_INVALIDARG), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  MessageBoxA(owner, text ? text : "E_INVALIDARG", ApplicationTitle().c_str(), MB_OK | MB_ICONSTOP);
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
  platform::Platform system = platform::SystemPlatform();
  if (g_bAcadCheckPending && IsAcadRunning(system.processes)) {
    ShowOk(kCloseAcadText, kSetupTitle);
    g_bAcadCheckPending = false;
    return;
  }
  UpdateData(true);
  if (m_strInstallDir.empty()) {
    ShowInvalidArgumentError(m_hWnd);
    return;
  }
  m_strInstallDir = WithoutTrailingBackslash(m_strInstallDir);
  system.files.MakeDirectory(m_strInstallDir);
  m_strInstallDir += Text("\\") + kInstallSubfolder;
  system.files.MakeDirectory(m_strInstallDir);
  if (!RunInstallSteps()) return;
  ShowOk(kDoneText, kDoneTitle);
  OnOK();
}

bool Dlg_Setup::RunInstallSteps() {
  platform::Platform system = platform::SystemPlatform();
  ShowWindow(GetDlgItem(IDC_FOLDER_LABEL), SW_HIDE);
  ShowWindow(GetDlgItem(IDC_INSTALL_DIR), SW_HIDE);
  ShowWindow(GetDlgItem(IDC_BROWSE), SW_HIDE);
  ShowWindow(m_progress, SW_SHOWNORMAL);
  SendMessageA(m_progress, PBM_SETRANGE, 0, MAKELPARAM(0, 50));
  SendMessageA(m_progress, PBM_SETSTEP, 1, 0);
  SendMessageA(m_progress, PBM_SETPOS, 0, 0);

  const PayloadCopyJob job{WithoutTrailingBackslash(m_strInstallDir), *this};
  if (!CopyPayloadFiles(job, system.files, *this)) {
    OnCancel();
    return false;
  }
  CopyExtensionLibrary(job, system.files, *this);
  StepIt();
  table_.installFolder = WithoutTrailingBackslash(m_strInstallDir);
  RegisterSelectedReleases(table_, m_selection, system.registry);
  StepIt();
  InstallSupportFiles(table_, m_selection, system.files, *this);
  StepIt();
  SendMessageA(m_progress, PBM_SETPOS, 50, 0);
  return true;
}

}  // namespace quorin
