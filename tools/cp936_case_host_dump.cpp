// The host's view of the case pairs of code page 936: iconv (CP936 <-> UCS-4)
// and towupper/towlower in the C.UTF-8 locale, printed in the same format and
// by the same rule as cp936_case_dump.exe prints what Windows does, so the two
// lists can be compared line by line:
//
//   U <from> <to> <from U+> <to U+>
//   L <from> <to> <from U+> <to U+>
//
// A result is kept only when the original decodes to exactly one code point,
// its partner encodes to two bytes (lead 0x81..0xFE, trail 0x40..0xFE other
// than 0x7F) and those two bytes decode back to the partner.
// Build: g++ -std=c++17 -O2 -o cp936_case_host_dump tools/cp936_case_host_dump.cpp
#include <iconv.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cwctype>

namespace {

bool IsValidTrail(unsigned t) { return t >= 0x40 && t <= 0xFE && t != 0x7F; }
bool IsValidLead(unsigned l) { return l >= 0x81 && l <= 0xFE; }

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; the number of bytes written, or -1.
  long Run(const char* in, size_t in_size, char* out, size_t out_size) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t src_left = in_size;
    size_t dst_left = out_size;
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0) {
      return -1;
    }
    return static_cast<long>(out_size - dst_left);
  }

 private:
  iconv_t cd_;
};

Converter* g_decode;  // CP936 -> UCS-4LE
Converter* g_encode;  // UCS-4LE -> CP936

// The one code point that two bytes stand for, or 0.
uint32_t DecodeOne(const unsigned char bytes[2]) {
  unsigned char out[16];
  const long n =
      g_decode->Run(reinterpret_cast<const char*>(bytes), 2, reinterpret_cast<char*>(out), sizeof out);
  if (n != 4) return 0;
  return out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
}

// The two bytes of a code point, or false when it is not one double-byte char.
bool EncodeTwo(uint32_t cp, unsigned char bytes[2]) {
  const unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8),
                               static_cast<unsigned char>(cp >> 16), static_cast<unsigned char>(cp >> 24)};
  unsigned char out[16];
  if (g_encode->Run(reinterpret_cast<const char*>(in), 4, reinterpret_cast<char*>(out), sizeof out) != 2) {
    return false;
  }
  bytes[0] = out[0];
  bytes[1] = out[1];
  return true;
}

int Dump(char tag, wint_t (*map)(wint_t)) {
  int pairs = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (!IsValidTrail(trail)) continue;
      const unsigned char in[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      const uint32_t cp = DecodeOne(in);
      if (cp == 0) continue;
      const uint32_t partner = static_cast<uint32_t>(map(static_cast<wint_t>(cp)));
      if (partner == cp) continue;
      unsigned char out[2];
      if (!EncodeTwo(partner, out) || !IsValidLead(out[0]) || !IsValidTrail(out[1]) ||
          DecodeOne(out) != partner) {
        continue;
      }
      ++pairs;
      std::printf("%c %04X %04X %04X %04X\n", tag, lead << 8 | trail, out[0] << 8 | out[1],
                  static_cast<unsigned>(cp), static_cast<unsigned>(partner));
    }
  }
  return pairs;
}

}  // namespace

int main() {
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) {
    std::fprintf(stderr, "cp936_case_host_dump: no C.UTF-8 locale\n");
    return 2;
  }
  Converter decode("UCS-4LE", "CP936");
  Converter encode("CP936", "UCS-4LE");
  if (!decode.ok() || !encode.ok()) {
    std::fprintf(stderr, "cp936_case_host_dump: iconv has no CP936\n");
    return 2;
  }
  g_decode = &decode;
  g_encode = &encode;
  const int upper = Dump('U', std::towupper);
  const int lower = Dump('L', std::towlower);
  std::fprintf(stderr, "cp936_case_host_dump: %d upper, %d lower pairs\n", upper, lower);
  return upper > 0 && lower > 0 ? 0 : 1;
}
