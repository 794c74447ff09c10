// Tests of what only the host registry has: the .reg loader that lays out a
// machine, the count of open handles and the injected enumeration faults.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "text/text.h"
#include "platform/host/host_registry.h"
#include "platform/host/reg_file.h"
#include "platform/registry.h"
#include "tests/support/faulty_registry.h"

namespace quorin::platform {
namespace {

struct StoredValue {
  std::uint32_t type = kRegNone;
  std::string bytes;
};

class HostRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& path : files_) std::remove(path.c_str());
  }

  // Loads `text` from a file of its own, as the fixtures are loaded.
  bool Import(const std::string& text, std::string* error = nullptr) {
    char path[] = "/tmp/quorin_reg_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return false;
    close(fd);
    files_.push_back(path);
    std::ofstream(path, std::ios::binary) << text;
    std::string ignored;
    return registry_.ImportRegFile(path, error ? error : &ignored);
  }

  bool KeyExists(KeyHandle root, const char* path) {
    KeyHandle key = kNoKey;
    if (registry_.OpenKey(root, path, Access::kRead, &key) != kOk) return false;
    registry_.CloseKey(key);
    return true;
  }

  std::optional<StoredValue> Value(KeyHandle root, const char* path, const char* name) {
    KeyHandle key = kNoKey;
    if (registry_.OpenKey(root, path, Access::kRead, &key) != kOk) return std::nullopt;
    StoredValue value;
    std::uint32_t size = 0;
    std::optional<StoredValue> result;
    if (registry_.QueryValue(key, name, &value.type, nullptr, &size) == kOk) {
      std::vector<unsigned char> data(size + 1, 0xEE);
      if (registry_.QueryValue(key, name, &value.type, data.data(), &size) == kOk) {
        value.bytes.assign(data.begin(), data.begin() + size);
        result = value;
      }
    }
    registry_.CloseKey(key);
    return result;
  }

  std::vector<std::string> Subkeys(KeyHandle root, const char* path) {
    std::vector<std::string> names;
    KeyHandle key = kNoKey;
    if (registry_.OpenKey(root, path, Access::kRead, &key) != kOk) return names;
    char name[kKeyNameBufferSize];
    for (std::uint32_t i = 0;; ++i) {
      std::uint32_t size = sizeof name;
      if (registry_.EnumSubkey(key, i, name, &size) != kOk) break;
      names.emplace_back(name, size);
    }
    registry_.CloseKey(key);
    return names;
  }

  HostRegistry registry_;
  std::vector<std::string> files_;
};

using RegFileTest = HostRegistryTest;

TEST_F(RegFileTest, ValueLinesStoreTypeAndBytes) {
  using namespace std::string_literals;
  struct Case {
    const char* line;
    const char* name;
    std::uint32_t type;
    std::string bytes;
  };
  const Case cases[] = {
      {R"("plain"="text")", "plain", kRegSz, "text\0"s},
      {R"("a\\b\"c"="x\\y\"z")", "a\\b\"c", kRegSz, "x\\y\"z\0"s},
      {R"("empty"="")", "empty", kRegSz, "\0"s},
      {R"(@="default")", "", kRegSz, "default\0"s},
      {"\"spaced\" =\t\"v\"  ", "spaced", kRegSz, "v\0"s},
      // 81 5C is one character: its trail byte escapes nothing.
      {"\"\x81\x5C\"=\"\xD6\xD0\x81\x5C\"", "\x81\x5C", kRegSz, "\xD6\xD0\x81\x5C\0"s},
      {R"("dw"=dword:0000000a)", "dw", kRegDword, "\x0a\0\0\0"s},
      {R"("short"=DWORD:1F)", "short", kRegDword, "\x1f\0\0\0"s},
      {R"("max"=dword:FFFFFFFF)", "max", kRegDword, "\xff\xff\xff\xff"s},
      {R"("bin"=hex:01,ab,FF)", "bin", kRegBinary, "\x01\xab\xff"s},
      {R"("nothing"=hex:)", "nothing", kRegBinary, ""s},
      {R"("exp"=hex(2):25,41,25,00)", "exp", kRegExpandSz, "%A%\0"s},
      {"\"multi\"=hex(7):61,00,\\\r\n   62,00,\\\n  00", "multi", kRegMultiSz, "a\0b\0\0"s},
      // Written without its NUL, a string stays without one.
      {R"("raw"=hex(1):61,62)", "raw", kRegSz, "ab"s},
      {R"("q"=hex(b):01,00,00,00,00,00,00,80)", "q", kRegQword, "\x01\0\0\0\0\0\0\x80"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    registry_.Clear();
    std::string error;
    ASSERT_TRUE(
        Import("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\T]\r\n" + std::string(c.line) + "\r\n", &error))
        << error;
    const std::optional<StoredValue> value = Value(kCurrentUser, "Software\\T", c.name);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, c.type);
    EXPECT_EQ(value->bytes, c.bytes);
  }
}

