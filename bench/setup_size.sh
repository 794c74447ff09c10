#!/usr/bin/env bash
# Prints the size of SetUp.exe as shipped (stripped): the code part, all of
# the file but its resources, which is what the build decides and what the
# goal is for; then the resources apart (dialog, bitmaps, icons, manifest:
# their content, sizes and colour depths are fixed by the product) and the
# whole file.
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
echo "  code part (all but .rsrc): $code bytes ($(kb "$code"); goal at most 64 KB)"
echo "  resources (.rsrc), apart: $rsrc bytes ($(kb "$rsrc"))"
echo "  whole file: $size bytes ($(kb "$size"))"
echo "  imports: $("$objdump" -p "$program" | awk '/DLL Name:/ {print $3}' | tr '\n' ' ')"
