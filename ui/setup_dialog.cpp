#include "ui/setup_dialog.h"

#include <commctrl.h>

#include "core/demand_load.h"
#include "core/messages.h"
#include "platform/win32/cp936.h"
#include "ui/control_ids.h"
#include "ui/message_boxes.h"
#include "ui/setup_logic.h"

namespace quorin {

bool g_bAcadCheckPending = true;

Dlg_Setup::Dlg_Setup(AcadReleaseTable& table, HWND parent)
    : CDialog(IDD_SETUP, parent), m_strInstallDir("C:\\Quorin"), table_(table) {
  m_selection.fill(1);
}

Dlg_Setup::~Dlg_Setup() = default;

void Dlg_Setup::DoDataExchange(DataExchange& exchange) {
  for (int index = kReleaseCount - 1; index >= 0; --index) {
    m_chkRelease[index] = GetDlgItem(kReleaseBoxIds[index]);
  }
  for (int index = 0; index < kReleaseCount; ++index) {
    exchange.Check(kReleaseBoxIds[index], m_selection[index]);
  }
  exchange.Text(IDC_VERSION, m_strVersion);
  exchange.Text(IDC_BITNESS, m_strBitness);
  m_progress = GetDlgItem(IDC_PROGRESS);
  exchange.Text(IDC_INSTALL_DIR, m_strInstallDir);
}

BOOL Dlg_Setup::OnInitDialog() {
  CDialog::OnInitDialog();
  m_bkBrush.Reset(CreateSolidBrush(RGB(160, 180, 220)));
  m_strVersion = FormatVersionCaption(kVersionNumber);
  m_strBitness = FormatBitnessCaption(kEditionBits);

  // Not shared, so it is this dialog's to destroy once its window is gone.
  small_icon_.Reset(static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_PRODUCT),
                                                  IMAGE_ICON, 0, 0, LR_DEFAULTSIZE)));
  if (small_icon_) {
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_.get()));
  }

  const ReleaseBoxes boxes = InitialReleaseBoxes(table_, kEditionBits, &m_selection);
  for (int index = 0; index < kReleaseCount; ++index) {
    const HWND box = m_chkRelease[index];
    if (!boxes[index].enabled) EnableWindow(box, FALSE);
    if (!boxes[index].visible) ShowWindow(box, SW_HIDE);
  }
  UpdateData(false);
  UpdateInstallButton();
  return TRUE;
}

void Dlg_Setup::UpdateInstallButton() {
  UpdateData(true);
  EnableWindow(GetDlgItem(IDC_INSTALL), IsInstallEnabled(m_selection) ? TRUE : FALSE);
}

void Dlg_Setup::OnReleaseCheck() { UpdateInstallButton(); }

bool Dlg_Setup::OnCommand(int id, int notification) {
  if (notification != BN_CLICKED) return false;
  if (id == IDC_BROWSE) {
    OnBrowse();
    return true;
  }
  if (id == IDC_INSTALL) {
    OnInstall();
    return true;
  }
  for (int box_id : kReleaseBoxIds) {
    if (id == box_id) {
      OnReleaseCheck();
      return true;
    }
  }
  return false;
}

HBRUSH Dlg_Setup::OnCtlColor(HDC dc, HWND control, UINT message) {
  // The system's colours first (the edit box's background colour among
  // them); its brush gives way to ours.
  CDialog::OnCtlColor(dc, control, message);
  const int id = control == m_hWnd ? 0 : GetDlgCtrlID(control);
  SetTextColor(dc, RGB(0, 0, 0));
  // The edit box keeps its opaque background, so its text sits on the
  // system's window colour.
  if (id != IDC_INSTALL_DIR) SetBkMode(dc, TRANSPARENT);
  if (id == IDC_VERSION || id == IDC_BITNESS) {
    OwnedFont& font = id == IDC_VERSION ? version_font_ : bitness_font_;
    if (!font) {
      // Made once, and kept while the dialog lives: it stays selected into
      // the caption's device context while that paints. The face is named
      // in UTF-16, so that a system of any code page finds it.
      font.Reset(CreateFontW(id == IDC_VERSION ? 14 : 13, 0, 0, 0, id == IDC_VERSION ? 600 : 400, FALSE,
                             FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             platform::cp936::ToWideForDisplay(kCaptionFontFace).c_str()));
    }
    SelectObject(dc, font.get());
    SetTextColor(dc, RGB(10, 70, 40));
  }
  return m_bkBrush.get();
}

// The installation's boxes are the programs' own, owned by the dialog.
void Dlg_Setup::ShowOk(const Text& text, const Text& title) { ShowOkBox(m_hWnd, text, title); }

BoxAnswer Dlg_Setup::AskAbortRetryIgnore(const Text& text, const Text& title) {
  return AskAbortRetryIgnoreBox(m_hWnd, text, title);
}

bool Dlg_Setup::AskYesNo(const Text& text, const Text& title) { return AskYesNoBox(m_hWnd, text, title); }

void Dlg_Setup::ShowProgressBar() {
  ShowWindow(GetDlgItem(IDC_FOLDER_LABEL), SW_HIDE);
  ShowWindow(GetDlgItem(IDC_INSTALL_DIR), SW_HIDE);
  ShowWindow(GetDlgItem(IDC_BROWSE), SW_HIDE);
  ShowWindow(m_progress, SW_SHOWNORMAL);
}

void Dlg_Setup::SetRange(int low, int high) {
  SendMessageA(m_progress, PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

void Dlg_Setup::SetStep(int step) { SendMessageA(m_progress, PBM_SETSTEP, step, 0); }

void Dlg_Setup::SetPos(int position) { SendMessageA(m_progress, PBM_SETPOS, position, 0); }

void Dlg_Setup::StepIt() { SendMessageA(m_progress, PBM_STEPIT, 0, 0); }

}  // namespace quorin
