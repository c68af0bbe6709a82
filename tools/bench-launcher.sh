#!/usr/bin/env bash
# Launcher benchmark on a 1920x1080 Xvfb screen under Wine, 40 entries on
# the bar: the time from a real X drop to the new face and from a click to
# the started program running; then (in-process, 1024x768, which keeps the
# run short) memory, GDI objects, icons and windows before and after 1,000
# drop-and-remove rounds. Prints figures only.
#   bash tools/bench-launcher.sh
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
bash "$repo/tools/test-all.sh" --install-only >/dev/null || exit 1
cmake --preset win64 >/dev/null || exit 1
cmake --build --preset win64 -j "$(nproc 2>/dev/null || echo 2)" --target ornilo_wine_tests ornilo_inproc_tests >/dev/null || exit 1

build="$repo/build/win64"
export ORNILO_EXE="$build/ornilo.exe"
export ORNILO_RECORDER="$build/tests/wine/ornilo_recorder.exe"
export ORNILO_XDND_DROP="$build/tests/wine/xdnd-drop"
export ORNILO_SCREEN_TIMEOUT=1800
echo "Wine $(/usr/lib/wine/wine64 --version)"
"$repo/tests/wine/on-screen" 1920x1080 "$repo/tools/wine-run" "$build/tests/wine/ornilo_wine_tests.exe" \
  --gtest_also_run_disabled_tests --gtest_filter='LauncherBench.*' | grep -vE '^\[|^Running main|^Note:|^$'
(cd "$build/tests/inproc" &&
  "$repo/tests/wine/on-screen" 1024x768 "$repo/tools/wine-run" ./ornilo_inproc_tests.exe \
    --gtest_also_run_disabled_tests --gtest_filter='DropRoundsBench.*') | grep -vE '^\[|^Running main|^Note:|^$'
