#!/usr/bin/env bash
# Installs what is missing, builds SetUp.exe and the demo program (only
# those: the tests are scripts/test.sh's) and starts SetUp.exe under Wine on
# a demo machine: AutoCAD 2008, 2010 and 2021 registered, SetUp.exe beside a
# Data folder of stand-in files and the real Uninstall.exe, which the
# installation puts into the install folder. On your display when there is one; without
# one, under Xvfb, it saves a screenshot of the dialog, taken once every
# control of it has painted, and says where.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh windows SetUp quorin_demo
demo=build/windows/tests/quorin_demo.exe
if [ -n "${DISPLAY:-}" ]; then
  QUORIN_USE_DISPLAY=1 exec scripts/wine-run.sh build/windows/wine "$demo"
fi
shot="$PWD/build/setup-dialog.bmp"
rm -f "$shot"
scripts/wine-run.sh build/windows/wine "$demo" --screenshot "Z:${shot//\//\\}"
if [ -f "$shot" ]; then
  echo "No display here: SetUp.exe ran under Xvfb; its dialog is saved in $shot"
else
  echo "run.sh: no screenshot was saved" >&2
  exit 1
fi
