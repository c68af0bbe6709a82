#!/usr/bin/env bash
# Fuzzes the store with libFuzzer (ASan and UBSan on): the line cipher, the
# preference parser and the entry list reader.
#   bash tools/fuzz.sh                      10 million executions per target
#   bash tools/fuzz.sh --runs N             N executions per target
#   bash tools/fuzz.sh --time S             S seconds per target (test-all.sh)
#   bash tools/fuzz.sh ... fuzz_entry_list  only the targets named
# Builds the "fuzz" preset first (clang; tools/test-all.sh --install-only
# installs it). The corpus grows in <out>/corpus/<target>, starting from
# tests/native/fuzz-seeds/<target>; crashing inputs are kept in
# <out>/crashes/<target>/ and the output in <out>/<target>.log, where <out>
# is $ORNILO_FUZZ_OUT or build/fuzz (two runs at once need two). Prints, per
# target, one line
#   PASSED|FAILED <target>: <executions> executions, cov <edges>, ft <features>,
#   corpus <inputs>, <crashes> crashes, <exec/s> exec/s, <seconds> s
# and exits non-zero when a target crashed, reported a sanitizer finding or
# ran nothing.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
limit=(-runs=10000000)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) limit=(-runs="$2"); shift 2 ;;
    --time) limit=(-max_total_time="$2"); shift 2 ;;
    fuzz_*) targets+=("$1"); shift ;;
    *) echo "usage: fuzz.sh [--runs N | --time S] [fuzz_line_cipher fuzz_preference_file fuzz_entry_list]" >&2; exit 2 ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_line_cipher fuzz_preference_file fuzz_entry_list)

if ! { cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j 2 >/dev/null; }; then
  echo "FAILED fuzz build: see 'cmake --build --preset fuzz'"
  exit 1
fi

# A smaller quarantine and no fill of new blocks keep stdio's buffers from
# costing a fresh page each: about twice the executions per second.
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16:max_malloc_fill_size=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

out="${ORNILO_FUZZ_OUT:-build/fuzz}"
failed=0
for target in "${targets[@]}"; do
  binary="build/fuzz/tests/native/$target"
  corpus="$out/corpus/$target"
  crashes="$out/crashes/$target"
  log="$out/$target.log"
  mkdir -p "$corpus" "$crashes"
  kept=$(find "$crashes" -type f | wc -l)
  start=$(date +%s)
  "$binary" "${limit[@]}" -timeout=25 -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$corpus" "tests/native/fuzz-seeds/$target" >"$log" 2>&1 </dev/null
  rc=$?
  seconds=$(( $(date +%s) - start ))
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  progress=$(grep -E '^#[0-9]+' "$log" | tail -n1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$progress")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$progress")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$progress")
  speed=$(sed -n 's/.* exec\/s: \([0-9]*\).*/\1/p' <<<"$progress")
  found=$(( $(find "$crashes" -type f | wc -l) - kept ))
  reports=$(grep -cE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log")
  verdict=PASSED
  if [ "$rc" -ne 0 ] || [ "${executions:-0}" -eq 0 ] || [ "$reports" -gt 0 ]; then
    verdict=FAILED
    failed=1
  fi
  echo "$verdict $target: ${executions:-0} executions, cov ${cov:-?}, ft ${ft:-?}, corpus ${corp:-?}," \
       "$((reports > found ? reports : found)) crashes, ${speed:-?} exec/s, ${seconds} s"
  if [ "$verdict" = FAILED ]; then
    grep -E -A12 'ERROR:|runtime error:|deadly signal' "$log" | head -n 40
    echo "  (full output: $log; inputs: $crashes/)"
  fi
done
exit "$failed"
