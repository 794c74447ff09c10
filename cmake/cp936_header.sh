#!/usr/bin/env bash
# Converts a C++ header written in UTF-8 into code page 936, as the program
# needs its texts:  cp936_header.sh INPUT.h.utf8 OUTPUT.h
# Every byte of a double-byte character is written as a \x escape, so that a
# trail byte 0x5C is never read as a backslash by the compiler, and a
# literal is closed and reopened ("" "") where an escape would otherwise run
# on into a following hex digit. A character that code page 936 lacks stops
# the conversion with iconv's message; nothing is written then.
set -euo pipefail
input=$1
output=$2
converted=$(iconv -f UTF-8 -t CP936 "$input") || {
  echo "cp936_header: $input holds a character that code page 936 lacks (see above)" >&2
  exit 1
}
mkdir -p "$(dirname "$output")"
printf '%s\n' "$converted" | LC_ALL=C perl -pe '
  s/([\x81-\xFE][\x40-\xFE]|[\x80-\xFF])/join("", map { sprintf("\\x%02X", ord) } split(m{}, $1))/ge;
  s/(\\x[0-9A-F]{2})(?=[0-9A-Fa-f])/$1" "/g;
' >"$output.tmp"
mv "$output.tmp" "$output"
