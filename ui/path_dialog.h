// The folder picker: the shell's folder browser with a path edit box above
// the tree, in which a folder that does not exist yet can be typed. Texts
// are code page 936 on this side and UTF-16 in the shell's windows.
#ifndef QUORIN_UI_PATH_DIALOG_H_
#define QUORIN_UI_PATH_DIALOG_H_

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "text/text.h"

namespace quorin {

class CPathDialog;

// Takes over the browse window's messages: OK and the path edit box's
// changes; everything else goes on to the browser's own procedure.
class CPathDialogSub {
 public:
  explicit CPathDialogSub(CPathDialog* owner) : owner_(owner) {}
  ~CPathDialogSub() = default;
  // Subclasses `window`; false when it cannot be done.
  bool SubclassWindow(HWND window);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  CPathDialog* owner_;
  WNDPROC previous_ = nullptr;
};

class CPathDialog {
 public:
  // The three texts are borrowed and must outlive DoModal.
  CPathDialog(const char* caption, const char* title, const char* initial_folder, HWND parent);
  virtual ~CPathDialog() = default;

  // IDOK when the user confirmed a usable folder; -1 when the browser was
  // cancelled or closed, or the shell's allocator is missing.
  virtual int DoModal();
  // The folder confirmed; read it only after DoModal answered IDOK.
  Text GetPathName() const { return Text(path_); }

  void OnEditChange();
  void OnOK();

 private:
  static int CALLBACK BrowseCallbackProc(HWND window, UINT message, LPARAM item, LPARAM data);

  const char* caption_;
  const char* initial_folder_;
  char path_[MAX_PATH] = {};             // code page 936
  wchar_t display_name_[MAX_PATH] = {};  // the shell's name of the selection, unused
  std::wstring title_;                   // the UTF-16 form of the title, for the shell
  BROWSEINFOW browse_ = {};
  HWND browse_window_ = nullptr;
  HWND owner_ = nullptr;
  int accepted_ = 0;
  CPathDialogSub subclass_;
};

}  // namespace quorin

#endif  // QUORIN_UI_PATH_DIALOG_H_
