#!/usr/bin/env bash
# Builds both targets and prints every benchmark's figures, host then Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh all
cmake --build build/host --target bench
cmake --build build/windows --target bench
