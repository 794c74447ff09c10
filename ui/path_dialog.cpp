#include "ui/path_dialog.h"

#include "platform/files.h"
#include "ui/control_ids.h"
#include "ui/dialog.h"
#include "ui/folder_rules.h"

namespace quorin {
namespace {

// The picker's questions and warnings: standard boxes owned by the active
// window (the browse window), titled with the program's name.
class PickerPrompts : public FolderPrompts {
 public:
  bool AskYesNo(const Text& text) override {
    return MessageBoxA(GetActiveWindow(), text.c_str(), ApplicationTitle().c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  void Warn(const Text& text) override {
    MessageBoxA(GetActiveWindow(), text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONWARNING);
  }
};

// The window that owns the browser: the top-level owner of `parent`, or
// the program's active window when there is no parent.
HWND SafeOwner(HWND parent) {
  HWND owner = parent ? parent : GetActiveWindow();
  while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  return owner;
}

}  // namespace

bool CPathDialogSub::SubclassWindow(HWND window) {
  SetPropA(window, "QuorinPathDialogSub", this);
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CPathDialogSub::WindowProc)));
  return previous_ != nullptr;
}

LRESULT CALLBACK CPathDialogSub::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = static_cast<CPathDialogSub*>(GetPropA(window, "QuorinPathDialogSub"));
  if (self == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  if (message == WM_COMMAND) {
    if (LOWORD(wparam) == IDOK && HIWORD(wparam) == BN_CLICKED) {
      self->owner_->OnOK();
      return 0;
    }
    if (LOWORD(wparam) == IDC_BROWSER_PATH_EDIT && HIWORD(wparam) == EN_CHANGE) {
      self->owner_->OnEditChange();
      return 0;
    }
  }
  const WNDPROC previous = self->previous_;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropA(window, "QuorinPathDialogSub");
  }
  return CallWindowProcA(previous, window, message, wparam, lparam);
}

CPathDialog::CPathDialog(const char* caption, const char* title, const char* initial_folder,
                         HWND parent)
    : caption_(caption), initial_folder_(initial_folder), owner_(SafeOwner(parent)), subclass_(this) {
  browse_.hwndOwner = owner_;
  browse_.pidlRoot = nullptr;
  browse_.lpszTitle = title;
  browse_.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  browse_.lpfn = &CPathDialog::BrowseCallbackProc;
  browse_.lParam = reinterpret_cast<LPARAM>(this);
  browse_.iImage = 0;
}

int CPathDialog::DoModal() {
  browse_.lParam = reinterpret_cast<LPARAM>(this);
  browse_.lpfn = &CPathDialog::BrowseCallbackProc;
  browse_.pszDisplayName = display_name_;
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || allocator == nullptr) return -1;
  accepted_ = 0;
  LPITEMIDLIST item = SHBrowseForFolderA(&browse_);
  if (item) allocator->Free(item);
  allocator->Release();
  return accepted_ ? IDOK : -1;
}

int CALLBACK CPathDialog::BrowseCallbackProc(HWND window, UINT message, LPARAM item, LPARAM data) {
  auto* self = reinterpret_cast<CPathDialog*>(data);
  if (message == BFFM_INITIALIZED) {
    self->browse_window_ = window;
    if (self->caption_) SetWindowTextA(window, self->caption_);
    self->subclass_.SubclassWindow(window);
    ShowWindow(GetDlgItem(window, IDC_BROWSER_STATUS), SW_HIDE);

    RECT tree;
    GetWindowRect(GetDlgItem(window, IDC_BROWSER_TREE), &tree);
    POINT top_left = {tree.left, tree.top - 27};
    POINT bottom_right = {tree.right, tree.top - 4};
    ScreenToClient(window, &top_left);
    ScreenToClient(window, &bottom_right);
    const HWND edit = CreateWindowExA(
        WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
        top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y, window,
        nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongA(edit, GWL_ID, IDC_BROWSER_PATH_EDIT);
    ShowWindow(edit, SW_SHOW);
    SendMessageA(edit, WM_SETFONT, SendMessageA(window, WM_GETFONT, 0, 0), TRUE);

    if (self->initial_folder_) {
      SendMessageA(window, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(self->initial_folder_));
    } else {
      char current[MAX_PATH] = {};
      GetCurrentDirectoryA(MAX_PATH, current);
      SendMessageA(window, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(current));
    }
  } else if (message == BFFM_SELCHANGED) {
    char path[MAX_PATH] = {};
    const bool usable = SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(item), path) && path[1] == ':';
    if (!usable) path[0] = '\0';
    SendMessageA(window, BFFM_ENABLEOK, 0, usable ? 1 : 0);
    SendMessageA(window, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    const HWND edit = GetDlgItem(window, IDC_BROWSER_PATH_EDIT);
    if (edit) SetWindowTextA(edit, path);
  }
  return 0;
}

void CPathDialog::OnEditChange() {
  GetWindowTextA(GetDlgItem(browse_window_, IDC_BROWSER_PATH_EDIT), path_, kPickerPathLimit + 1);
  SendMessageA(browse_window_, BFFM_ENABLEOK, 0, path_[0] != '\0' ? 1 : 0);
}

void CPathDialog::OnOK() {
  const HWND edit = GetDlgItem(browse_window_, IDC_BROWSER_PATH_EDIT);
  GetWindowTextA(edit, path_, kPickerPathLimit + 1);
  PickerPrompts prompts;
  if (ValidateOrCreatePath(Text(path_), platform::SystemFileSystem(), prompts) != kPathUsable) {
    SetFocus(edit);
    return;
  }
  accepted_ = 1;
  EndDialog(browse_window_, IDOK);
}

}  // namespace quorin