TEST_F(RegFileTest, SectionsCreateKeysUnderBothRoots) {
  ASSERT_TRUE(
      Import("REGEDIT4\n"
             "; a comment\n"
             "\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Vendor\\App]\n"
             "\"Path\"=\"C:\\\\App\"\n"
             "   ; an indented comment\n"
             "[HKLM\\SOFTWARE\\Vendor]\n"
             "[hkcu\\Software\\\xD6\xD0\xCE\xC4]\n"
             "\"n\"=dword:00000001\n"
             "[HKEY_CURRENT_USER]\n"
             "@=\"at the root\"\n"));
  EXPECT_EQ(Value(kLocalMachine, "software\\WOW6432NODE\\vendor\\app", "path")->bytes,
            std::string("C:\\App", 7));
  EXPECT_TRUE(KeyExists(kLocalMachine, "SOFTWARE\\Vendor"));
  EXPECT_EQ(Value(kCurrentUser, "Software\\\xD6\xD0\xCE\xC4", "n")->type, kRegDword);
  EXPECT_EQ(Value(kCurrentUser, "", "")->bytes, std::string("at the root", 12));
  EXPECT_FALSE(KeyExists(kCurrentUser, "SOFTWARE\\Vendor"));
  EXPECT_EQ(registry_.OpenHandleCount(), 0u);
}

TEST_F(RegFileTest, DeletionLinesRemoveTreesAndValues) {
  std::string long_name;  // 200 characters, 400 bytes: more than a 256-byte buffer
  for (int i = 0; i < 200; ++i) long_name += "\xD6\xD0";
  ASSERT_TRUE(
      Import("REGEDIT4\n"
             "[HKEY_CURRENT_USER\\Software\\T\\A\\A1]\n"
             "[HKEY_CURRENT_USER\\Software\\T\\A\\A2\\" +
             long_name +
             "\\deep]\n"
             "\"x\"=\"y\"\n"
             "[HKEY_CURRENT_USER\\Software\\T\\B]\n"
             "[HKEY_CURRENT_USER\\Software\\T]\n"
             "\"v\"=\"1\"\n"
             "\"w\"=\"2\"\n"));
  std::string error;
  ASSERT_TRUE(
      Import("REGEDIT4\n"
             "[-HKEY_CURRENT_USER\\Software\\T\\a]\n"
             "[-HKEY_CURRENT_USER\\Software\\T\\Missing]\n"
             "[HKEY_CURRENT_USER\\Software\\T]\n"
             "\"V\"=-\n"
             "\"missing\"=-\n",
             &error))
      << error;
  EXPECT_EQ(Subkeys(kCurrentUser, "Software\\T"), std::vector<std::string>{"B"});
  EXPECT_FALSE(Value(kCurrentUser, "Software\\T", "v").has_value());
  EXPECT_TRUE(Value(kCurrentUser, "Software\\T", "w").has_value());
  EXPECT_EQ(registry_.OpenHandleCount(), 0u);
}

