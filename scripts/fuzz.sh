#!/usr/bin/env bash
# Builds the libFuzzer targets (build/fuzz, clang, ASan and UBSan) and runs
# them.
#
#   scripts/fuzz.sh --smoke [TARGET...]
#       a short deterministic run of each target (fixed seed and count of
#       inputs) over its committed corpus: part of scripts/test.sh
#   scripts/fuzz.sh [--time SECONDS] [--runs N] [--jobs N] [TARGET...]
#       a campaign: each target until N inputs (default 10000000) or
#       SECONDS (default 600), whichever comes first, --jobs targets at a
#       time (default 1); a progress line every half minute and a summary
#       at the end. What a campaign finds is kept in build/fuzz/corpus/TARGET
#       and goes on from there next time.
#
# A crash, leak or broken check stops that target; its input is saved as
# build/fuzz/artifacts/TARGET-crash-* and the script fails. Run the target
# on that file alone to see it again: build/fuzz/fuzz/TARGET_fuzzer FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

ALL_TARGETS=(text trusted_paths discovery demand_load folder_rules)
mode=campaign
seconds=600
runs=10000000
jobs=1
smoke_runs=2000
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) mode=smoke ;;
    --time) seconds=$2; shift ;;
    --runs) runs=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
[ ${#targets[@]} -eq 0 ] && targets=("${ALL_TARGETS[@]}")
for t in "${targets[@]}"; do
  [ -f "fuzz/${t}_fuzzer.cpp" ] || { echo "fuzz.sh: no target $t (${ALL_TARGETS[*]})" >&2; exit 2; }
done

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing; run scripts/install-deps.sh" >&2; exit 2; }
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
[ -f build/fuzz/CMakeCache.txt ] ||
  CC=clang CXX=clang++ cmake -S . -B build/fuzz "${generator[@]}" -DQUORIN_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target $(printf '%s_fuzzer ' "${targets[@]}") >/dev/null

out=build/fuzz
mkdir -p "$out/artifacts" "$out/logs"
# Halt on every sanitizer finding, and keep the reports short.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The corpus directories of a target: where new inputs go first, then the
# committed seeds (and, for the registry targets, the .reg fixtures).
seeds_of() {
  local t=$1
  echo "fuzz/corpus/$t"
  case "$t" in
    discovery) echo tests/fixtures/discovery ;;
  esac
}

dict_of() {
  case "$1" in
    discovery|demand_load) echo "-dict=fuzz/registry.dict" ;;
    folder_rules) echo "-dict=fuzz/folder.dict" ;;
  esac
}

# Runs target $1 with the libFuzzer flags that follow; its output goes to
# the target's log.
run_target() {
  local t=$1; shift
  local work=$1; shift
  mkdir -p "$work"
  rm -f "$out/artifacts/$t-"*
  local status=0
  "$out/fuzz/${t}_fuzzer" "$@" $(dict_of "$t") -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$t-" "$work" $(seeds_of "$t") >"$out/logs/$t.log" 2>&1 || status=$?
  return $status
}

# One line of what a target did: executions, coverage, findings.
summary_of() {
  local t=$1 status=$2 log="$out/logs/$1.log"
  local execs cov ft secs found
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(grep -o ' in [0-9]* second' "$log" | tail -1 | grep -o '[0-9]*' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  found=$(find "$out/artifacts" -name "$t-*" | wc -l)
  if [ -z "$execs" ]; then
    # Stopped by a finding before its final statistics.
    execs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  fi
  printf '%-14s %12s executions %6s s  coverage %5s edges %6s features  findings %s%s\n' \
    "$t" "${execs:-?}" "${secs:-?}" "${cov:-?}" "${ft:-?}" "$found" \
    "$([ "$status" -ne 0 ] && echo "  FAILED (exit $status, see $log)")"
}

if [ "$mode" = smoke ]; then
  # All at once: each is one process with a fixed seed, so the runs stay
  # what they are whatever runs beside them.
  work=$(mktemp -d)
  declare -A smoke_pid
  for t in "${targets[@]}"; do
    run_target "$t" "$work/$t" -seed=1 -runs="$smoke_runs" &
    smoke_pid[$t]=$!
  done
  failed=0
  for t in "${targets[@]}"; do
    status=0
    wait "${smoke_pid[$t]}" || status=$?
    summary_of "$t" "$status"
    if [ "$status" -ne 0 ]; then
      failed=1
      grep -m1 -A12 -E 'broken:|ERROR:|runtime error' "$out/logs/$t.log" || true
    fi
  done
  rm -rf "$work"
  exit $failed
fi

# A campaign: a progress line per running target every 30 seconds.
progress() {
  local t=$1 log="$out/logs/$1.log"
  local line
  line=$(grep -E '^#[0-9]+' "$log" 2>/dev/null | tail -1 || true)
  [ -n "$line" ] && echo "[$t] $(echo "$line" | grep -oE '^#[0-9]+|cov: [0-9]+|ft: [0-9]+|corp: [0-9]+[^ ]*|exec/s: [0-9]+' | tr '\n' ' ')"
  return 0
}

declare -A pid_of status_of
start=$(date +%s)
pending=("${targets[@]}")
running=()
while [ ${#pending[@]} -gt 0 ] || [ ${#running[@]} -gt 0 ]; do
  while [ ${#pending[@]} -gt 0 ] && [ ${#running[@]} -lt "$jobs" ]; do
    t=${pending[0]}
    pending=("${pending[@]:1}")
    echo "fuzz.sh: $t: up to $runs inputs or $seconds s"
    run_target "$t" "$out/corpus/$t" -runs="$runs" -max_total_time="$seconds" -timeout=25 &
    pid_of[$t]=$!
    running+=("$t")
  done
  # Wait for a target to end, or half a minute, whichever comes first.
  for _ in $(seq 30); do
    ended=0
    for t in "${running[@]}"; do kill -0 "${pid_of[$t]}" 2>/dev/null || ended=1; done
    [ $ended -eq 1 ] && break
    sleep 1
  done
  still=()
  for t in "${running[@]}"; do
    if kill -0 "${pid_of[$t]}" 2>/dev/null; then
      still+=("$t")
      progress "$t"
    else
      status=0
      wait "${pid_of[$t]}" || status=$?
      status_of[$t]=$status
      summary_of "$t" "$status"
    fi
  done
  running=("${still[@]+"${still[@]}"}")
done

echo
echo "fuzz.sh: summary after $(( $(date +%s) - start )) s"
failed=0
for t in "${targets[@]}"; do
  summary_of "$t" "${status_of[$t]}"
  [ "${status_of[$t]}" -ne 0 ] && failed=1
done
exit $failed
