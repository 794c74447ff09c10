// What the installer relies on from the registry, checked on both backends:
// the host registry must answer exactly as the Win32 one does under Wine.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/support/test_machine.h"

namespace quorin::platform {
namespace {

const char kScratch[] = "SOFTWARE\\QuorinTest";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetRegistry(); }
  void TearDown() override { testing::ResetRegistry(); }

  Registry& registry() { return SystemRegistry(); }
  RegKey Create(const std::string& path) {
    return RegKey::Create(registry(), kCurrentUser, Text(kScratch) + "\\" + Text(path.c_str()));
  }
  RegKey OpenRead(const std::string& path) {
    return RegKey::Open(registry(), kCurrentUser, Text(kScratch) + "\\" + Text(path.c_str()), Access::kRead);
  }
  std::vector<std::string> SubkeyNames(const RegKey& key) {
    std::vector<std::string> names;
    const std::uint32_t count = key.SubkeyCount();
    for (std::uint32_t i = 0; i < count; ++i) {
      Text name;
      EXPECT_TRUE(key.SubkeyName(i, &name)) << "index " << i;
      names.push_back(name.bytes());
    }
    return names;
  }
};

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirOwn) {
  ASSERT_TRUE(Create("Parent\\MixedCase").valid());
  EXPECT_TRUE(OpenRead("PARENT\\mixedcase").valid());
  EXPECT_EQ(SubkeyNames(OpenRead("parent")), std::vector<std::string>{"MixedCase"});

  const RegKey key = Create("Parent\\MIXEDCASE");  // the same key, not a second one
  ASSERT_TRUE(key.valid());
  EXPECT_EQ(OpenRead("Parent").SubkeyCount(), 1u);
  EXPECT_EQ(key.WriteText("Value", "x"), kOk);
  Text read;
  EXPECT_TRUE(OpenRead("parent\\mixedcase").ReadText("VALUE", 16, &read));
  EXPECT_EQ(read, "x");
}

TEST_F(RegistryTest, SubkeysEnumerateInWinesOrder) {
  // Created out of order; Wine sorts the names lower-cased, so "[" and "_"
  // come before the letters. Windows sorts them upper-cased and would put
  // both after "z"; no AutoCAD key name has either character.
  for (const char* name : {"b", "~x", "\xD6\xD0\xCE\xC4" /* 中文 */, "_a", "z", "A2", "[x", "a1"}) {
    ASSERT_TRUE(Create(std::string("Order\\") + name).valid()) << name;
  }
  const std::vector<std::string> expected = {"[x", "_a", "a1", "A2", "b", "z", "~x", "\xD6\xD0\xCE\xC4"};
  EXPECT_EQ(SubkeyNames(OpenRead("Order")), expected);
}

TEST_F(RegistryTest, EnumerationPastTheEndAndTooSmallBuffers) {
  ASSERT_TRUE(Create("Enum\\LongerName").valid());
  const RegKey key = OpenRead("Enum");
  char name[8] = {};
  std::uint32_t size = sizeof name;
  EXPECT_EQ(registry().EnumSubkey(key.get(), 0, name, &size), kMoreData);
  size = sizeof name;
  EXPECT_EQ(registry().EnumSubkey(key.get(), 1, name, &size), kNoMoreItems);
  char big[kKeyNameBufferSize] = {};
  size = sizeof big;
  EXPECT_EQ(registry().EnumSubkey(key.get(), 0, big, &size), kOk);
  EXPECT_EQ(size, 10u);
  EXPECT_STREQ(big, "LongerName");
}

TEST_F(RegistryTest, DeletingAKeyWithSubkeysFails) {
  ASSERT_TRUE(Create("Del\\Child\\Grandchild").valid());
  const RegKey parent = RegKey::Open(registry(), kCurrentUser, Text(kScratch) + "\\Del", Access::kDefault);
  ASSERT_TRUE(parent.valid());
  EXPECT_NE(registry().DeleteKey(parent.get(), "Child"), kOk);
  EXPECT_TRUE(OpenRead("Del\\Child\\Grandchild").valid());
  EXPECT_EQ(registry().DeleteKey(parent.get(), "Child\\Grandchild"), kOk);
  EXPECT_EQ(registry().DeleteKey(parent.get(), "Child"), kOk);
  EXPECT_FALSE(OpenRead("Del\\Child").valid());
  EXPECT_EQ(registry().DeleteKey(parent.get(), "Child"), kFileNotFound);
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytes) {
  const RegKey key = Create("Values");
  ASSERT_TRUE(key.valid());
  const unsigned char binary[] = {0, 1, 0, 0xFF, 0x5C, 0};
  ASSERT_EQ(registry().SetValue(key.get(), "Binary", kRegBinary, binary, sizeof binary), kOk);
  ASSERT_EQ(key.WriteDword("Dword", 2), kOk);
  ASSERT_EQ(key.WriteText("Text", "D:\\\x81\x5C\\\xD6\xD0"), kOk);
  const unsigned char expand[] = "%TEMP%\\x";
  ASSERT_EQ(registry().SetValue(key.get(), "Expand", kRegExpandSz, expand, sizeof expand), kOk);

  struct Expected {
    const char* name;
    std::uint32_t type;
    std::string bytes;
  };
  const Expected expected[] = {
      {"Binary", kRegBinary, std::string(reinterpret_cast<const char*>(binary), sizeof binary)},
      {"Dword", kRegDword, std::string("\x02\x00\x00\x00", 4)},
      {"Text", kRegSz, std::string("D:\\\x81\x5C\\\xD6\xD0", 9)},
      {"Expand", kRegExpandSz, std::string("%TEMP%\\x", 9)},
  };
  const RegKey read = OpenRead("Values");
  for (const Expected& e : expected) {
    unsigned char data[64] = {};
    std::uint32_t type = kRegNone;
    std::uint32_t size = sizeof data;
    ASSERT_EQ(registry().QueryValue(read.get(), e.name, &type, data, &size), kOk) << e.name;
    EXPECT_EQ(type, e.type) << e.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), e.bytes) << e.name;
  }
}

