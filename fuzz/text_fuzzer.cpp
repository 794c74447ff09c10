// The text layer over arbitrary code page 936 bytes: character walking,
// searching, case mapping and path splitting, each checked against a plain
// walk of the characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <set>

#include "core/discovery.h"
#include "fuzz/fuzz_support.h"
#include "text/path.h"
#include "text/text.h"
#include "ui/folder_rules.h"

namespace quorin::fuzz {
namespace {

// Where the characters of `bytes` start: a lead byte with a byte after it
// starts a character of two; every other byte is a character of its own.
std::vector<size_t> CharacterStarts(const std::string& bytes) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < bytes.size();) {
    starts.push_back(i);
    const bool lead =
        static_cast<unsigned char>(bytes[i]) >= 0x81 && static_cast<unsigned char>(bytes[i]) <= 0xFE;
    i += (lead && i + 1 < bytes.size()) ? 2 : 1;
  }
  return starts;
}

bool IsSingle(const std::string& bytes, const std::vector<size_t>& starts, size_t k) {
  const size_t end = k + 1 < starts.size() ? starts[k + 1] : bytes.size();
  return end - starts[k] == 1;
}

void CheckWalking(const Text& text) {
  const std::string& b = text.bytes();
  const std::vector<size_t> starts = CharacterStarts(b);
  const std::string shown = Escaped(b);
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t expected = IsSingle(b, starts, k) ? 1 : 2;
    FUZZ_CHECK(text.CharSizeAt(starts[k]) == expected, shown + " at " + std::to_string(starts[k]));
  }
  // A character of one byte equal to `c`, first and last: a trail byte never counts.
  for (char c : {'\\', ';', '|', 'A', '@', '\0'}) {
    size_t first = Text::npos;
    size_t last = Text::npos;
    for (size_t k = 0; k < starts.size(); ++k) {
      if (IsSingle(b, starts, k) && b[starts[k]] == c) {
        if (first == Text::npos) first = starts[k];
        last = starts[k];
      }
    }
    FUZZ_CHECK(text.FindChar(c) == first, shown + " FindChar " + Escaped(std::string(1, c)));
    FUZZ_CHECK(text.ReverseFindChar(c) == last, shown + " ReverseFindChar " + Escaped(std::string(1, c)));
    FUZZ_CHECK(text.EndsWithChar(c) == (last != Text::npos && last + 1 == b.size()),
               shown + " EndsWithChar " + Escaped(std::string(1, c)));
  }
  // One real trailing backslash goes, and nothing else ever does.
  const Text without = WithoutTrailingBackslash(text);
  const bool ends = text.EndsWithChar('\\');
  FUZZ_CHECK(without.bytes() == (ends ? b.substr(0, b.size() - 1) : b), shown);
  Text trimmed = text;
  TrimTrailingBackslash(trimmed);
  FUZZ_CHECK(trimmed.bytes() == (ends && b.size() > 1 ? b.substr(0, b.size() - 1) : b), shown);
}

void CheckSearch(const Text& text, const Text& needle, size_t from) {
  const std::string& b = text.bytes();
  const std::string& n = needle.bytes();
  const std::vector<size_t> starts = CharacterStarts(b);
  size_t expected = Text::npos;
  std::vector<size_t> candidates = starts;
  candidates.push_back(b.size());  // an empty needle matches at the end
  for (size_t start : candidates) {
    if (start >= from && start + n.size() <= b.size() && b.compare(start, n.size(), n) == 0) {
      expected = start;
      break;
    }
  }
  if (from > b.size()) expected = Text::npos;
  FUZZ_CHECK(text.Find(needle, from) == expected,
             Escaped(b) + " Find " + Escaped(n) + " from " + std::to_string(from));
}

void CheckCase(const Text& text) {
  const std::string& b = text.bytes();
  const std::vector<size_t> starts = CharacterStarts(b);
  for (const Text& mapped : {text.Upper(), text.Lower()}) {
    const std::string& m = mapped.bytes();
    // Same length, same characters: no character is split or joined.
    FUZZ_CHECK(m.size() == b.size(), Escaped(b) + " -> " + Escaped(m));
    FUZZ_CHECK(CharacterStarts(m) == starts, Escaped(b) + " -> " + Escaped(m));
    for (size_t k = 0; k < starts.size(); ++k) {
      if (!IsSingle(b, starts, k)) continue;
      const char c = b[starts[k]];
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      // Only the ASCII letters of one byte change among the single bytes.
      if (!letter) FUZZ_CHECK(m[starts[k]] == c, Escaped(b) + " -> " + Escaped(m));
    }
  }
  FUZZ_CHECK(text.Upper().Upper() == text.Upper(), Escaped(b));
  FUZZ_CHECK(text.Lower().Lower() == text.Lower(), Escaped(b));
  // ASCII case alone makes no difference to the comparison; a double-byte
  // character's case does.
  std::string ascii_upper = b;
  for (size_t k = 0; k < starts.size(); ++k) {
    char& c = ascii_upper[starts[k]];
    if (IsSingle(b, starts, k) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  FUZZ_CHECK(text.EqualsIgnoringAsciiCase(Text(ascii_upper)), Escaped(b));
  FUZZ_CHECK(Text(ascii_upper).EqualsIgnoringAsciiCase(text), Escaped(b));
}

void CheckFolderName(const Text& name) {
  const std::string& b = name.bytes();
  const std::vector<size_t> starts = CharacterStarts(b);
  bool valid = !b.empty();
  if (valid) {
    for (char edge : {'\t', ' ', '.'}) valid = valid && b.front() != edge && b.back() != edge;
  }
  for (size_t k = 0; valid && k < starts.size(); ++k) {
    if (IsSingle(b, starts, k) && std::string("\"*/:<>?\\|;%").find(b[starts[k]]) != std::string::npos) {
      valid = false;
    }
  }
  FUZZ_CHECK(IsValidFolderName(name) == valid, Escaped(b));
}

void CheckReleaseYear(const Text& product) {
  std::vector<int> years;
  for (int year = 2007; year <= 2027; ++year) years.push_back(year);
  const int year = MatchReleaseYear(product, years);
  if (year == 0) return;
  const size_t at = product.Find(Text::Format("%d", year));
  FUZZ_CHECK(at != Text::npos && at > 0, Escaped(product.bytes()) + " gave " + std::to_string(year));
}

}  // namespace
}  // namespace quorin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorin;
  FuzzedDataProvider input(data, size);
  const Text needle(input.ConsumeRandomLengthString(16));
  const size_t from = input.ConsumeIntegralInRange<size_t>(0, 64);
  const Text text(input.ConsumeRemainingBytesAsString());

  fuzz::CheckWalking(text);
  fuzz::CheckSearch(text, needle, from);
  fuzz::CheckSearch(text, needle, 0);
  fuzz::CheckCase(text);
  fuzz::CheckFolderName(text);
  fuzz::CheckFolderName(needle);
  fuzz::CheckReleaseYear(text);

  const Text joined = JoinPath(text, needle);
  FUZZ_CHECK(joined.bytes() == text.bytes() + "\\" + needle.bytes(), fuzz::Escaped(joined.bytes()));
  const Text buffered = Text::FromBuffer(text.c_str(), text.size());
  FUZZ_CHECK(buffered.bytes() == std::string(text.c_str()), fuzz::Escaped(text.bytes()));
  return 0;
}
