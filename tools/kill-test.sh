#!/usr/bin/env bash
# Kills of the real ornilo.exe under Wine at random instants while menu
# commands write its settings and entry list; after every kill each file must be as before
# the interrupted command or as after it, and the next start must read it so.
#   bash tools/kill-test.sh [kills] [seed]
# The test command runs 200 kills with seed 8; this runs 1,000 by default,
# with a new seed each time (printed, so that a failure can be replayed).
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kills="${1:-1000}"
seed="${2:-$(( $(date +%s) % 100000 ))}"
tests="$repo/build/win64/tests/wine/ornilo_wine_tests.exe"

if [ ! -f "$tests" ]; then
  echo "kill-test: build the win64 preset first (cmake --preset win64 && cmake --build --preset win64)" >&2
  exit 2
fi

export ORNILO_KILLS="$kills"
export ORNILO_KILL_SEED="$seed"
export ORNILO_EXE="$repo/build/win64/ornilo.exe"
export ORNILO_SCREEN_TIMEOUT="${ORNILO_SCREEN_TIMEOUT:-7200}"
# A Wine prefix of its own, so the test runs can go on meanwhile.
export ORNILO_SCREEN_PREFIX="${ORNILO_SCREEN_PREFIX:-$repo/build/wine/kill-prefix}"

echo "kill-test: $kills kills, seed $seed"
start=$(date +%s)
"$repo/tests/wine/on-screen" 1024x768 "$repo/tools/wine-run" "$tests" --gtest_filter='Kills.*' </dev/null
rc=$?
echo "kill-test: $kills kills in $(( $(date +%s) - start )) s, seed $seed, exit $rc"
exit $rc
