// What the installer relies on from the registry, checked on both backends:
// the host registry must answer exactly as the Win32 one does under Wine.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/test_machine.h"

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
    return RegKey::Open(registry(), kCurrentUser, Text(kScratch) + "\\" + Text(path.c_str()),
                        Access::kRead);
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
  const std::vector<std::string> expected = {"[x", "_a", "a1", "A2", "b", "z", "~x",
                                             "\xD6\xD0\xCE\xC4"};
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
  EXPECT_TRUE(key.ValueSize("Long", &needed));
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
  EXPECT_EQ(registry().QueryValue(OpenRead("Present").get(), "Absent", &type, data, &size),
            kFileNotFound);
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

}  // namespace
}  // namespace quorin::platform
