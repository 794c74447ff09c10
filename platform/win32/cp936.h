// Texts across the Windows boundary. The program keeps every text in code
// page 936; Windows' wide calls take UTF-16. Every conversion names code page
// 936 itself, never the system's ANSI code page, so that the program reads,
// writes, shows and compares the same bytes on a Windows of any language.
//
// A text that has no exact form on the other side is reported, never
// replaced by a look-alike: the best-fit mapping that turns a full-width
// backslash into '\' under code page 1252 cannot happen here.
#ifndef QUORIN_PLATFORM_WIN32_CP936_H_
#define QUORIN_PLATFORM_WIN32_CP936_H_

#include <cstddef>
#include <string>

#include "text/text.h"

namespace quorin::platform::cp936 {

inline constexpr unsigned kCodePage = 936;

// The UTF-16 form of `size` bytes of code page 936. Returns false, with
// `*wide` empty, when the bytes are no text of the code page (a lone lead
// byte, a lead byte before a byte that cannot trail it).
bool ToWide(const char* bytes, std::size_t size, std::wstring* wide);
inline bool ToWide(const Text& text, std::wstring* wide) { return ToWide(text.c_str(), text.size(), wide); }

// The code page 936 form of `length` UTF-16 units. Returns true when every
// character has a form that converts back to that same character; otherwise
// false, and `*text` is a form to show only, with '?' for each character
// the code page lacks.
bool FromWide(const wchar_t* wide, std::size_t length, Text* text);
inline bool FromWide(const std::wstring& wide, Text* text) {
  return FromWide(wide.data(), wide.size(), text);
}

// The UTF-16 form of a text that is shown and never used as a name or a
// path: when its bytes are no text of the code page, what does not convert
// is shown as the system shows it.
std::wstring ToWideForDisplay(const Text& text);

}  // namespace quorin::platform::cp936

#endif  // QUORIN_PLATFORM_WIN32_CP936_H_
