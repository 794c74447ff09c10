#include "ui/dialog.h"

#include "ui/window_text.h"

namespace quorin {

void DataExchange::Check(int id, std::int32_t& value) {
  const HWND control = ::GetDlgItem(dialog_, id);
  if (control == nullptr) return;
  if (saving_) {
    value = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  } else {
    SendMessageA(control, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

void DataExchange::Text(int id, quorin::Text& value) {
  const HWND control = ::GetDlgItem(dialog_, id);
  if (control == nullptr) return;
  if (saving_) {
    // A text with a character code page 936 lacks reads as empty: the
    // install command then stops at its empty-folder box, nothing made.
    ReadWindowText(control, &value);
  } else {
    WriteWindowText(control, value);
  }
}

INT_PTR CDialog::DoModal() {
  // A Unicode dialog: its controls keep the template's texts and the
  // user's as they are, whatever the system's code page.
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(template_id_), parent_,
                         &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

bool CDialog::UpdateData(bool saving) {
  DataExchange exchange(m_hWnd, saving);
  DoDataExchange(exchange);
  return true;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(false);
  // Centred on the screen, as the dialog has no parent.
  RECT rect;
  GetWindowRect(m_hWnd, &rect);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  SetWindowPos(m_hWnd, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnCommand(int, int) { return false; }

HBRUSH CDialog::OnCtlColor(HDC dc, HWND control, UINT message) {
  return reinterpret_cast<HBRUSH>(
      DefWindowProcA(m_hWnd, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CDialog* self = reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      self = reinterpret_cast<CDialog*>(lparam);
      SetWindowLongPtrA(window, DWLP_USER, lparam);
      self->m_hWnd = window;
      return self->OnInitDialog();
    case WM_COMMAND:
      if (self == nullptr) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK:
          self->OnOK();
          return TRUE;
        case IDCANCEL:
          self->OnCancel();
          return TRUE;
        default:
          return self->OnCommand(LOWORD(wparam), HIWORD(wparam)) ? TRUE : FALSE;
      }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORMSGBOX:
      if (self == nullptr) return FALSE;
      return reinterpret_cast<INT_PTR>(
          self->OnCtlColor(reinterpret_cast<HDC>(wparam),
                           message == WM_CTLCOLORDLG ? window : reinterpret_cast<HWND>(lparam), message));
    default:
      return FALSE;
  }
}

}  // namespace quorin
