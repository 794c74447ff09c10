#include "platform/win32/cp936.h"

#include <windows.h>

#include <climits>

namespace quorin::platform::cp936 {

bool ToWide(const char* bytes, std::size_t size, std::wstring* wide) {
  wide->clear();
  if (size == 0) return true;
  if (size > INT_MAX) return false;
  // One UTF-16 unit per byte at most.
  wide->resize(size);
  const int length = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(size),
                                         &(*wide)[0], static_cast<int>(size));
  if (length <= 0) {
    wide->clear();
    return false;
  }
  wide->resize(static_cast<std::size_t>(length));
  return true;
}

bool FromWide(const wchar_t* wide, std::size_t length, Text* text) {
  if (length == 0) {
    *text = Text();
    return true;
  }
  if (length > INT_MAX / 2) {
    *text = Text();
    return false;
  }
  // Two bytes per UTF-16 unit at most.
  std::string bytes(length * 2, '\0');
  BOOL used_default = FALSE;
  const int size = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(length),
                                       &bytes[0], static_cast<int>(bytes.size()), "?", &used_default);
  if (size <= 0) {
    *text = Text();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  // Only bytes that come back as the same characters are the same text: a
  // system that maps some character best-fit despite the flag is caught here.
  std::wstring back;
  const bool exact = !used_default && ToWide(bytes.data(), bytes.size(), &back) && back.size() == length &&
                     back.compare(0, length, wide, length) == 0;
  *text = Text(std::move(bytes));
  return exact;
}

std::wstring ToWideForDisplay(const Text& text) {
  std::wstring wide;
  if (ToWide(text, &wide) || text.size() > INT_MAX) return wide;
  wide.resize(text.size());
  const int length = MultiByteToWideChar(kCodePage, 0, text.c_str(), static_cast<int>(text.size()), &wide[0],
                                         static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return wide;
}

}  // namespace quorin::platform::cp936
