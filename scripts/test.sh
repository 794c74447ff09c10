#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test: the host
# build natively (ASan, UBSan), a short run of each fuzz target, the Windows
# build under Wine, and the Windows test kit under Wine; checks the hosted
# workflow.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh all
bash scripts/build.sh windows-kit
status=0
# The hosted workflow, as GitHub reads it.
if ! validation=$(action-validator .github/workflows/ci.yml 2>&1); then
  echo "test.sh: .github/workflows/ci.yml does not validate:"
  echo "$validation"
  status=1
fi
# The host tests and the fuzz targets (built with clang first) compute; the
# Wine tests below mostly wait (on Wine's start-up, on windows and boxes, on
# drive letters Wine reads again once a second): both run side by side, and
# what the first print comes after the Wine tests.
(
  failed=0
  ctest --test-dir build/host --output-on-failure || failed=1
  # Every fuzz target over its seeds and a few thousand inputs more.
  bash scripts/fuzz.sh --smoke || failed=1
  exit $failed
) >build/host_tests.log 2>&1 &
host_tests=$!
# The Windows test kit, unpacked and run as a Windows machine gets it, in a
# prefix of its own: its runner with every test but most end-to-end
# scenarios (each runs below in a prefix of its own, and once more all in
# one), then kits it must refuse.
kit_filter='-EndToEnd.*:HeldTarget.*:CodePage.*:UninstallScenario.A*:UninstallScenario.S*'
bash tests/kit/kit_test.sh build/quorin-windows-tests.zip "--gtest_filter=$kit_filter" >build/kit_test.log 2>&1 &
kit_test=$!
# Each Wine test has a prefix and a display of its own: three at a time per
# core keep the cores busy. The longest start first (their COST in
# tests/CMakeLists.txt).
ctest --test-dir build/windows --output-on-failure -j "$((3 * $(nproc)))" || status=1
wait "$host_tests" || status=1
cat build/host_tests.log
wait "$kit_test" || status=1
cat build/kit_test.log
exit $status
