// A machine like a user's, laid out inside the Wine prefix of one scenario:
// AutoCAD's registry keys and folders, and the package (SetUp.exe beside its
// payload). Also what the scenarios check afterwards.
#ifndef QUORIN_TESTS_E2E_MACHINE_LAYOUT_H_
#define QUORIN_TESTS_E2E_MACHINE_LAYOUT_H_

#include <windows.h>

#include <string>
#include <vector>

#include "text/text.h"

namespace quorin::e2e {

enum class PayloadKind {
  kStandard,  // stand-in ARX files, fonts, plot driver, library, files left out
  kLarge,     // the same with 150 files in all
  kNone,      // SetUp.exe alone
  // kStandard with the real Uninstall.exe among the payload's top-level files
  kWithUninstaller,
};

class Layout {
 public:
  // Clears what scenarios run before in this prefix left on drive C:,
  // imports tests/fixtures/e2e/<fixture>.reg, makes the AutoCAD folders it
  // names (with Fonts and Drv) and lays out the package; false on failure.
  bool Prepare(const std::string& fixture, PayloadKind payload);
  // Lays the package out in `folder` (made with every missing level)
  // instead of C:\QuorinPackage; called before Prepare.
  void UsePackageFolder(const Text& folder) { package_ = folder; }
  Text SetupExe() const { return package_ + "\\SetUp.exe"; }
  // The payload folder laid out beside SetUp.exe; empty without a payload.
  Text PayloadFolder() const { return data_; }
  // What the payload file `name` holds.
  static std::string PayloadContents(const std::string& name);
  // A payload target in the default install folder, made in advance so
  // that another process can hold it open.
  Text HeldTarget();

  // Nothing of an installation: no install folder, no demand-load entry,
  // no font or driver in AutoCAD's folders.
  bool NothingInstalled();
  bool AnyDemandLoadEntry();
  bool AnySupportFile();
  bool IsFolder(const Text& path);
  bool IsEmptyFolder(const Text& path);

  // Checks (with gtest assertions) a whole installation into `folder` for
  // the releases `years`: payload and library, registry entries, trusted
  // paths of every profile, fonts and the 2008 driver.
  void ExpectInstalled(const Text& folder, const std::vector<int>& years, bool held_file_copied = true);
  // Checks (with gtest assertions) that the installation into `folder`
  // (whose chosen folder held nothing else) was taken back: no demand-load
  // entry, every profile's list without it (upper-cased as the install left
  // it, a value that held only the folder gone), no entry in the list of
  // installed programs, the folder and its chosen folder gone; the fonts
  // and the 2008 driver of `years` still in AutoCAD's folders.
  void ExpectUninstalled(const Text& folder, const std::vector<int>& years);

 private:
  struct Installation {
    int year;
    std::string key;     // below HKEY_LOCAL_MACHINE
    std::string folder;  // without a trailing backslash
  };

  std::vector<Installation> installations_;
  std::vector<std::string> payload_files_;  // names the first pass copies
  std::vector<std::string> left_out_;       // names it must not copy
  std::vector<std::string> library_files_;
  Text package_ = "C:\\QuorinPackage";
  Text data_;
};

// Takes a picture of the dialog from the screen and checks its background
// and caption colours. (The demo saves a picture of its own once every
// control has painted.)
void CheckScreenshot(HWND dialog, const Layout& layout);

}  // namespace quorin::e2e

#endif  // QUORIN_TESTS_E2E_MACHINE_LAYOUT_H_
