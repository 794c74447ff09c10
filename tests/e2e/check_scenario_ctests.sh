#!/usr/bin/env bash
# Fails when an end-to-end program holds a scenario that has no ctest of its
# own, or when a ctest names a scenario that the program does not hold:
#   check_scenario_ctests.sh LIST_FILE COMMAND...
# LIST_FILE is what tests/CMakeLists.txt read from the program's sources,
# one Suite.Name a line. COMMAND runs the program (under Wine, the
# emulator's command and then the program), which lists its own scenarios
# when given --gtest_list_tests.
set -euo pipefail
list_file=$1
shift

listing=$("$@" --gtest_list_tests | tr -d '\r')
# "Suite." starts a suite, "  Name" is one of its tests; anything else the
# program prints ends the suite.
held=$(awk '
  /^[^ ]/ { suite = ($1 ~ /\.$/) ? $1 : ""; next }
  /^  [^ ]/ && suite != "" { print suite $1 }
' <<<"$listing" | LC_ALL=C sort)
if [ -z "$held" ]; then
  echo "the program listed no scenario:"
  echo "$listing"
  exit 1
fi
registered=$(LC_ALL=C sort "$list_file")

missing=$(LC_ALL=C comm -23 <(echo "$held") <(echo "$registered"))
stale=$(LC_ALL=C comm -13 <(echo "$held") <(echo "$registered"))
if [ -n "$missing" ]; then
  echo "scenarios with no ctest of their own (write each as TEST or TEST_F"
  echo "on one line in a source that tests/CMakeLists.txt reads):"
  sed 's/^/  /' <<<"$missing"
fi
if [ -n "$stale" ]; then
  echo "ctests of scenarios that the program does not hold:"
  sed 's/^/  /' <<<"$stale"
fi
[ -z "$missing" ] && [ -z "$stale" ] || exit 1
echo "$(wc -l <<<"$held") scenarios, each with its ctest"
