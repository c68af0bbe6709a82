#!/usr/bin/env bash
# Slider benchmark: what one step of the transparency slider costs in the
# real ornilo.exe under Wine (the bar's alpha plus the write-through of
# "transparenz"), for a full run from 0 to 255 with the settings file free,
# held open by another program and write-protected, and how closely the bar
# follows a real mouse drag of the thumb. Goal: no step waits on the file;
# the bar is final as soon as the mouse stops.
#   bash tools/bench-slider.sh     (ORNILO_BENCH_TRACE=1 also prints the thumb/bar samples)
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

bash "$repo/tools/test-all.sh" --install-only >/dev/null || exit 1
cmake --preset win64 >/dev/null || exit 1
cmake --build --preset win64 -j "$(nproc 2>/dev/null || echo 2)" --target bench_slider_timer >/dev/null || exit 1

windows_path() { local p="$1"; echo "Z:${p//\//\\}"; }

echo "Transparency slider under Wine $(/usr/lib/wine/wine64 --version), Xvfb 1024x768"
"$repo/tests/wine/on-screen" 1024x768 "$repo/tools/wine-run" \
  "$repo/build/win64/tests/wine/bench/bench_slider_timer.exe" "$(windows_path "$repo/build/win64/ornilo.exe")"
