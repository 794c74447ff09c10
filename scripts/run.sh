#!/usr/bin/env bash
# Installs what is missing, builds SetUp.exe and starts it under Wine, on
# your display when there is one (under Xvfb otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh windows
[ -n "${DISPLAY:-}" ] && export QUORIN_USE_DISPLAY=1
exec scripts/wine-run.sh build/windows/wine build/windows/SetUp.exe
