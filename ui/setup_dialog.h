// The setup dialog: the releases to serve, the install folder, and the
// install command behind "安  装".
#ifndef QUORIN_UI_SETUP_DIALOG_H_
#define QUORIN_UI_SETUP_DIALOG_H_

#include <windows.h>

#include "core/install_run.h"
#include "core/release_table.h"
#include "ui/dialog.h"
#include "ui/gdi_owners.h"

namespace quorin {

// True until the AutoCAD warning has been shown once in this run.
extern bool g_bAcadCheckPending;

class Dlg_Setup : public CDialog, private InstallUi {
 public:
  explicit Dlg_Setup(AcadReleaseTable& table, HWND parent = nullptr);
  // Out of line: the link-time optimised link of SetUp.exe refuses the
  // copies of an inline destructor of a class with two bases that each unit
  // destroying one emits (a fault of the mingw-w64 linker).
  ~Dlg_Setup() override;

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int notification) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT message) override;

 private:
  // Enables "安  装" while any release box is ticked.
  void UpdateInstallButton();
  void OnReleaseCheck();

  // The two commands that do work, in ui/install_command.cpp:
  // "浏览..." opens the folder picker at the folder text.
  void OnBrowse();
  // "安  装" reads the controls and runs the installation.
  void OnInstall();
  // Runs the installation with the choices read, and ends the dialog when
  // the run ended it (completed, or cancelled).
  void RunInstallSteps();

  // The installation's boxes, owned by this dialog, and its progress bar.
  void ShowOk(const Text& text, const Text& title) override;
  BoxAnswer AskAbortRetryIgnore(const Text& text, const Text& title) override;
  bool AskYesNo(const Text& text, const Text& title) override;
  void ShowProgressBar() override;
  void SetRange(int low, int high) override;
  void SetStep(int step) override;
  void SetPos(int position) override;
  void StepIt() override;

  OwnedBrush m_bkBrush;
  HWND m_chkRelease[kReleaseCount] = {};  // bound from 2027 down to 2007
  ReleaseSelection m_selection;
  Text m_strVersion;
  Text m_strBitness;
  HWND m_progress = nullptr;
  Text m_strInstallDir;

  AcadReleaseTable& table_;
  OwnedFont version_font_;
  OwnedFont bitness_font_;
  OwnedIcon small_icon_;
};

}  // namespace quorin

#endif  // QUORIN_UI_SETUP_DIALOG_H_
