// Text::Upper/Lower on code page 936: every double-byte character against what
// the system makes of it (CharUpperBuffA/CharLowerBuffA on Windows, iconv and
// towupper/towlower on the host), and mixed texts whose trail bytes look like
// ASCII.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/text.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/support/test_machine.h"
#else
#include <iconv.h>

#include <clocale>
#include <cwctype>
#endif

namespace {

using quorin::Text;

enum class Case { kUpper, kLower };

bool IsValidLead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
bool IsValidTrail(unsigned b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

std::string BytesOf(uint16_t code) {
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

uint16_t CodeOf(unsigned char lead, unsigned char trail) { return static_cast<uint16_t>(lead << 8 | trail); }

std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", b);
    out += digits;
  }
  return out;
}

// Runs Upper() or Lower() on every lead byte 0x81..0xFE with every trail byte
// 0x40..0xFE and compares with `expected_of`. Returns "" when all agree, else
// the number of mismatches and the first 20 of them, for one failure message.
std::string SweepMismatches(Case which, const std::function<uint16_t(uint16_t)>& expected_of) {
  std::string listed;
  int mismatches = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const uint16_t code = CodeOf(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      const Text in(BytesOf(code));
      const std::string got = (which == Case::kUpper ? in.Upper() : in.Lower()).bytes();
      const std::string want = BytesOf(expected_of(code));
      if (got == want) continue;
      if (++mismatches <= 20) {
        listed += "\n  " + Hex(in.bytes()) + ": got " + Hex(got) + ", want " + Hex(want);
      }
    }
  }
  if (mismatches == 0) return "";
  return std::to_string(mismatches) + (which == Case::kUpper ? " Upper()" : " Lower()") +
         " mismatches, first ones:" + listed;
}

struct MixedText {
  const char* what;
  const char* in;
  const char* upper;
  const char* lower;
};

// Split literals keep a hex escape from running into a following letter.
const MixedText kMixedTexts[] = {
    {"empty", "", "", ""},
    {"ASCII, full-width, Greek, Cyrillic",  // Ab ａＢ αΒ жЁ
     "Ab"
     "\xA3\xE1\xA3\xC2"
     "\xA6\xC1\xA6\xA2"
     "\xA7\xD8\xA7\xA7",
     "AB"
     "\xA3\xC1\xA3\xC2"
     "\xA6\xA1\xA6\xA2"
     "\xA7\xA8\xA7\xA7",
     "ab"
     "\xA3\xE1\xA3\xE2"
     "\xA6\xC1\xA6\xC2"
     "\xA7\xD8\xA7\xD7"},
    {"trail byte 0x5C, then ASCII",  // 乗a\b
     "\x81\x5C"
     "a\\b",
     "\x81\x5C"
     "A\\B",
     "\x81\x5C"
     "a\\b"},
    {"trail bytes that are ASCII letters",  // 乤 丄 z
     "\x81\x61\x81\x41"
     "z",
     "\x81\x61\x81\x41"
     "Z",
     "\x81\x61\x81\x41"
     "z"},
    {"full-width A hidden across two characters",  // 埃力: B0 [A3 C1] A6
     "\xB0\xA3\xC1\xA6", "\xB0\xA3\xC1\xA6", "\xB0\xA3\xC1\xA6"},
    {"Roman numerals, twelve has no small form",  // ⅰⅫ
     "\xA2\xA1\xA2\xFC", "\xA2\xF1\xA2\xFC", "\xA2\xA1\xA2\xFC"},
    {"pinyin letter whose capital is not in the code page",  // ā
     "\xA8\xA1"
     "x",
     "\xA8\xA1"
     "X",
     "\xA8\xA1"
     "x"},
    {"lead byte at the very end", "a\xA3", "A\xA3", "a\xA3"},
};

}  // namespace

TEST(TEXT_CASE, MixedTextsMapOnlyWholeCharacters) {
  for (const MixedText& t : kMixedTexts) {
    SCOPED_TRACE(t.what);
    EXPECT_EQ(Hex(Text(t.in).Upper().bytes()), Hex(t.upper));
    EXPECT_EQ(Hex(Text(t.in).Lower().bytes()), Hex(t.lower));
  }
}

#ifdef _WIN32

namespace {

// The one UTF-16 unit that two bytes stand for in the ANSI code page, or 0.
WCHAR DecodeOne(const char bytes[2]) {
  WCHAR wide[4] = {};
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, 2, wide, 4) == 1 ? wide[0] : 0;
}

bool EncodesTo(WCHAR unit, const char bytes[2]) {
  char out[8] = {};
  BOOL used_default = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, 0, &unit, 1, out, sizeof out, nullptr, &used_default);
  return n == 2 && !used_default && out[0] == bytes[0] && out[1] == bytes[1];
}

// What CharUpperBuffA/CharLowerBuffA make of one double-byte code, when that
// is another valid double-byte character standing for the case partner of the
// original's UTF-16 unit (and encoding back to the same bytes); else the code.
uint16_t WindowsPartner(uint16_t code, Case which) {
  const char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  const WCHAR unit = DecodeOne(in);
  if (unit == 0) return code;
  char out[2] = {in[0], in[1]};
  WCHAR partner = unit;
  if (which == Case::kUpper) {
    CharUpperBuffA(out, 2);
    CharUpperBuffW(&partner, 1);
  } else {
    CharLowerBuffA(out, 2);
    CharLowerBuffW(&partner, 1);
  }
  const unsigned char lead = static_cast<unsigned char>(out[0]);
  const unsigned char trail = static_cast<unsigned char>(out[1]);
  const WCHAR got = DecodeOne(out);
  const bool is_partner = IsValidLead(lead) && IsValidTrail(trail) && got != 0 && got != unit &&
                          got == partner && EncodesTo(got, out);
  return is_partner ? CodeOf(lead, trail) : code;
}

}  // namespace

