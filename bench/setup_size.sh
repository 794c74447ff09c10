#!/usr/bin/env bash
# Prints the stripped size of SetUp.exe and the DLLs it imports:
#   setup_size.sh STRIP OBJDUMP SetUp.exe
set -euo pipefail
strip=$1
objdump=$2
program=$3
stripped=$(mktemp --suffix=.exe)
trap 'rm -f "$stripped"' EXIT
"$strip" -o "$stripped" "$program"
size=$(stat -c %s "$stripped")
echo "SetUp.exe size benchmark"
echo "  built: $(stat -c %s "$program") bytes; stripped: $size bytes ($((size / 1024)) KB; goal under 200 KB)"
echo "  imports: $("$objdump" -p "$stripped" | awk '/DLL Name:/ {print $3}' | tr '\n' ' ')"
