#!/usr/bin/env bash
# Prints the size of SetUp.exe as shipped (stripped): the whole file, its
# resources (dialog, bitmaps, icons, manifest: their content is fixed by the
# product, their encoding is not) and the rest, the code part, which is what
# the build decides.
#   setup_size.sh OBJDUMP SetUp.exe [SetUp.link]
# (the stripped program, and the build's note of how it was linked)
set -euo pipefail
objdump=$1
program=$2
link_note=${3:-}
size=$(stat -c %s "$program")
# The .rsrc line of the section table: name, size (hex), addresses, offset.
rsrc=$(( 0x$("$objdump" -h "$program" | awk '$2 == ".rsrc" { print $3 }') ))
code=$((size - rsrc))
kb() { awk -v b="$1" 'BEGIN { printf "%.1f KB", b / 1024 }'; }
echo "SetUp.exe size benchmark (stripped, as shipped)"
[ -f "$link_note" ] && echo "  linked: $(cat "$link_note")"
echo "  total: $size bytes ($(kb "$size"); goal at most 250 KB)"
echo "  resource part (.rsrc): $rsrc bytes ($(kb "$rsrc"))"
echo "  code part (the rest): $code bytes ($(kb "$code"); goal at most about 55 KB)"
echo "  imports: $("$objdump" -p "$program" | awk '/DLL Name:/ {print $3}' | tr '\n' ' ')"
