// Lists the double-byte characters of code page 936 that CharUpperBuffA and
// CharLowerBuffA change into another double-byte character, one pair a line:
//
//   U <from> <to> <from U+> <to U+>     upper-case partner
//   L <from> <to> <from U+> <to U+>     lower-case partner
//
// codes as four hex digits (lead << 8 | trail), sorted by <from>. A result is
// kept only when it is a real case partner:
//   - the original decodes to exactly one UTF-16 unit,
//   - the result is still two bytes, a lead byte 0x81..0xFE and a trail byte
//     0x40..0xFE other than 0x7F,
//   - the result decodes to exactly one UTF-16 unit, which is what
//     CharUpperBuffW/CharLowerBuffW make of the original's unit, and it
//     encodes back to the same two bytes.
// Anything else that the A functions change (a letter whose partner is not in
// the code page comes back as '?') is reported on stderr and left out.
//
// Needs the ANSI code page to be 936; exits with 2 when it is not.
// Build: x86_64-w64-mingw32-g++-posix -O2 -static -o cp936_case_dump.exe
//        tools/cp936_case_dump.cpp -luser32
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

bool IsValidTrail(unsigned t) { return t >= 0x40 && t <= 0xFE && t != 0x7F; }
bool IsValidLead(unsigned l) { return l >= 0x81 && l <= 0xFE; }

// The one UTF-16 unit that two bytes stand for, or 0.
WCHAR DecodeOne(const char bytes[2]) {
  WCHAR wide[4] = {};
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, 2, wide, 4);
  return n == 1 ? wide[0] : 0;
}

bool EncodesTo(WCHAR unit, const char bytes[2]) {
  char out[8] = {};
  BOOL used_default = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, 0, &unit, 1, out, sizeof out, nullptr, &used_default);
  return n == 2 && !used_default && out[0] == bytes[0] && out[1] == bytes[1];
}

unsigned Code(const char bytes[2]) {
  return static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]);
}

struct Direction {
  char tag;
  DWORD(WINAPI* map_ansi)(LPSTR, DWORD);
  DWORD(WINAPI* map_wide)(LPWSTR, DWORD);
};

int Dump(const Direction& dir, int* rejected) {
  int pairs = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (!IsValidTrail(trail)) continue;
      const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const WCHAR unit = DecodeOne(in);
      if (unit == 0) continue;  // not a character of the code page

      char out[3] = {in[0], in[1], 0};
      dir.map_ansi(out, 2);
      if (out[0] == in[0] && out[1] == in[1]) continue;

      WCHAR expected = unit;
      dir.map_wide(&expected, 1);
      const WCHAR got = DecodeOne(out);
      const bool ok = IsValidLead(static_cast<unsigned char>(out[0])) &&
                      IsValidTrail(static_cast<unsigned char>(out[1])) && got != 0 && got != unit &&
                      got == expected && EncodesTo(got, out);
      if (!ok) {
        ++*rejected;
        std::fprintf(stderr, "skip %c %04X -> %02X %02X (U+%04X -> U+%04X)\n", dir.tag, Code(in),
                     static_cast<unsigned char>(out[0]), static_cast<unsigned char>(out[1]), unit, expected);
        continue;
      }
      ++pairs;
      std::printf("%c %04X %04X %04X %04X\n", dir.tag, Code(in), Code(out), unit, got);
    }
  }
  return pairs;
}

}  // namespace

int main() {
  if (GetACP() != 936) {
    std::fprintf(stderr, "cp936_case_dump: the ANSI code page is %u, not 936\n", GetACP());
    return 2;
  }
  _setmode(_fileno(stdout), _O_BINARY);  // plain \n line ends
  int rejected = 0;
  const int upper = Dump({'U', CharUpperBuffA, CharUpperBuffW}, &rejected);
  const int lower = Dump({'L', CharLowerBuffA, CharLowerBuffW}, &rejected);
  std::fprintf(stderr, "cp936_case_dump: %d upper, %d lower pairs; %d changes left out\n", upper, lower,
               rejected);
  return upper > 0 && lower > 0 ? 0 : 1;
}
