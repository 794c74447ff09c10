#!/usr/bin/env bash
# Checks that a Windows program is a 64-bit GUI program that imports system
# DLLs only: check_imports.sh OBJDUMP PROGRAM.exe. scripts/release.sh checks
# the file it ships with it; the Windows build's ctest checks every SetUp.exe.
set -euo pipefail
objdump=$1
program=$2
headers=$("$objdump" -p "$program")
fail=0
grep -q 'Magic.*020b' <<<"$headers" || { echo "not PE32+"; fail=1; }
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "not a GUI program"; fail=1; }
"$objdump" -f "$program" | grep -q 'x86-64' || { echo "not x86-64"; fail=1; }
# Known DLLs only: Windows maps these from its system folder before any
# search, so none lying beside the program can take their place. (comctl32
# is not one: the program loads it itself, from the system folder.)
allowed='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|OLE32|COMDLG32|msvcrt)\.dll$'
while read -r dll; do
  if ! grep -qiE "$allowed" <<<"$dll"; then
    echo "imports $dll, which is not a system DLL"
    fail=1
  fi
done < <(grep 'DLL Name:' <<<"$headers" | awk '{print $3}')
[ "$fail" -eq 0 ] && echo "$(basename "$program"): PE32+ x86-64 GUI, imports: $(grep 'DLL Name:' <<<"$headers" | awk '{print $3}' | tr '\n' ' ')"
exit $fail
