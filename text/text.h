// Texts of the setup program: byte strings in code page 936, whatever the
// code page of the system it runs on.
//
// A character is either one byte, or a lead byte (0x81..0xFE) followed by a
// trail byte. Every search below walks characters, so the trail byte of a
// double-byte character (乗 is 81 5C) is never taken for a backslash or for
// the start of a match.
#ifndef QUORIN_TEXT_TEXT_H_
#define QUORIN_TEXT_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorin {

inline bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Upper/lower-case partner of one double-byte character (lead << 8 | trail),
// as Windows maps it in code page 936; the code itself when it has none.
uint16_t Cp936UpperDoubleByte(uint16_t code);
uint16_t Cp936LowerDoubleByte(uint16_t code);

class Text {
 public:
  static constexpr size_t npos = std::string::npos;

  Text() = default;
  Text(const char* s) : bytes_(s ? s : "") {}  // NOLINT: literals are texts
  Text(const char* data, size_t size) : bytes_(data, size) {}
  explicit Text(std::string bytes) : bytes_(std::move(bytes)) {}

  // printf-style formatting into a text of whatever length it needs.
  static Text Format(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 1, 2)))
#endif
      ;

  // The bytes of a buffer up to its first NUL, never past `size`.
  static Text FromBuffer(const char* data, size_t size);

  const std::string& bytes() const { return bytes_; }
  const char* c_str() const { return bytes_.c_str(); }
  size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  // Byte length of the character that starts at byte `pos` (1 or 2).
  size_t CharSizeAt(size_t pos) const;

  // Byte position of the first/last character equal to the ASCII `c`, or npos.
  size_t FindChar(char c) const;
  size_t ReverseFindChar(char c) const;
  // Byte position of the first match of `needle` that starts on a character
  // boundary at or after `from`, or npos. An empty needle matches at `from`.
  size_t Find(const Text& needle, size_t from = 0) const;
  bool Contains(const Text& needle) const { return Find(needle) != npos; }

  bool EndsWithChar(char c) const;
  Text Left(size_t count) const { return Text(bytes_.substr(0, count)); }
  Text Mid(size_t pos) const { return pos >= bytes_.size() ? Text() : Text(bytes_.substr(pos)); }

  // Character by character: a..z and the code page's double-byte letters.
  Text Upper() const;
  Text Lower() const;
  // Equal when only the case of ASCII letters differs.
  bool EqualsIgnoringAsciiCase(const Text& other) const;

  Text& operator+=(const Text& other) {
    bytes_ += other.bytes_;
    return *this;
  }
  Text& operator+=(char c) {
    bytes_ += c;
    return *this;
  }
  friend Text operator+(Text a, const Text& b) { return a += b; }
  friend bool operator==(const Text& a, const Text& b) { return a.bytes_ == b.bytes_; }
  friend bool operator!=(const Text& a, const Text& b) { return !(a == b); }
  friend bool operator<(const Text& a, const Text& b) { return a.bytes_ < b.bytes_; }

 private:
  std::string bytes_;
};

using TextList = std::vector<Text>;

}  // namespace quorin

#endif  // QUORIN_TEXT_TEXT_H_
