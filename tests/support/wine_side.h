// What a Windows test program can reach of the Unix side when it runs under
// Wine. Windows builds only.
#ifndef QUORIN_TESTS_SUPPORT_WINE_SIDE_H_
#define QUORIN_TESTS_SUPPORT_WINE_SIDE_H_

#include <string>
#include <vector>

#include "text/text.h"

namespace quorin::wine {

// True when this program runs under Wine.
bool IsRunning();
// Runs a Unix program (argv[0] a full path) and waits for it; true when it
// ran and exited with 0. False outside Wine.
bool RunUnixProgram(std::vector<std::string> args);
// The Unix path that a Windows path names; empty outside Wine.
std::string UnixPath(const Text& path);

}  // namespace quorin::wine

#endif  // QUORIN_TESTS_SUPPORT_WINE_SIDE_H_
