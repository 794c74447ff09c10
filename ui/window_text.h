// The texts of the program's windows across the Windows boundary: code page
// 936 on the program's side, the wide calls on the other, so that the
// Chinese texts read the same on a Windows of any language.
#ifndef QUORIN_UI_WINDOW_TEXT_H_
#define QUORIN_UI_WINDOW_TEXT_H_

#include <windows.h>

#include "text/text.h"

namespace quorin {

// A window's whole text in code page 936. False, with `*text` empty, when
// the text has a character that code page 936 lacks: nothing of it is used.
bool ReadWindowText(HWND window, Text* text);

// Sets a window's text from code page 936; false when it cannot be set.
bool WriteWindowText(HWND window, const Text& text);

}  // namespace quorin

#endif  // QUORIN_UI_WINDOW_TEXT_H_
