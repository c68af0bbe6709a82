#!/usr/bin/env bash
# Start-up benchmark: how long ornilo.exe takes from process start until its
# bar window is visible, against a minimal one-window Win32 program, both
# built by the same compiler and started by the same launcher under the same
# Wine on a 1024x768 Xvfb screen. Prints every run, the medians and the ratio.
#   bash tools/bench-startup.sh [runs]      (default 20)
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
runs="${1:-20}"

bash "$repo/tools/test-all.sh" --install-only >/dev/null || exit 1
cmake --preset win64 >/dev/null || exit 1
cmake --build --preset win64 -j "$(nproc 2>/dev/null || echo 2)" --target bench_startup_timer >/dev/null || exit 1

windows_path() { local p="$1"; echo "Z:${p//\//\\}"; }
bench="$repo/build/win64/tests/wine/bench"

echo "Start-up time, process start -> visible top-level window, $runs runs each (Wine $(/usr/lib/wine/wine64 --version), Xvfb 1024x768)"
"$repo/tests/wine/on-screen" 1024x768 "$repo/tools/wine-run" "$bench/bench_startup_timer.exe" "$runs" \
  "$(windows_path "$repo/build/win64/ornilo.exe")" OrniloBar \
  "$(windows_path "$bench/bench_minimal_window.exe")" OrniloBenchMinimal
