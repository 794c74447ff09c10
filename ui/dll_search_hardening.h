// Makes sure that only DLLs of the system folder get into the program.
#ifndef QUORIN_UI_DLL_SEARCH_HARDENING_H_
#define QUORIN_UI_DLL_SEARCH_HARDENING_H_

#include <windows.h>

namespace quorin {

// Restricts the DLL search to the system folder and loads the common
// controls from there. Call first thing, before any window exists.
void LoadOnlySystemCode();

// Loads comctl32.dll from the system folder: through the restricted search
// when `restricted_search` (SetDefaultDllDirectories is there), otherwise by
// its full path in the system folder. Returns the module, or null.
HMODULE LoadCommonControls(bool restricted_search);

}  // namespace quorin

#endif  // QUORIN_UI_DLL_SEARCH_HARDENING_H_
