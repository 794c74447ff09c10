#include "ui/window_text.h"

#include <string>

#include "platform/win32/cp936.h"

namespace quorin {

using platform::cp936::FromWide;
using platform::cp936::ToWideForDisplay;

bool ReadWindowText(HWND window, Text* text) {
  *text = Text();
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return true;
  std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
  const int read = GetWindowTextW(window, &wide[0], length + 1);
  wide.resize(read > 0 ? static_cast<size_t>(read) : 0);
  Text converted;
  if (!FromWide(wide, &converted)) return false;
  *text = converted;
  return true;
}

bool WriteWindowText(HWND window, const Text& text) {
  return SetWindowTextW(window, ToWideForDisplay(text).c_str()) != FALSE;
}

}  // namespace quorin
