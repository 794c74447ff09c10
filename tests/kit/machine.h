// What the kit's runner asks of and does to the machine it runs on. Windows
// builds only.
#ifndef QUORIN_TESTS_KIT_MACHINE_H_
#define QUORIN_TESTS_KIT_MACHINE_H_

#include <windows.h>

#include <string>
#include <vector>

namespace quorin::kit {

// True when this process may change what the tests change: its token is a
// member of the Administrators (an elevated one, where UAC filters them).
bool IsElevated();

struct Key {
  HKEY root;
  std::wstring path;
};

// What the tests may leave on a machine. A '*' in the last part of a
// folder's path matches as in FindFirstFileW.
struct Leftovers {
  std::vector<Key> keys;
  std::vector<std::wstring> folders;
};

// The tests' own keys and the folders the end-to-end scenarios make outside
// %TEMP%: on a machine that has any of them before a run, the run would
// destroy a user's data.
Leftovers GuardedLeftovers();
// The tests' scratch folders and files below %TEMP% (quorin-test-*,
// quorin-sleeper-ready-*): only ever left by a test run.
Leftovers ScratchLeftovers();

// Those of `leftovers` that exist, as texts to show
// ("HKEY_LOCAL_MACHINE\SOFTWARE\Autodesk", "C:\Quorin").
std::vector<std::wstring> Present(const Leftovers& leftovers);

// Removes `leftovers`: every key and folder below them, read-only files
// too, a link removed and never followed; the restart deletions recorded
// for files in the folders removed (PendingFileRenameOperations); and on
// Windows the drive letters the tests mapped to folders that were removed.
// Returns what is still there.
std::vector<std::wstring> Remove(const Leftovers& leftovers);

// The names at the top of drive C:.
std::vector<std::wstring> TopOfDriveC();

}  // namespace quorin::kit

#endif  // QUORIN_TESTS_KIT_MACHINE_H_
