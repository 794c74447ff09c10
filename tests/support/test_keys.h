// The registry keys the Windows tests empty and fill: AutoCAD's in both
// hives (the machine's in both views), the entries of the list of installed
// programs they make, and the tests' own scratch key. ResetRegistry deletes
// them; the Windows test kit's runner refuses a machine that holds one
// before its run, and deletes them after it. A test that writes below
// another key adds it here.
#ifndef QUORIN_TESTS_SUPPORT_TEST_KEYS_H_
#define QUORIN_TESTS_SUPPORT_TEST_KEYS_H_

namespace quorin::testing {

struct TestKey {
  bool local_machine;  // HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER
  const char* path;
};

inline constexpr TestKey kTestKeys[] = {
    {true, "SOFTWARE\\Autodesk"},
    {true, "SOFTWARE\\Wow6432Node\\Autodesk"},
    {false, "SOFTWARE\\Autodesk"},
    {false, "SOFTWARE\\QuorinTest"},
    {true, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorin"},
    {true, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OtherCad"},
};

}  // namespace quorin::testing

#endif  // QUORIN_TESTS_SUPPORT_TEST_KEYS_H_
