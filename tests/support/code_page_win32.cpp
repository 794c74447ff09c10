// Every Windows test program says which ANSI code page it ran under: on a
// line of its own before the first test, and as the property
// "ansi_code_page" of its XML report. The programs convert with code page
// 936 whatever the system's, so a run under another one proves that too.
#include <windows.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace quorin::testing {
namespace {

class CodePageReport final : public ::testing::Environment {
 public:
  void SetUp() override {
    const unsigned code_page = GetACP();
    std::printf("ANSI code page: %u\n", code_page);
    std::fflush(stdout);
    ::testing::Test::RecordProperty("ansi_code_page", static_cast<int>(code_page));
  }
};

// Registered before main runs: every program that links the tests' Windows
// side reports it, whatever its main.
[[maybe_unused]] ::testing::Environment* const kCodePageReport =
    ::testing::AddGlobalTestEnvironment(new CodePageReport);

}  // namespace
}  // namespace quorin::testing
