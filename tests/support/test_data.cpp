#include "tests/support/test_data.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/cp936.h"
#include "platform/win32/module_path.h"
#endif

namespace quorin::testing {
namespace {

#ifdef QUORIN_SOURCE_DIR
const char kFixturesDir[] = QUORIN_SOURCE_DIR "/tests/fixtures/";
#else
const char kFixturesDir[] = "";
#endif
#ifdef QUORIN_SLEEPER_PATH
const char kSleeperPath[] = QUORIN_SLEEPER_PATH;
#else
const char kSleeperPath[] = "";
#endif
#ifdef QUORIN_SETUP_EXE
const char kSetupExe[] = QUORIN_SETUP_EXE;
#else
const char kSetupExe[] = "";
#endif
#ifdef QUORIN_UNINSTALL_EXE
const char kUninstallExe[] = QUORIN_UNINSTALL_EXE;
#else
const char kUninstallExe[] = "";
#endif

#ifdef _WIN32
std::string WindowsSlashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The folder of this program's .exe with its trailing backslash; empty when
// its path has a character that code page 936 lacks, as the tests' texts
// could not name it.
const Text& ProgramFolder() {
  static const Text folder = [] {
    const std::wstring path = platform::ModulePath();
    const size_t slash = path.rfind(L'\\');
    Text text;
    if (slash == std::wstring::npos || !platform::cp936::FromWide(path.substr(0, slash + 1), &text)) {
      return Text();
    }
    return text;
  }();
  return folder;
}

// True when the kit's runner started this program (it sets
// QUORIN_TEST_KIT): then only what lies beside it counts, as on a machine
// without the build tree, also under Wine, where the build tree would
// still show through drive Z:.
bool InKit() {
  static const bool in_kit = GetEnvironmentVariableW(L"QUORIN_TEST_KIT", nullptr, 0) > 0;
  return in_kit;
}

// `kit_relative` beside this program when it is there (or the kit's runner
// started it), else the build tree's `unix_path` as Wine's drive Z: names
// it; empty when neither is known.
Text Locate(const std::string& kit_relative, const std::string& unix_path) {
  if (!ProgramFolder().empty()) {
    const Text beside = ProgramFolder() + Text(WindowsSlashes(kit_relative));
    std::wstring wide;
    if (InKit() || (platform::cp936::ToWide(beside, &wide) &&
                    GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)) {
      return beside;
    }
  }
  if (unix_path.empty()) return Text();
  return Text("Z:" + WindowsSlashes(unix_path));
}
#else
Text Locate(const std::string&, const std::string& unix_path) { return Text(unix_path); }
#endif

}  // namespace

Text FixturePath(const std::string& relative) {
  return Locate("fixtures/" + relative, *kFixturesDir ? kFixturesDir + relative : std::string());
}

Text SleeperExePath() { return Locate("sleeper.exe", kSleeperPath); }
Text SetupExePath() { return Locate("SetUp.exe", kSetupExe); }
Text UninstallExePath() { return Locate("Uninstall.exe", kUninstallExe); }

}  // namespace quorin::testing
