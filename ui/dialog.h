// A thin modal dialog over DialogBoxParamW: a message switch that calls the
// virtual handlers, and data exchange between members and controls (texts
// in code page 936 on this side).
#ifndef QUORIN_UI_DIALOG_H_
#define QUORIN_UI_DIALOG_H_

#include <windows.h>

#include <cstdint>

#include "text/text.h"

namespace quorin {

// Copies values between members and controls: into the controls when
// `saving` is false, back into the members when it is true.
class DataExchange {
 public:
  DataExchange(HWND dialog, bool saving) : dialog_(dialog), saving_(saving) {}
  bool saving() const { return saving_; }
  // A check box's tick state (0 or 1).
  void Check(int id, std::int32_t& value);
  // A control's text; one with a character code page 936 lacks reads as
  // empty.
  void Text(int id, quorin::Text& value);

 private:
  HWND dialog_;
  bool saving_;
};

class CDialog {
 public:
  CDialog(int template_id, HWND parent) : template_id_(template_id), parent_(parent) {}
  virtual ~CDialog() = default;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Runs the dialog until EndDialog; answers its result, or -1 when the
  // dialog could not be created.
  INT_PTR DoModal();
  // Copies members to controls (false) or controls to members (true).
  bool UpdateData(bool saving);
  void EndDialog(int result) { ::EndDialog(m_hWnd, result); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

  HWND m_hWnd = nullptr;

 protected:
  virtual void DoDataExchange(DataExchange&) {}
  // Pushes the members into the controls and centres the dialog; returns
  // TRUE to let the dialog manager set the focus.
  virtual BOOL OnInitDialog();
  // Reads the controls, then ends the dialog with IDOK.
  virtual void OnOK();
  // Ends the dialog with IDCANCEL.
  virtual void OnCancel();
  // A command from a control other than IDOK/IDCANCEL; true when handled.
  virtual bool OnCommand(int id, int notification);
  // A WM_CTLCOLOR* `message` for `control` (the dialog itself for
  // WM_CTLCOLORDLG): sets the system's colours in `dc` and answers the
  // system's brush. An override calls it first and may answer its own.
  virtual HBRUSH OnCtlColor(HDC dc, HWND control, UINT message);

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  int template_id_;
  HWND parent_;
};

}  // namespace quorin

#endif  // QUORIN_UI_DIALOG_H_
