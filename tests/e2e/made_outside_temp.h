// Every folder the end-to-end scenarios and the Windows-only tests may make
// outside %TEMP% (the machine they lay out, the folders they type, what an
// install or the uninstaller moves aside): the Windows test kit's runner
// refuses a machine that holds one before its run and removes them after
// it. A test that makes another adds it here. A '*' in the last part
// matches as in FindFirstFileW.
#ifndef QUORIN_TESTS_E2E_MADE_OUTSIDE_TEMP_H_
#define QUORIN_TESTS_E2E_MADE_OUTSIDE_TEMP_H_

namespace quorin::e2e {

// 扩展绘图库 nine times: one level of the package path longer than 260 bytes.
#define QUORIN_E2E_LONG_LEVEL_PART L"\x6269\x5C55\x7ED8\x56FE\x5E93"
#define QUORIN_E2E_LONG_LEVEL                                                          \
  QUORIN_E2E_LONG_LEVEL_PART QUORIN_E2E_LONG_LEVEL_PART QUORIN_E2E_LONG_LEVEL_PART     \
      QUORIN_E2E_LONG_LEVEL_PART QUORIN_E2E_LONG_LEVEL_PART QUORIN_E2E_LONG_LEVEL_PART \
          QUORIN_E2E_LONG_LEVEL_PART QUORIN_E2E_LONG_LEVEL_PART QUORIN_E2E_LONG_LEVEL_PART

inline const wchar_t* const kFoldersMadeOutsideTemp[] = {
    L"C:\\Quorin",
    L"C:\\Quorin Test",
    L"C:\\Quorin Own",
    L"C:\\Quorin.uninstall*",
    L"C:\\Quorin.old-*",
    L"C:\\Quorin-theirs",
    L"C:\\quorin-windows-only-*",
    L"C:\\QuorinPackage",
    L"C:\\Elsewhere",
    L"C:\\Own",
    L"C:\\Picked",
    L"C:\\Data",
    L"C:\\\x8BBE\x8BA1",        // 设计
    L"C:\\\x8BBE\x8BA1\x4E57",  // 设计乗, whose last byte in code page 936 is 0x5C
    L"C:\\" QUORIN_E2E_LONG_LEVEL,
    L"C:\\ProgramData\\Vendor",
    L"C:\\Program Files\\Autodesk",
    L"C:\\Program Files (x86)\\AutoCAD 2008",
};

#undef QUORIN_E2E_LONG_LEVEL
#undef QUORIN_E2E_LONG_LEVEL_PART

}  // namespace quorin::e2e

#endif  // QUORIN_TESTS_E2E_MADE_OUTSIDE_TEMP_H_
