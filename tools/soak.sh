#!/usr/bin/env bash
# The long soak: weeks of use compressed into one process under Wine.
#   bash tools/soak.sh [reloads] [slide-every]
# runs the program's own code (the in-process test program, built by the
# win64 preset) for 10,000 reloads with a slide every 5th step (2,000
# slides), printing memory and GDI/USER object counts every 1,000 steps.
# Goal: the counts stay flat after the warm-up (1,000 steps: Wine's memory
# climbs while the first slide threads come and go, then levels off); the
# run fails when GDI or USER objects grow by more than 20, or memory by
# more than 1 MB.
# It uses a Wine prefix of its own, so the test runs can go on meanwhile.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
reloads="${1:-10000}"
slide_every="${2:-5}"
program="$repo/build/win64/tests/inproc/ornilo_inproc_tests.exe"

if [ ! -f "$program" ]; then
  echo "soak: build the win64 preset first (cmake --preset win64 && cmake --build --preset win64)" >&2
  exit 2
fi

export ORNILO_SOAK_RELOADS="$reloads"
export ORNILO_SOAK_SLIDE_EVERY="$slide_every"
export ORNILO_SOAK_WARM_UP="${ORNILO_SOAK_WARM_UP:-1000}"
export ORNILO_SOAK_REPORT_EVERY="${ORNILO_SOAK_REPORT_EVERY:-1000}"
export ORNILO_SCREEN_PREFIX="${ORNILO_SCREEN_PREFIX:-$repo/build/wine/soak-prefix}"
export ORNILO_SCREEN_TIMEOUT="${ORNILO_SCREEN_TIMEOUT:-14400}"

start=$(date +%s)
"$repo/tests/wine/on-screen" 1024x768 "$repo/tools/wine-run" "$program" \
  --gtest_filter='Soak.Reloads*' </dev/null
rc=$?
echo "soak: $reloads reloads in $(( $(date +%s) - start )) s, exit $rc"
exit $rc
