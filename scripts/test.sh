#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test: the host
# build natively (ASan, UBSan), a short run of each fuzz target, the Windows
# build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh all
status=0
ctest --test-dir build/host --output-on-failure || status=1
# Every fuzz target over its seeds and a few thousand inputs more.
bash scripts/fuzz.sh --smoke || status=1
# The Wine tests wait far more than they compute (on Wine's start-up, on
# windows and boxes, on drive letters Wine reads again once a second), and
# each has a prefix and a display of its own: three at a time per core keep
# the cores busy. The longest start first (their COST in tests/CMakeLists.txt).
ctest --test-dir build/windows --output-on-failure -j "$((3 * $(nproc)))" || status=1
exit $status
