// Code page 936 and UTF-16 on the host, by glibc's table of the code page
// (iconv's "CP936"): what the host backend converts with where Windows
// converts at the seam. glibc's table lacks the user-defined areas (AAA1-
// AFFE, F8A1-FEFE, A140-A7A0) that Windows maps to private-use characters;
// those bytes are no text here.
#ifndef QUORIN_PLATFORM_HOST_HOST_CP936_H_
#define QUORIN_PLATFORM_HOST_HOST_CP936_H_

#include <cstddef>
#include <string>

namespace quorin::platform::host_cp936 {

// The UTF-16 form of `size` bytes of code page 936. False, with `*units`
// empty, when the bytes are no text of the code page.
bool ToUtf16(const char* bytes, std::size_t size, std::u16string* units);

// The code page 936 form of UTF-16 units. True when every character has a
// form that converts back to it; otherwise false, and `*bytes` is a form to
// show, with '?' for each character the code page lacks.
bool FromUtf16(const std::u16string& units, std::string* bytes);

// True when `bytes` are code page 936 text.
bool IsText(const std::string& bytes);

// A form of `bytes` to show: each byte that starts no character of the code
// page becomes '?'; text of the code page stays as it is.
std::string ShownForm(const std::string& bytes);

}  // namespace quorin::platform::host_cp936

#endif  // QUORIN_PLATFORM_HOST_HOST_CP936_H_
