#include "ui/path_dialog.h"

#include <cstring>
#include <cwchar>

#include "platform/files.h"
#include "platform/win32/cp936.h"
#include "ui/control_ids.h"
#include "ui/dialog.h"
#include "ui/folder_rules.h"
#include "ui/message_boxes.h"
#include "ui/window_text.h"

namespace quorin {
namespace {

using platform::cp936::ToWideForDisplay;

const wchar_t kSubclassProperty[] = L"QuorinPathDialogSub";

// The picker's questions and warnings: standard boxes owned by the active
// window (the browse window), titled with the program's name.
class PickerPrompts : public FolderPrompts {
 public:
  bool AskYesNo(const Text& text) override {
    return ShowMessageBox(GetActiveWindow(), text, ApplicationTitle(), MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  void Warn(const Text& text) override {
    ShowMessageBox(GetActiveWindow(), text, ApplicationTitle(), MB_OK | MB_ICONWARNING);
  }
};

// Reads the path edit box into the path field: its first kPickerPathLimit
// bytes of code page 936, never half a character; empty when the text has
// a character that the code page lacks.
void ReadPathField(HWND edit, char (&path)[MAX_PATH]) {
  Text text;
  ReadWindowText(edit, &text);
  size_t size = 0;
  while (size < text.size() && size + text.CharSizeAt(size) <= kPickerPathLimit) {
    size += text.CharSizeAt(size);
  }
  std::memcpy(path, text.c_str(), size);
  path[size] = '\0';
}

// The window that owns the browser: the top-level owner of `parent`, or
// the program's active window when there is no parent.
HWND SafeOwner(HWND parent) {
  HWND owner = parent ? parent : GetActiveWindow();
  while (owner && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
  return owner;
}

}  // namespace

// The browse window is a Unicode window: it is subclassed with the wide
// calls, so that no text passing through is converted to the system's code
// page on the way.
bool CPathDialogSub::SubclassWindow(HWND window) {
  SetPropW(window, kSubclassProperty, this);
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CPathDialogSub::WindowProc)));
  return previous_ != nullptr;
}

LRESULT CALLBACK CPathDialogSub::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = static_cast<CPathDialogSub*>(GetPropW(window, kSubclassProperty));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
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
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    RemovePropW(window, kSubclassProperty);
  }
  return CallWindowProcW(previous, window, message, wparam, lparam);
}

CPathDialog::CPathDialog(const char* caption, const char* title, const char* initial_folder, HWND parent)
    : caption_(caption), initial_folder_(initial_folder), owner_(SafeOwner(parent)), subclass_(this) {
  browse_.hwndOwner = owner_;
  browse_.pidlRoot = nullptr;
  title_ = title ? ToWideForDisplay(title) : std::wstring();
  browse_.lpszTitle = title ? title_.c_str() : nullptr;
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
  LPITEMIDLIST item = SHBrowseForFolderW(&browse_);
  if (item) allocator->Free(item);
  allocator->Release();
  return accepted_ ? IDOK : -1;
}

int CALLBACK CPathDialog::BrowseCallbackProc(HWND window, UINT message, LPARAM item, LPARAM data) {
  auto* self = reinterpret_cast<CPathDialog*>(data);
  if (message == BFFM_INITIALIZED) {
    self->browse_window_ = window;
    if (self->caption_) WriteWindowText(window, self->caption_);
    self->subclass_.SubclassWindow(window);
    ShowWindow(GetDlgItem(window, IDC_BROWSER_STATUS), SW_HIDE);

    RECT tree;
    GetWindowRect(GetDlgItem(window, IDC_BROWSER_TREE), &tree);
    POINT top_left = {tree.left, tree.top - 27};
    POINT bottom_right = {tree.right, tree.top - 4};
    ScreenToClient(window, &top_left);
    ScreenToClient(window, &bottom_right);
    // A Unicode edit box: it holds what is typed whatever the system's
    // code page.
    const HWND edit =
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                        top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y,
                        window, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongA(edit, GWL_ID, IDC_BROWSER_PATH_EDIT);
    ShowWindow(edit, SW_SHOW);
    SendMessageA(edit, WM_SETFONT, SendMessageA(window, WM_GETFONT, 0, 0), TRUE);

    if (self->initial_folder_) {
      const std::wstring initial = ToWideForDisplay(self->initial_folder_);
      SendMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(initial.c_str()));
    } else {
      wchar_t current[MAX_PATH] = {};
      GetCurrentDirectoryW(MAX_PATH, current);
      SendMessageW(window, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(current));
    }
  } else if (message == BFFM_SELCHANGED) {
    // A folder whose path the code page cannot hold is no usable choice.
    wchar_t wide[MAX_PATH] = {};
    Text path;
    const bool usable = SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(item), wide) &&
                        platform::cp936::FromWide(wide, wcsnlen(wide, MAX_PATH), &path) && path.size() > 1 &&
                        path.bytes()[1] == ':';
    if (!usable) path = Text();
    const std::wstring shown = ToWideForDisplay(path);
    SendMessageW(window, BFFM_ENABLEOK, 0, usable ? 1 : 0);
    SendMessageW(window, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    const HWND edit = GetDlgItem(window, IDC_BROWSER_PATH_EDIT);
    if (edit) WriteWindowText(edit, path);
  }
  return 0;
}

void CPathDialog::OnEditChange() {
  ReadPathField(GetDlgItem(browse_window_, IDC_BROWSER_PATH_EDIT), path_);
  SendMessageA(browse_window_, BFFM_ENABLEOK, 0, path_[0] != '\0' ? 1 : 0);
}

void CPathDialog::OnOK() {
  const HWND edit = GetDlgItem(browse_window_, IDC_BROWSER_PATH_EDIT);
  ReadPathField(edit, path_);
  PickerPrompts prompts;
  if (ValidateOrCreatePath(Text(path_), platform::SystemFileSystem(), prompts) != kPathUsable) {
    SetFocus(edit);
    return;
  }
  accepted_ = 1;
  EndDialog(browse_window_, IDOK);
}

}  // namespace quorin