TEST_F(RegFileTest, MalformedTextIsRefusedWithItsLineAndChangesNothing) {
  struct Case {
    const char* text;
    int line;
  };
  const std::string key = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n";
  const Case cases[] = {
      {"", 1},
      {"REGEDIT5\n[HKEY_CURRENT_USER\\Software\\T]\n", 1},
      {"\xFF\xFER\0E\0", 1},
      {"REGEDIT4\n\"a\"=\"b\"\n", 2},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n[HKEY_CLASSES_ROOT\\x]\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n[HKEY_CURRENT_USER\\x\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n[-HKEY_CURRENT_USER]\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n[-HKCU\\x]\n\"a\"=\"b\"\n", 4},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\r\nhello\r\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=\"b\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a=\"b\"\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=\"b\\n\"\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=\"b\" c\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\" \"b\"\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n@x=\"b\"\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=text\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=dword:123456789\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=dword:\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=dword:1x\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=hex:1g\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=hex:123\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=hex:01,,02\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=hex:01,\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=hex(zz):01\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=hex(2:01\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=hex 01\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=hex:01,\\\n", 3},
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\"=hex:01,\\\n02\n\"b\"=hex:zz\n", 5},
      // The lead byte takes the quote that would close the name.
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\T]\n\"a\x81\"=\"b\"\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    registry_.Clear();
    std::string error;
    EXPECT_FALSE(Import(c.text, &error));
    EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << error;
    EXPECT_FALSE(KeyExists(kCurrentUser, "Software"));
  }
}

TEST_F(RegFileTest, KeysTheRegistryRefusesFailAtTheirLine) {
  const std::string too_long(257, 'k');
  const char* paths[] = {"\\leading", too_long.c_str()};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_FALSE(Import(std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\") + path + "]\n", &error));
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
    EXPECT_EQ(registry_.OpenHandleCount(), 0u);
  }
}

