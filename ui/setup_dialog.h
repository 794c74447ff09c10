// The setup dialog: the releases to serve, the install folder, and the
// install command behind "安  装".
#ifndef QUORIN_UI_SETUP_DIALOG_H_
#define QUORIN_UI_SETUP_DIALOG_H_

#include <windows.h>

#include "core/install_ui.h"
#include "core/release_table.h"
#include "ui/dialog.h"

namespace quorin {

// True until the AutoCAD warning has been shown once in this run.
extern bool g_bAcadCheckPending;

class Dlg_Setup : public CDialog, public MessageBoxes, public ProgressBar {
 public:
  explicit Dlg_Setup(AcadReleaseTable& table, HWND parent = nullptr);
  ~Dlg_Setup() override;

  // Message boxes of the install steps, owned by this dialog.
  void ShowOk(const Text& text, const Text& title) override;
  BoxAnswer AskAbortRetryIgnore(const Text& text, const Text& title) override;
  // One step of the progress bar.
  void StepIt() override;

  // Enables "安  装" while any release box is ticked.
  void UpdateInstallButton();
  void OnReleaseCheck();
  void OnBrowse();
  void OnInstall();
  // The install steps after the folders are made; false when the payload
  // copy failed and the dialog has been ended as cancelled.
  bool RunInstallSteps();

  HBRUSH m_bkBrush = nullptr;
  HWND m_chkRelease[kReleaseCount] = {};  // bound from 2027 down to 2007
  ReleaseSelection m_selection;
  Text m_strVersion;
  Text m_strBitness;
  HWND m_progress = nullptr;
  Text m_strInstallDir;

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int notification) override;
  HBRUSH OnCtlColor(HDC dc, HWND control) override;
  void OnDestroy() override;

 private:
  AcadReleaseTable& table_;
  HFONT version_font_ = nullptr;
  HFONT bitness_font_ = nullptr;
};

}  // namespace quorin

#endif  // QUORIN_UI_SETUP_DIALOG_H_
