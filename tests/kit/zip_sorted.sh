#!/usr/bin/env bash
# Zips the folder STAGE into ZIP, its entries in a fixed order and without
# the extra fields that hold owners and times of access:
#   zip_sorted.sh STAGE ZIP
set -euo pipefail
stage=$1
zip=$(realpath -m "$2")
cd "$stage"
find . -type f -printf '%P\n' | LC_ALL=C sort | zip -X -q "$zip" -@
