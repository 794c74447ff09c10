// Where a test program finds the files it reads and does not make: the
// registry fixtures, the sleeper, SetUp.exe and Uninstall.exe. A Windows test
// program looks beside its own .exe first, as the Windows test kit lays them
// out (fixtures\..., sleeper.exe, SetUp.exe, Uninstall.exe), and then in the
// build tree it was built in (through Wine's drive Z:), unless the kit's
// runner started it; the host tests read the build tree.
#ifndef QUORIN_TESTS_SUPPORT_TEST_DATA_H_
#define QUORIN_TESTS_SUPPORT_TEST_DATA_H_

#include <string>

#include "text/text.h"

namespace quorin::testing {

// The file tests/fixtures/<relative> ('/' between its folders).
Text FixturePath(const std::string& relative);
// The programs built beside the tests; empty in a test program built
// without the path of one.
Text SleeperExePath();
Text SetupExePath();
Text UninstallExePath();

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_TEST_DATA_H_
