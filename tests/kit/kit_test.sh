#!/usr/bin/env bash
# The Windows test kit as a Windows machine gets it, run under Wine:
#   kit_test.sh KIT_ZIP [RUNNER ARGUMENTS...]
# The zip is unpacked into a fresh folder and its runner started from there,
# in a Wine prefix booted afresh: its last line must read
# "N passed, 0 failed, N skipped" and it must exit with 0. Then kits with a
# program, and apart a fixture, taken out must be refused before anything
# runs, naming what is missing; and a kit whose program writes no results
# must count a failed test and exit with 1. The runner's arguments (a
# --gtest_filter, say) go to every program of the first run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
zip=$(realpath "$1")
shift

tmp=$(mktemp -d "${TMPDIR:-/tmp}/quorin-kit-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# A Wine state of its own: the kit meets a prefix no other test has booted.
state="$tmp/wine"

unpack() {
  mkdir "$tmp/$1"
  unzip -q "$zip" -d "$tmp/$1"
}

# Runs the runner of the kit in folder $1 with the rest as its arguments;
# what it and its programs print in $tmp/$1.log (what goes to standard
# error apart, in $tmp/$1.err: Wine passes it on late), its exit code in $rc.
run() {
  local kit=$1
  shift
  set +e
  (cd "$tmp/$kit" && bash "$root/scripts/wine-run.sh" "$state" "$tmp/$kit/quorin-tests.exe" "$@") \
    >"$tmp/$kit.out" 2>"$tmp/$kit.err"
  rc=$?
  set -e
  tr -d '\r' <"$tmp/$kit.out" >"$tmp/$kit.log"
}

failed=0
fail() {
  echo "kit_test: $*"
  failed=1
}

unpack full
run full "$@"
cat "$tmp/full.log" "$tmp/full.err"
last=$(tail -n 1 "$tmp/full.log")
if ! grep -Eq '^[0-9]+ passed, 0 failed, [0-9]+ skipped$' <<<"$last"; then
  fail "the runner's last line is not \"N passed, 0 failed, N skipped\": $last"
fi
[ "$rc" -eq 0 ] || fail "the runner exited with $rc"
grep -q '^quorin-tests: ANSI code page 936, under Wine' "$tmp/full.log" || fail "the runner named no code page"
merged="$tmp/full/results/quorin-tests.xml"
if [ ! -f "$merged" ] || [ "$(grep -c '<testsuites ' "$merged")" -ne 1 ]; then
  fail "no results/quorin-tests.xml with one <testsuites>"
fi

# $1: the kit; $2: what to take out of it (a path inside it); $3: how the
# runner names it.
refused_without() {
  unpack "$1"
  rm "$tmp/$1/$2"
  run "$1"
  if [ "$rc" -ne 2 ] || ! grep -Fqx "quorin-tests: refused: the kit is incomplete: $3 is missing" "$tmp/$1.log"; then
    fail "a kit without $2 was not refused (exit $rc):"
    cat "$tmp/$1.log"
  elif grep -q '^quorin-tests: running' "$tmp/$1.log"; then
    fail "a kit without $2 ran a program"
  fi
}
refused_without no_program quorin_e2e.exe quorin_e2e.exe
refused_without no_fixture fixtures/e2e/two_releases.reg 'fixtures\e2e\two_releases.reg'

# A program that writes no results: the sleeper in a test program's place.
unpack no_results
cp "$tmp/no_results/sleeper.exe" "$tmp/no_results/quorin_ui_tests.exe"
run no_results --gtest_filter=KitResults.*
if [ "$rc" -ne 1 ] || ! grep -q '^quorin_ui_tests: 0 passed, 1 failed, 0 skipped (exited with code [0-9A-Fx]* and wrote no results)$' "$tmp/no_results.log" ||
  ! grep -Eq '^[0-9]+ passed, 1 failed, [0-9]+ skipped$' <(tail -n 1 "$tmp/no_results.log"); then
  fail "a program that wrote no results was not counted as a failed test (exit $rc):"
  cat "$tmp/no_results.log"
fi

[ "$failed" -eq 0 ] && echo "kit_test: the kit ran, refused what it lacked and counted a program without results"
exit "$failed"