TEST_F(RegistryTest, DataLargerThanTheBufferIsMoreData) {
  const RegKey key = Create("Big");
  const Text long_text(std::string(600, 'x'));
  ASSERT_EQ(key.WriteText("Long", long_text), kOk);

  unsigned char data[520] = {};
  std::uint32_t type = kRegNone;
  std::uint32_t size = sizeof data;
  EXPECT_EQ(registry().QueryValue(key.get(), "Long", &type, data, &size), kMoreData);
  EXPECT_EQ(size, 601u);

  std::uint32_t needed = 0;
  EXPECT_EQ(key.QueryValueSize("Long", &needed), kOk);
  EXPECT_EQ(needed, 601u);
  Text text;
  EXPECT_FALSE(key.ReadText("Long", 520, &text));
  EXPECT_TRUE(key.ReadText("Long", needed, &text));
  EXPECT_EQ(text, long_text);
}

TEST_F(RegistryTest, MissingKeysAndValuesAreNotFound) {
  ASSERT_TRUE(Create("Present").valid());
  KeyHandle handle = kNoKey;
  EXPECT_EQ(registry().OpenKey(kCurrentUser, "SOFTWARE\\QuorinTest\\Absent", Access::kRead, &handle),
            kFileNotFound);
  EXPECT_EQ(handle, kNoKey);
  unsigned char data[8];
  std::uint32_t type = 0, size = sizeof data;
  EXPECT_EQ(registry().QueryValue(OpenRead("Present").get(), "Absent", &type, data, &size), kFileNotFound);
}

TEST_F(RegistryTest, AReadHandleCannotWrite) {
  ASSERT_TRUE(Create("ReadOnly").valid());
  const RegKey key = OpenRead("ReadOnly");
  ASSERT_TRUE(key.valid());
  EXPECT_EQ(key.WriteText("Value", "x"), kAccessDenied);
  const RegKey writable =
      RegKey::Open(registry(), kCurrentUser, Text(kScratch) + "\\ReadOnly", Access::kDefault);
  EXPECT_EQ(writable.WriteText("Value", "x"), kOk);
}

TEST_F(RegistryTest, AnEmptyPathOpensTheKeyItselfAgain) {
  ASSERT_TRUE(Create("Self\\Child").valid());
  const RegKey parent = OpenRead("Self");
  const RegKey again = RegKey::Open(registry(), parent.get(), Text(), Access::kRead);
  ASSERT_TRUE(again.valid());
  EXPECT_NE(again.get(), parent.get());
  EXPECT_EQ(again.SubkeyCount(), 1u);
}

// The registry keeps UTF-16; the installer sees code page 936. A string the
// code page cannot hold is reported, never handed on in another form.
TEST_F(RegistryTest, StringsTheCodePageLacksAreNoTranslationAndNeverAnotherText) {
  const Text path = Text(kScratch) + "\\Wide";
  // 中文 reads as its code page 936 bytes; d:\한 has a character the code
  // page lacks.
  ASSERT_TRUE(testing::WriteWideText(kCurrentUser, path, "Chinese", u"\x4E2D\x6587"));
  ASSERT_TRUE(testing::WriteWideText(kCurrentUser, path, "Korean", u"d:\\\xD55C"));
  const RegKey key = OpenRead("Wide");
  ASSERT_TRUE(key.valid());

  Text text;
  EXPECT_TRUE(key.ReadText("Chinese", 16, &text));
  EXPECT_EQ(text, "\xD6\xD0\xCE\xC4");
  std::uint32_t size = 0;
  EXPECT_EQ(key.QueryValueSize("Chinese", &size), kOk);
  EXPECT_EQ(size, 5u);

  EXPECT_EQ(key.QueryValueSize("Korean", &size), kNoUnicodeTranslation);
  unsigned char data[64];
  std::fill(std::begin(data), std::end(data), 0xEE);
  std::uint32_t type = kRegNone;
  size = sizeof data;
  EXPECT_EQ(registry().QueryValue(key.get(), "Korean", &type, data, &size), kNoUnicodeTranslation);
  EXPECT_EQ(data[0], 0xEE) << "something was handed on";
  text = "unchanged";
  EXPECT_FALSE(key.ReadText("Korean", 64, &text));
  EXPECT_EQ(text, "unchanged");
}

