// The Windows test programs' texts across the Windows boundary: the tests
// keep their texts in code page 936, as the program does, and call the wide
// forms with code page 936 named, so that they lay out and read back the
// same machine whatever the system's code page. Windows builds only.
#ifndef QUORIN_TESTS_SUPPORT_WIDE_TEXT_H_
#define QUORIN_TESTS_SUPPORT_WIDE_TEXT_H_

#include <string>

#include "platform/win32/cp936.h"
#include "text/text.h"

namespace quorin::testing {

// The UTF-16 form of a test's text; empty for bytes that are no text of
// code page 936 (no test has any).
inline std::wstring Wide(const Text& text) {
  std::wstring wide;
  platform::cp936::ToWide(text, &wide);
  return wide;
}

// A UTF-16 text in code page 936, with '?' for what the code page lacks.
inline Text Narrow(const std::wstring& wide) {
  Text text;
  platform::cp936::FromWide(wide, &text);
  return text;
}

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_WIDE_TEXT_H_
