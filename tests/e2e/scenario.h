// What every end-to-end scenario with a fixture starts from: the machine of
// its Wine prefix, laid out from a registry fixture and a payload, and
// SetUp.exe started on it. The scenarios' own fixtures derive from this one.
//
// tests/CMakeLists.txt gives each TEST and TEST_F of the scenario sources a
// ctest, and so a Wine prefix, of its own. One written right below the line
//   // Runs in en_US.UTF-8 too.
// runs once more in that locale, whose ANSI code page is 1252, not 936.
#ifndef QUORIN_TESTS_E2E_SCENARIO_H_
#define QUORIN_TESTS_E2E_SCENARIO_H_

#include <windows.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/machine_layout.h"
#include "tests/e2e/setup_process.h"
#include "tests/support/expected_texts.h"
#include "tests/support/wine_side.h"

namespace quorin::e2e {

class Scenario : public ::testing::Test {
 protected:
  // The premise of every scenario under Wine: the system's code page is the
  // one of the locale the run asked for, 1252 in en_US.UTF-8 and 936
  // otherwise. On Windows it is the system's, whichever (the program
  // reports it before its first test).
  void SetUp() override {
    if (!wine::IsRunning()) return;
    char locale[64] = {};
    GetEnvironmentVariableA("QUORIN_WINE_LOCALE", locale, sizeof locale);
    EXPECT_EQ(GetACP(), std::string(locale).rfind("en_US", 0) == 0 ? 1252u : 936u);
  }

  // Lays out the machine of `fixture` with `payload`, starts SetUp.exe and
  // waits for its dialog; nullptr (with the failure recorded) when any of
  // it fails.
  HWND Start(const std::string& fixture, PayloadKind payload) {
    if (!layout_.Prepare(fixture, payload)) {
      ADD_FAILURE() << "cannot lay out the machine " << fixture;
      return nullptr;
    }
    return StartSetup();
  }
  // Starts SetUp.exe on the machine laid out and waits for its dialog.
  HWND StartSetup() {
    setup_ = std::make_unique<SetupProcess>(layout_.SetupExe());
    return setup_->WaitForWindow(testing::kDialogTitle);
  }
  SetupProcess& setup() { return *setup_; }

  Layout layout_;
  std::unique_ptr<SetupProcess> setup_;
};

}  // namespace quorin::e2e

#endif  // QUORIN_TESTS_E2E_SCENARIO_H_