TEST_F(RegistryTest, BytesThatAreNoCodePage936TextNameNothingAndAreNeverWritten) {
  const RegKey key = Create("Bytes");
  ASSERT_TRUE(key.valid());
  // A lead byte with nothing to trail it, and one before a byte that cannot
  // trail it.
  for (const char* bad : {"a\x81", "\x81\x20"}) {
    SCOPED_TRACE(bad);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bad);
    EXPECT_EQ(registry().SetValue(key.get(), "Value", kRegSz, data,
                                  static_cast<std::uint32_t>(std::strlen(bad) + 1)),
              kNoUnicodeTranslation);
    EXPECT_EQ(registry().SetValue(key.get(), bad, kRegSz, reinterpret_cast<const unsigned char*>("x"), 2),
              kNoUnicodeTranslation);
    KeyHandle handle = kNoKey;
    const std::string path = std::string(kScratch) + "\\Bytes\\" + bad;
    EXPECT_EQ(registry().CreateKey(kCurrentUser, path.c_str(), &handle), kNoUnicodeTranslation);
    EXPECT_EQ(handle, kNoKey);
    EXPECT_EQ(registry().OpenKey(kCurrentUser, path.c_str(), Access::kRead, &handle), kNoUnicodeTranslation);
  }
  std::uint32_t size = 0;
  EXPECT_EQ(key.QueryValueSize("Value", &size), kFileNotFound);
  EXPECT_EQ(key.SubkeyCount(), 0u);
}

// A key whose name code page 936 lacks cannot be named to the installer:
// enumerating it answers kNoUnicodeTranslation, and a walk leaves it out.
TEST_F(RegistryTest, KeyNamesTheCodePageLacksAreNoTranslationAndLeftOut) {
  ASSERT_TRUE(Create("Names\\a").valid());
  ASSERT_TRUE(Create("Names\\b").valid());
  if (!testing::MakeWideNamedKey(kCurrentUser, Text(kScratch) + "\\Names", u"\xD55C")) {
    GTEST_SKIP() << "this backend keeps no key name that code page 936 lacks";
  }
  const RegKey names = OpenRead("Names");
  ASSERT_EQ(names.SubkeyCount(), 3u);
  std::vector<long> results;
  std::vector<std::string> read;
  for (std::uint32_t i = 0; i < 3; ++i) {
    char name[kKeyNameBufferSize] = "untouched";
    std::uint32_t size = sizeof name;
    results.push_back(registry().EnumSubkey(names.get(), i, name, &size));
    if (results.back() == kOk) read.emplace_back(name, size);
  }
  // 한 sorts after the ASCII names, on Wine and on Windows alike.
  EXPECT_EQ(results, (std::vector<long>{kOk, kOk, kNoUnicodeTranslation}));
  EXPECT_EQ(read, (std::vector<std::string>{"a", "b"}));
  Text name = "untouched";
  EXPECT_FALSE(names.SubkeyName(2, &name));
  EXPECT_EQ(name, "untouched");
}

// The wide calls take key paths longer than 260 characters, as deep
// profile keys need.
TEST_F(RegistryTest, KeyPathsLongerThan260CharactersOpen) {
  std::string path = "Long";
  for (int level = 0; level < 6; ++level) {
    path += "\\" + std::string(60, static_cast<char>('a' + level));
  }
  ASSERT_GT(path.size(), 300u);
  ASSERT_TRUE(Create(path).valid());
  EXPECT_TRUE(OpenRead(path).valid());
}

TEST_F(RegistryTest, BufferSizesCountBytesOfCodePage936) {
  // 中 is one UTF-16 unit and two bytes of code page 936.
  auto chinese = [](size_t characters) {
    std::string text;
    for (size_t i = 0; i < characters; ++i) text += "\xD6\xD0";
    return Text(text);
  };
  const RegKey key = Create("Sizes");
  ASSERT_EQ(key.WriteText("Fits", chinese(259)), kOk);     // 518 bytes and a NUL
  ASSERT_EQ(key.WriteText("TooLong", chinese(260)), kOk);  // 520 bytes and a NUL
  Text text;
  EXPECT_TRUE(key.ReadText("Fits", 520, &text));
  EXPECT_EQ(text, chinese(259));
  EXPECT_FALSE(key.ReadText("TooLong", 520, &text));

  // Subkey names into the 256-byte buffer: 254 bytes fit with the NUL,
  // 256 do not.
  ASSERT_TRUE(Create(std::string("Sizes\\") + chinese(127).bytes()).valid());
  ASSERT_TRUE(Create(std::string("Sizes\\") + chinese(128).bytes()).valid());
  const RegKey sizes = OpenRead("Sizes");
  ASSERT_EQ(sizes.SubkeyCount(), 2u);
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < 2; ++i) {
    Text name;
    if (sizes.SubkeyName(i, &name)) names.push_back(name.bytes());
  }
  EXPECT_EQ(names, std::vector<std::string>{chinese(127).bytes()});
}

}  // namespace
}  // namespace quorin::platform
