// Makes sure that only DLLs of the system folder get into the program.
#ifndef QUORIN_UI_SYSTEM_CODE_H_
#define QUORIN_UI_SYSTEM_CODE_H_

namespace quorin {

// Restricts the DLL search to the system folder and loads the common
// controls from there. Call first thing, before any window exists.
void LoadOnlySystemCode();

}  // namespace quorin

#endif  // QUORIN_UI_SYSTEM_CODE_H_
