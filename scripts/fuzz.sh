#!/usr/bin/env bash
# Builds the libFuzzer targets (build/fuzz, clang, ASan and UBSan) and runs
# them. The targets, with their dictionaries and seeds, are fuzz/targets.txt.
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

listed=fuzz/targets.txt
mapfile -t all_targets < <(grep -o '^[A-Za-z0-9_]\+' "$listed")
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
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  # grep reads the whole list: stopping at the first match (-q) would end
  # printf with SIGPIPE, which pipefail takes for a missing target.
  printf '%s\n' "${all_targets[@]}" | grep -xF -- "$t" >/dev/null ||
    { echo "fuzz.sh: no target $t in $listed (${all_targets[*]})" >&2; exit 2; }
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

# What targets.txt gives target $1 besides its name, as libFuzzer's
# arguments: -dict=FILE for its dictionary, its options (-max_len=N) as
# they are, and its further seed folders.
extras_of() {
  local word
  for word in $(awk -v t="$1" '$1 == t { $1 = ""; print }' "$listed"); do
    case "$word" in
      *.dict) echo "-dict=$word" ;;
      *) echo "$word" ;;
    esac
  done
}

# Runs target $1 once, as the mode says, into its log; its exit status goes
# to its .status file. xargs starts it in a shell of its own, one per target.
fuzz_one() {
  local t=$1 log="$out/logs/$1.log"
  local work flags
  if [ "$mode" = smoke ]; then
    # A fixed seed: the run stays what it is whatever runs beside it.
    work="$smoke_work/$t"
    flags=(-seed=1 -runs="$smoke_runs")
  else
    echo "fuzz.sh: $t: up to $runs inputs or $seconds s"
    work="$out/corpus/$t"
    flags=(-runs="$runs" -max_total_time="$seconds" -timeout=25)
    : >"$out/logs/$t.running"
  fi
  mkdir -p "$work"
  rm -f "$out/artifacts/$t-"*
  local status=0
  # New inputs go to the first folder, then the committed seeds are read.
  "$out/fuzz/${t}_fuzzer" "${flags[@]}" -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" \
    "$work" "fuzz/corpus/$t" $(extras_of "$t") >"$log" 2>&1 || status=$?
  echo "$status" >"$out/logs/$t.status"
  rm -f "$out/logs/$t.running"
  [ "$mode" = smoke ] || summary_of "$t"
}

# One line of what a target did: executions, coverage, findings.
summary_of() {
  local t=$1 log="$out/logs/$1.log"
  local status execs cov ft secs found
  status=$(cat "$out/logs/$t.status" 2>/dev/null || echo '?')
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
    "$([ "$status" != 0 ] && echo "  FAILED (exit $status, see $log)")"
}

# The last status line of a running target's log.
progress() {
  local t=$1 log="$out/logs/$1.log"
  local line
  line=$(grep -E '^#[0-9]+' "$log" 2>/dev/null | tail -1 || true)
  [ -n "$line" ] && echo "[$t] $(echo "$line" | grep -oE '^#[0-9]+|cov: [0-9]+|ft: [0-9]+|corp: [0-9]+[^ ]*|exec/s: [0-9]+' | tr '\n' ' ')"
  return 0
}

for t in "${targets[@]}"; do rm -f "$out/logs/$t.status" "$out/logs/$t.running"; done
export mode out runs seconds smoke_runs listed
export -f fuzz_one extras_of summary_of
start=$(date +%s)
if [ "$mode" = smoke ]; then
  # All at once.
  parallel=${#targets[@]}
  smoke_work=$(mktemp -d)
  export smoke_work
else
  parallel=$jobs
  # A progress line for each running target every half minute, until the
  # campaign ends. The sleep holds no output open: a pipe the script writes
  # into ends with it.
  while sleep 30 >/dev/null 2>&1; do
    for t in "${targets[@]}"; do
      [ ! -f "$out/logs/$t.running" ] || progress "$t"
    done
  done &
  reporter=$!
fi
# Each target in a shell of its own, $parallel at a time; their statuses are
# read from the .status files below.
printf '%s\0' "${targets[@]}" | xargs -0 -n 1 -P "$parallel" bash -c 'set -euo pipefail; fuzz_one "$1"' fuzz_one || true
if [ "$mode" = smoke ]; then
  rm -rf "$smoke_work"
else
  kill "$reporter"
  echo
  echo "fuzz.sh: summary after $(( $(date +%s) - start )) s"
fi

failed=0
for t in "${targets[@]}"; do
  summary_of "$t"
  if [ "$(cat "$out/logs/$t.status" 2>/dev/null)" != 0 ]; then
    failed=1
    [ "$mode" = campaign ] || grep -m1 -A12 -E 'broken:|ERROR:|runtime error' "$out/logs/$t.log" || true
  fi
done
exit $failed