// How the fuzz targets lay out a machine from any bytes: what can be read
// takes effect, line by line, and a value goes with its key line.
TEST_F(RegFileTest, LenientLoadingAppliesWhatCanBeReadAndSkipsTheRest) {
  const std::string text =
      "[HKCU\\Software\\A]\n"  // no header first
      "\"kept\"=\"1\"\n"
      "\"broken\"=\"2\n"
      "REGEDIT4\r\n"  // a header anywhere
      "\"after\"=dword:3\n"
      "[HKEY_CLASSES_ROOT\\B]\n"  // a key line that cannot be read
      "\"lost\"=\"4\"\n"
      "[HKCU\\\\leading]\n"  // a key that cannot be made
      "\"lost\"=\"5\"\n"
      "[HKCU\\Software\\C]\n"
      "\"list\"=hex:01,\\\n  zz,\\\n  03\n"  // skipped with the lines it goes on over
      "\"x\"=hex:04,\\\n 05\n"
      "[HKCU\\Software\\D]\n"
      "[-HKCU\\Software\\D]\n"
      "\"lost\"=\"6\"\n";
  EXPECT_EQ(LoadRegTextLeniently(registry_, text), 7);
  EXPECT_EQ(Subkeys(kCurrentUser, "Software"), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(Value(kCurrentUser, "Software\\A", "kept")->bytes, std::string("1", 2));
  EXPECT_EQ(Value(kCurrentUser, "Software\\A", "after")->bytes, std::string("\3\0\0\0", 4));
  EXPECT_EQ(Value(kCurrentUser, "Software\\C", "x")->bytes, "\x04\x05");
  for (const char* name : {"broken", "lost"}) EXPECT_FALSE(Value(kCurrentUser, "Software\\A", name)) << name;
  EXPECT_FALSE(Value(kCurrentUser, "Software\\C", "list"));
  EXPECT_EQ(registry_.OpenHandleCount(), 0u);
}

TEST_F(RegFileTest, UnreadableFileNamesThePath) {
  std::string error;
  EXPECT_FALSE(registry_.ImportRegFile("/nonexistent/quorin.reg", &error));
  EXPECT_NE(error.find("/nonexistent/quorin.reg"), std::string::npos) << error;
}

// Strings are kept in UTF-16, as Windows keeps them: what the Win32 backend
// converts at its seam, the host converts here.
TEST_F(HostRegistryTest, StringsAreStoredInUtf16AndAnsweredInCodePage936) {
  using namespace std::string_literals;
  KeyHandle key = kNoKey;
  ASSERT_EQ(registry_.CreateKey(kCurrentUser, "Software\\T", &key), kOk);
  const unsigned char chinese[] = "D:\\\xD6\xD0";  // D:\中
  ASSERT_EQ(registry_.SetValue(key, "Text", kRegSz, chinese, sizeof chinese), kOk);
  const unsigned char dword[] = {1, 0, 0, 0};
  ASSERT_EQ(registry_.SetValue(key, "Number", kRegDword, dword, 4), kOk);
  ASSERT_EQ(registry_.SetValueWide(key, "Korean", kRegSz, u"\xD55C"s), kOk);

  std::uint32_t type = kRegNone;
  std::vector<unsigned char> stored;
  ASSERT_EQ(registry_.StoredValue(key, "Text", &type, &stored), kOk);
  EXPECT_EQ(std::string(stored.begin(), stored.end()), "D\0:\0\\\0\x2D\x4E\0\0"s);
  ASSERT_EQ(registry_.StoredValue(key, "Number", &type, &stored), kOk);
  EXPECT_EQ(std::string(stored.begin(), stored.end()), "\x01\0\0\0"s);
  EXPECT_EQ(Value(kCurrentUser, "Software\\T", "Text")->bytes, "D:\\\xD6\xD0\0"s);

  std::uint32_t size = 0;
  EXPECT_EQ(registry_.QueryValue(key, "Korean", &type, nullptr, &size), kNoUnicodeTranslation);
  registry_.CloseKey(key);
}

TEST_F(HostRegistryTest, HandleCountFollowsOpenAndClose) {
  EXPECT_EQ(registry_.OpenHandleCount(), 0u);
  KeyHandle created = kNoKey;
  ASSERT_EQ(registry_.CreateKey(kLocalMachine, "Software\\A\\B", &created), kOk);
  KeyHandle opened = kNoKey;
  ASSERT_EQ(registry_.OpenKey(created, "", Access::kRead, &opened), kOk);
  EXPECT_NE(opened, created);
  KeyHandle missing = kNoKey;
  EXPECT_EQ(registry_.OpenKey(kLocalMachine, "Software\\Nope", Access::kRead, &missing), kFileNotFound);
  EXPECT_EQ(missing, kNoKey);
  EXPECT_EQ(registry_.OpenHandleCount(), 2u);

  // The roots are no handles of the count, and closing them changes nothing.
  EXPECT_EQ(registry_.CloseKey(kLocalMachine), kOk);
  EXPECT_EQ(registry_.CloseKey(kCurrentUser), kOk);
  EXPECT_EQ(registry_.OpenHandleCount(), 2u);

  // A handle to a deleted key stays open until it is closed.
  ASSERT_EQ(registry_.DeleteKey(kLocalMachine, "Software\\A\\B"), kOk);
  EXPECT_EQ(registry_.OpenHandleCount(), 2u);
  EXPECT_EQ(registry_.CloseKey(created), kOk);
  EXPECT_EQ(registry_.CloseKey(created), kInvalidHandle);
  EXPECT_EQ(registry_.OpenHandleCount(), 1u);

  {
    RegKey key = RegKey::Open(registry_, kLocalMachine, "Software\\A", Access::kRead);
    ASSERT_TRUE(key.valid());
    EXPECT_EQ(registry_.OpenHandleCount(), 2u);
  }
  EXPECT_EQ(registry_.OpenHandleCount(), 1u);

  registry_.Clear();
  EXPECT_EQ(registry_.OpenHandleCount(), 0u);
  std::uint32_t count = 0;
  EXPECT_EQ(registry_.QuerySubkeyCount(opened, &count), kInvalidHandle);
  EXPECT_EQ(registry_.CloseKey(opened), kInvalidHandle);
  EXPECT_FALSE(KeyExists(kLocalMachine, "Software"));
}

TEST_F(HostRegistryTest, TheTestsFaultyRegistryHitsOneIndexOfOneKey) {
  ASSERT_TRUE(
      Import("REGEDIT4\n"
             "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\a]\n"
             "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\b]\n"
             "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\c]\n"
             "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\b\\x]\n"
             "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\b\\y]\n"));
  // Named in another case than the keys have.
  quorin::testing::FaultyRegistry faulty(registry_, "software\\VENDOR", 1);

  RegKey vendor = RegKey::Open(faulty, kLocalMachine, "Software\\Vendor", Access::kRead);
  ASSERT_TRUE(vendor.valid());
  EXPECT_EQ(vendor.SubkeyCount(), 3u);
  char name[kKeyNameBufferSize];
  std::uint32_t size = sizeof name;
  EXPECT_EQ(faulty.EnumSubkey(vendor.get(), 1, name, &size), kKeyDeleted);
  Text read;
  EXPECT_TRUE(vendor.SubkeyName(0, &read));
  EXPECT_EQ(read, Text("a"));
  EXPECT_FALSE(vendor.SubkeyName(1, &read));
  EXPECT_TRUE(vendor.SubkeyName(2, &read));
  EXPECT_EQ(read, Text("c"));
  size = sizeof name;
  EXPECT_EQ(faulty.EnumSubkey(vendor.get(), 3, name, &size), kNoMoreItems);

  // A subkey of the faulty key enumerates whole.
  const RegKey b = RegKey::Open(faulty, vendor.get(), "b", Access::kRead);
  ASSERT_TRUE(b.valid());
  EXPECT_TRUE(b.SubkeyName(1, &read));
  EXPECT_EQ(read, Text("y"));
  // The real registry beneath is untouched.
  EXPECT_EQ(Subkeys(kLocalMachine, "Software\\Vendor"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(HostRegistryTest, SubkeyOrderFoldsToLowerForWineAndUpperForWindows) {
  ASSERT_TRUE(
      Import("REGEDIT4\n"
             "[HKEY_CURRENT_USER\\K\\B]\n"
             "[HKEY_CURRENT_USER\\K\\_a]\n"
             "[HKEY_CURRENT_USER\\K\\a1]\n"
             "[HKEY_CURRENT_USER\\K\\\xD6\xD0\xCE\xC4]\n"
             "[HKEY_CURRENT_USER\\K\\\xB0\xA1]\n"
             "[HKEY_CURRENT_USER\\K\\[x]\n"
             "[HKEY_CURRENT_USER\\K\\~x]\n"));
  // 中文 is U+4E2D U+6587 and 啊 U+554A: UTF-16 order, not the order of
  // the code page's bytes (B0 A1 before D6 D0).
  const std::vector<std::string> wine = {"[x", "_a", "a1", "B", "~x", "\xD6\xD0\xCE\xC4", "\xB0\xA1"};
  const std::vector<std::string> windows = {"a1", "B", "[x", "_a", "~x", "\xD6\xD0\xCE\xC4", "\xB0\xA1"};
  EXPECT_EQ(Subkeys(kCurrentUser, "K"), wine);
  registry_.SetSubkeyOrder(SubkeyOrder::kWindows);
  EXPECT_EQ(Subkeys(kCurrentUser, "K"), windows);
  registry_.SetSubkeyOrder(SubkeyOrder::kWine);
  EXPECT_EQ(Subkeys(kCurrentUser, "K"), wine);
}

}  // namespace
}  // namespace quorin::platform

#endif  // _WIN32
