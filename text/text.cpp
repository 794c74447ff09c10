#include "text/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace quorin {

namespace {

// The length `format` gives with `args`, without the terminating NUL; < 0 on
// a bad format. Windows uses the C runtime's own formatter (msvcrt.dll): the
// C99 one that mingw-w64 puts in its place would be built into every program
// for the few conversions the texts use (%s, %d, %u, %lu, %c, widths). Its
// _vsnprintf answers -1 rather than the length for a short buffer, so the
// length comes from _vscprintf.
int FormattedLength(const char* format, va_list args) {
#ifdef _WIN32
  return _vscprintf(format, args);
#else
  return std::vsnprintf(nullptr, 0, format, args);
#endif
}

// Writes the formatted text and its NUL into `size` bytes, enough for both.
void FormatInto(char* out, size_t size, const char* format, va_list args) {
#ifdef _WIN32
  _vsnprintf(out, size, format, args);
#else
  std::vsnprintf(out, size, format, args);
#endif
}

}  // namespace

Text Text::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int needed = FormattedLength(format, copy);
  va_end(copy);
  std::string out;
  if (needed > 0) {
    out.resize(static_cast<size_t>(needed) + 1);
    FormatInto(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
  }
  va_end(args);
  return Text(std::move(out));
}

Text Text::FromBuffer(const char* data, size_t size) {
  const void* nul = std::memchr(data, 0, size);
  return Text(data, nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size);
}

size_t Text::CharSizeAt(size_t pos) const {
  if (pos + 1 < bytes_.size() && IsLeadByte(static_cast<unsigned char>(bytes_[pos]))) return 2;
  return 1;
}

size_t Text::FindChar(char c) const {
  for (size_t i = 0; i < bytes_.size(); i += CharSizeAt(i)) {
    if (bytes_[i] == c && CharSizeAt(i) == 1) return i;
  }
  return npos;
}

size_t Text::ReverseFindChar(char c) const {
  size_t found = npos;
  for (size_t i = 0; i < bytes_.size(); i += CharSizeAt(i)) {
    if (bytes_[i] == c && CharSizeAt(i) == 1) found = i;
  }
  return found;
}

size_t Text::Find(const Text& needle, size_t from) const {
  if (from > bytes_.size() || needle.size() > bytes_.size()) return npos;
  const size_t last_start = bytes_.size() - needle.size();
  for (size_t i = 0; i <= last_start; i += CharSizeAt(i)) {
    if (i >= from && bytes_.compare(i, needle.size(), needle.bytes_) == 0) return i;
    if (i == bytes_.size()) break;  // an empty needle at the very end
  }
  return npos;
}

bool Text::EndsWithChar(char c) const {
  if (bytes_.empty() || bytes_.back() != c) return false;
  // A byte that cannot lead ends a character, so the run of bytes that can
  // lead right before the last byte pairs up from its start: an odd run
  // makes the last byte a trail byte. Only that run is read, not the text.
  size_t leads = 0;
  for (size_t i = bytes_.size() - 1; i > 0 && IsLeadByte(static_cast<unsigned char>(bytes_[i - 1])); --i)
    ++leads;
  return leads % 2 == 0;
}

namespace {

// What a byte below 0x80 becomes: one table per direction, read rather than
// compared, as every byte of every list and path passes through here.
struct AsciiMap {
  unsigned char to[0x80];
};

constexpr AsciiMap MakeAsciiMap(char from, char to) {
  AsciiMap map{};
  for (int c = 0; c < 0x80; ++c) map.to[c] = static_cast<unsigned char>(c);
  for (int k = 0; k < 26; ++k) map.to[from + k] = static_cast<unsigned char>(to + k);
  return map;
}

constexpr AsciiMap kAsciiUpper = MakeAsciiMap('a', 'A');
constexpr AsciiMap kAsciiLower = MakeAsciiMap('A', 'a');

template <const AsciiMap& kAscii, uint16_t (*MapDouble)(uint16_t)>
std::string MapCase(const std::string& in) {
  std::string out(in);
  unsigned char* at = reinterpret_cast<unsigned char*>(out.data());
  unsigned char* const end = at + out.size();
  while (at != end) {
    const unsigned char byte = *at;
    if (byte < 0x80) {
      *at++ = kAscii.to[byte];
    } else if (!IsLeadByte(byte) || at + 1 == end) {
      ++at;  // no character of two bytes: kept as it is
    } else {
      const uint16_t mapped = MapDouble(static_cast<uint16_t>(byte << 8 | at[1]));
      at[0] = static_cast<unsigned char>(mapped >> 8);
      at[1] = static_cast<unsigned char>(mapped & 0xFF);
      at += 2;
    }
  }
  return out;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

Text Text::Upper() const { return Text(MapCase<kAsciiUpper, Cp936UpperDoubleByte>(bytes_)); }
Text Text::Lower() const { return Text(MapCase<kAsciiLower, Cp936LowerDoubleByte>(bytes_)); }

bool Text::EqualsIgnoringAsciiCase(const Text& other) const {
  if (bytes_.size() != other.bytes_.size()) return false;
  for (size_t i = 0; i < bytes_.size();) {
    const size_t n = CharSizeAt(i);
    if (n == 2) {
      // A trail byte such as 0x41 is not the letter A: compare it exactly.
      if (bytes_.compare(i, 2, other.bytes_, i, 2) != 0) return false;
    } else if (AsciiLower(bytes_[i]) != AsciiLower(other.bytes_[i])) {
      return false;
    }
    i += n;
  }
  return true;
}

}  // namespace quorin
