#!/usr/bin/env bash
# Checks a lean link of SetUp.exe (see cmake/lean_program.cmake) and removes
# the program when the trims of ui/entry_point.cpp no longer hold:
#   check_lean_link.sh GCC_NM CXX LINK_MAP PROGRAM STAND_IN_OBJECT...
#
# 1. Of the C++ runtime (libstdc++, libsupc++, libgcc_eh, winpthreads) only
#    the members listed below may be linked; anything else means that some
#    code reached the exception machinery, a prebuilt template compiled with
#    exceptions, or a thread lock. Of mingw-w64's own library, nothing of its
#    C99 printf may be linked.
# 2. Every function that entry_point.cpp defines must be one that the
#    runtime (or its start-up object, crt2.o) defines too, so that it really
#    stands in for the runtime's own (a renamed runtime symbol would leave the
#    replacement unused, and the runtime's throwing version would be back, or
#    the program would have no entry point of its own).
# 3. The program's entry point, entry_point.cpp's WinMainCRTStartup, must
#    be in it: link-time optimisation drops code nothing calls, and a program
#    without it starts at address zero.
set -euo pipefail
nm=$1
cxx=$2
map=$3
program=$4
shift 4

# What the program needs of the C++ runtime: operator delete (plain and sized).
allowed_runtime_members='libstdc\+\+\.a\((del_op|del_ops)\.o\)'

fail() {
  echo "check_lean_link: $*" >&2
  echo "check_lean_link: SetUp.exe no longer links lean; see cmake/lean_program.cmake." >&2
  rm -f "$program"
  exit 1
}

# The map's first part names each archive member linked, then (indented) the
# file and symbol that asked for it.
members=$(awk '
  /^Archive member included/ { on = 1; next }
  /^(Discarded input sections|Memory Configuration|Allocating common symbols)/ { on = 0 }
  on && /^[^ \t]/ { member = $1; sub(/.*\//, "", member); if (NF > 1) { $1 = ""; print member " <-" $0 } else pending = member; next }
  on && pending != "" { sub(/^[ \t]+/, ""); print pending " <- " $0; pending = "" }
' "$map")
[ -n "$members" ] || fail "no archive members found in $map"

unwanted=$(grep -E '^(libstdc\+\+|libsupc\+\+|libgcc_eh|libwinpthread)\.a\(' <<<"$members" |
  grep -vE "^${allowed_runtime_members} " || true)
[ -z "$unwanted" ] || fail "runtime code that the trims keep out was linked:"$'\n'"$unwanted"

grep -qE '^[[:space:]]+0x[0-9a-f]+[[:space:]]+WinMainCRTStartup$' "$map" ||
  fail "the entry point WinMainCRTStartup is not in the program"

printf_members=$(grep -E '^libmingwex\.a\([^)]*(pformat|printf|dtoa)' <<<"$members" || true)
[ -z "$printf_members" ] || fail "mingw-w64's C99 printf was linked:"$'\n'"$printf_members"

[ $# -gt 0 ] || fail "the objects of entry_point.cpp and runtime_stand_ins.cpp were not given"
for object in "$@"; do [ -f "$object" ] || fail "no object $object"; done
runtime_symbols=$("$nm" -g --defined-only \
  "$("$cxx" -print-file-name=libstdc++.a)" "$("$cxx" -print-file-name=libsupc++.a)" \
  "$("$cxx" -print-file-name=crt2.o)" 2>/dev/null |
  awk 'NF == 3 { print $3 }' | sort -u)
# The string instantiations also emit the inline helpers they use (character
# traits, allocator, and mingw-w64's inline wmem* functions of <wchar.h>),
# which the runtime keeps inline; their own members are pinned by the member
# check above, since a member they lack would bring the runtime's prebuilt
# string back.
string_parts='^(_ZZ?NK?(St7__cxx1112basic_stringI[cw]St11char_traitsI[cw]ESaI[cw]EE|St11char_traitsI[cw]E|St15__new_allocatorI[cw]E|St16allocator_traitsISaI[cw]EE)|wmem(chr|cmp|cpy|move|set)$)'
ours=$("$nm" -g --defined-only "$@" | awk 'NF == 3 { print $3 }' | grep -vE "$string_parts" | sort -u)
[ -n "$ours" ] || fail "entry_point.cpp and runtime_stand_ins.cpp define no symbols"
strays=$(comm -23 <(echo "$ours") <(echo "$runtime_symbols"))
[ -z "$strays" ] || fail "entry_point.cpp or runtime_stand_ins.cpp defines symbols the runtime does not:"$'\n'"$strays"
exit 0