TEST(TEXT_CASE_Windows, EveryDoubleByteCodeMapsAsCharUpperLowerBuffA) {
  if (GetACP() != 936 && !quorin::testing::UnderWine()) {
    GTEST_SKIP() << "needs Windows with the system code page 936; this one has " << GetACP();
  }
  ASSERT_EQ(GetACP(), 936u) << "the ANSI code page must be 936 (LANG=zh_CN.UTF-8 under Wine)";
  const std::string upper =
      SweepMismatches(Case::kUpper, [](uint16_t c) { return WindowsPartner(c, Case::kUpper); });
  EXPECT_TRUE(upper.empty()) << upper;
  const std::string lower =
      SweepMismatches(Case::kLower, [](uint16_t c) { return WindowsPartner(c, Case::kLower); });
  EXPECT_TRUE(lower.empty()) << lower;
}

#else  // the host

namespace {

// Double-byte characters whose case partner under Windows (CharUpperBuffA /
// CharLowerBuffA, which Text follows) is not the one glibc gives through
// iconv CP936 and towupper/towlower. The host sweep expects the Windows
// partners from here and fails on a row that glibc no longer contradicts.
// Wine 8.0 and glibc 2.36 agree on every double-byte character; letters such
// as ā (A8A1) or ɑ (A8BB) map to themselves on both, since their partners are
// not in the code page.
struct GlibcDifference {
  uint16_t code;
  const char* name;
  uint16_t windows_upper;
  uint16_t windows_lower;
};
const std::vector<GlibcDifference> kWindowsDiffersFromGlibc = {};

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

class TEXT_CASE_Glibc : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    saved_locale_ = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "no C.UTF-8 locale";
    decode_ = iconv_open("UCS-4LE", "CP936");
    encode_ = iconv_open("CP936", "UCS-4LE");
    ASSERT_NE(decode_, kNoConverter) << "iconv has no CP936";
    ASSERT_NE(encode_, kNoConverter) << "iconv has no CP936";
  }

  void TearDown() override {
    if (decode_ != kNoConverter) iconv_close(decode_);
    if (encode_ != kNoConverter) iconv_close(encode_);
    std::setlocale(LC_CTYPE, saved_locale_.c_str());
  }

  // The partner glibc gives one double-byte code, when it is one double-byte
  // character that decodes back to the partner; else the code.
  uint16_t GlibcPartner(uint16_t code, Case which) {
    const std::string in = BytesOf(code);
    uint32_t cp = 0;
    if (!Decode(in, &cp)) return code;
    const uint32_t partner =
        static_cast<uint32_t>(which == Case::kUpper ? std::towupper(static_cast<wint_t>(cp))
                                                    : std::towlower(static_cast<wint_t>(cp)));
    if (partner == cp) return code;
    std::string out;
    uint32_t back = 0;
    if (!Encode(partner, &out) || out.size() != 2 || !IsValidLead(static_cast<unsigned char>(out[0])) ||
        !IsValidTrail(static_cast<unsigned char>(out[1])) || !Decode(out, &back) || back != partner) {
      return code;
    }
    return CodeOf(static_cast<unsigned char>(out[0]), static_cast<unsigned char>(out[1]));
  }

 private:
  static bool Convert(iconv_t cd, const std::string& in, std::string* out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0) {
      return false;
    }
    out->assign(buffer, sizeof buffer - dst_left);
    return true;
  }

  // Exactly one code point.
  bool Decode(const std::string& bytes, uint32_t* cp) const {
    std::string ucs4;
    if (!Convert(decode_, bytes, &ucs4) || ucs4.size() != 4) return false;
    *cp = 0;
    for (int i = 3; i >= 0; --i) *cp = *cp << 8 | static_cast<unsigned char>(ucs4[i]);
    return true;
  }

  bool Encode(uint32_t cp, std::string* bytes) const {
    const std::string ucs4{static_cast<char>(cp), static_cast<char>(cp >> 8), static_cast<char>(cp >> 16),
                           static_cast<char>(cp >> 24)};
    return Convert(encode_, ucs4, bytes);
  }

  std::string saved_locale_;
  iconv_t decode_ = kNoConverter;
  iconv_t encode_ = kNoConverter;
};

}  // namespace

TEST_F(TEXT_CASE_Glibc, EveryDoubleByteCodeMapsAsIconvAndTowupperTowlower) {
  for (const GlibcDifference& d : kWindowsDiffersFromGlibc) {
    EXPECT_TRUE(GlibcPartner(d.code, Case::kUpper) != d.windows_upper ||
                GlibcPartner(d.code, Case::kLower) != d.windows_lower)
        << d.name << " (" << Hex(BytesOf(d.code)) << ") no longer differs from glibc";
  }
  auto expected = [this](Case which) {
    return [this, which](uint16_t code) {
      for (const GlibcDifference& d : kWindowsDiffersFromGlibc) {
        if (d.code == code) return which == Case::kUpper ? d.windows_upper : d.windows_lower;
      }
      return GlibcPartner(code, which);
    };
  };
  const std::string upper = SweepMismatches(Case::kUpper, expected(Case::kUpper));
  EXPECT_TRUE(upper.empty()) << upper;
  const std::string lower = SweepMismatches(Case::kLower, expected(Case::kLower));
  EXPECT_TRUE(lower.empty()) << lower;
}

#endif  // _WIN32
