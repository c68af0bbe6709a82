#!/usr/bin/env bash
# Ornilo's benchmarks, each figure beside its yardstick and its goal:
#   - start-up: process start to the bar visible against a minimal
#     one-window program, and to the first idle against the same program
#     that also creates 24 image buttons (the bar's fixed work at 1024 px),
#     started alternately (fastest and median); plus where the time goes, step by step (a profile), and
#     the cost of loading the system DLLs ornilo.exe imports, and of each
#     library it loads at its first call, had it loaded that one at start;
#   - reloadBar at 1920 px with 43 entries against creating 44 image buttons;
#   - a texture command to the real program, slid in at 1920 px with 43
#     entries, until it answers with the new bar painted, against a bare
#     window that re-makes, pictures and paints 44 image buttons on a command;
#     where its time goes, step by step (in-process), and the Wine server
#     requests of both (tools/bench-requests.sh), which do not depend on the
#     machine's load;
#   - one saveSetting against writing the same bytes to a temporary file and
#     renaming it over the real one;
#   - a real X drop to its face and a click to its process running (1920 px,
#     40 entries), and one transparency slider step;
#   - the working set after start and after 1,000 commands;
#   - the size of the shipped (stripped) build/win32/ornilo.exe.
# Start-up, profile and memory run on a 1024x768 screen, the rest on
# 1920x1080, all under the same Wine (the x86_64 build under Wine 8, the one
# that runs on every machine here). Times are in ms; the fastest run is the
# figure least disturbed on a shared machine.
#   bash tools/bench.sh [starts] [commands]     (defaults 15 and 1000)
# Everything it prints is also kept in build/bench/.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
starts="${1:-15}"
commands="${2:-1000}"
[ "$starts" -ge 15 ] || starts=15
out="$repo/build/bench"
bench="$repo/build/win64/tests/wine/bench"

bash "$repo/tools/test-all.sh" --install-only >/dev/null || exit 1
for preset in win64 win32; do
  cmake --preset "$preset" >/dev/null || exit 1
done
cmake --build --preset win64 -j "$(nproc 2>/dev/null || echo 2)" \
  --target bench_figures bench_slider_timer ornilo_wine_tests >/dev/null || exit 1
cmake --build --preset win32 -j "$(nproc 2>/dev/null || echo 2)" --target ornilo >/dev/null || exit 1
rm -rf "$out"
mkdir -p "$out"

win() { local p="$1"; echo "Z:${p//\//\\}"; }
# The screen sessions below read these from the environment; 1,000 commands
# take minutes on a busy machine.
export ORNILO_SCREEN_TIMEOUT=1800
export BENCH="$bench" OUT="$out" STARTS="$starts" COMMANDS="$commands" WINE_RUN="$repo/tools/wine-run"
export EXE="$(win "$repo/build/win64/ornilo.exe")"
export MINIMAL="$(win "$bench/bench_minimal_window.exe")"
export IMPORTS="$(win "$bench/bench_minimal_imports.exe")"
export BUTTONS="$(win "$bench/bench_minimal_buttons.exe")"
export REBUILD="$(win "$bench/bench_rebuild_window.exe")"
# The launcher figures come from the Wine test program's benchmark group.
export WINE_TESTS="$repo/build/win64/tests/wine/ornilo_wine_tests.exe"
export ORNILO_EXE="$repo/build/win64/ornilo.exe"
export ORNILO_RECORDER="$repo/build/win64/tests/wine/ornilo_recorder.exe"
export ORNILO_XDND_DROP="$repo/build/win64/tests/wine/xdnd-drop"

echo "Ornilo benchmarks, $(date '+%Y-%m-%d %H:%M')"
echo "machine: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1), $(nproc) cores," \
     "load average $(cut -d' ' -f1-3 /proc/loadavg); $(/usr/lib/wine/wine64 --version)"
echo

# The start-up figures, the profile and the memory figures on one screen;
# the starts find no entries (nothing a test left), only the fixed work.
"$repo/tests/wine/on-screen" 1024x768 bash -c '
  rm -f "$WINEPREFIX/drive_c/users/$(id -un)/icons.orni" "$WINEPREFIX/drive_c/users/$(id -un)/ornisettings.ini"
  "$WINE_RUN" "$BENCH/bench_startup_timer.exe" "$STARTS" "$EXE" OrniloBar "$MINIMAL" OrniloBenchMinimal \
    "$IMPORTS" OrniloBenchImports "$BUTTONS" OrniloBenchButtons >"$OUT/startup.txt" 2>&1
  "$WINE_RUN" "$BENCH/bench_figures.exe" profile "$STARTS" >"$OUT/profile.txt" 2>&1
  "$WINE_RUN" "$BENCH/bench_figures.exe" libraries "$STARTS" >"$OUT/libraries.txt" 2>&1
  "$WINE_RUN" "$BENCH/bench_figures.exe" memory "$COMMANDS" "$EXE" "$MINIMAL" >"$OUT/memory.txt" 2>&1
  "$WINE_RUN" "$BENCH/bench_slider_timer.exe" "$EXE" >"$OUT/slider.txt" 2>&1
' || echo "(the 1024x768 session ended with an error; see $out)"

"$repo/tests/wine/on-screen" 1920x1080 bash -c '
  "$WINE_RUN" "$BENCH/bench_figures.exe" profile "$STARTS" 43 >"$OUT/profile-1920.txt" 2>&1
  "$WINE_RUN" "$BENCH/bench_figures.exe" reload 30 >"$OUT/reload.txt" 2>&1
  "$WINE_RUN" "$BENCH/bench_figures.exe" rebuild "$STARTS" "$EXE" "$REBUILD" >"$OUT/rebuild.txt" 2>&1
  "$WINE_RUN" "$BENCH/bench_figures.exe" reload-steps 30 >"$OUT/reload-steps.txt" 2>&1
  "$WINE_RUN" "$BENCH/bench_figures.exe" save 500 >"$OUT/save.txt" 2>&1
  "$WINE_RUN" "$WINE_TESTS" --gtest_also_run_disabled_tests --gtest_filter="LauncherBench.*" >"$OUT/launcher.txt" 2>&1
' || echo "(the 1920x1080 session ended with an error; see $out)"

# On a screen of its own, whose Wine server logs every request.
bash "$repo/tools/bench-requests.sh" 3 >"$out/requests.txt" 2>&1 ||
  echo "(the request count ended with an error; see $out/requests.txt)"

result() {  # result file kind [name]: the numbers of its RESULT line
  sed -n "s/^RESULT $2 ${3:+$3 }//p" "$out/$1" 2>/dev/null | tr -d '\r' | head -n1
}
# line figure measured yardstick value goal-text met
line() { printf '%-38s %-24s %-24s %-9s %-12s %s\n' "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
meets() { awk -v v="$1" -v g="$2" 'BEGIN { print (v != "-" && v + 0 <= g + 0) ? "yes" : "NO" }'; }
# goal figure value yardstick-value yardstick-text limit: a row with the ratio
# of value to yardstick against the limit.
goal() {
  local r
  r=$(ratio "$2" "$3")
  line "$1" "$2" "$4" "$r" "<= $5" "$(meets "$r" "$5")"
}

line "figure" "Ornilo" "yardstick" "ratio" "goal" "met"
read -r bv bvm bi bim <<<"$(result startup.txt startup OrniloBar)"
read -r mv mvm mi mim <<<"$(result startup.txt startup OrniloBenchMinimal)"
read -r _ _ ki kim <<<"$(result startup.txt startup OrniloBenchButtons)"
if [ -n "${bv:-}" ] && [ -n "${mv:-}" ] && [ -n "${ki:-}" ]; then
  goal "start-up to visible, fastest" "$bv" "$mv" "$mv (minimal)" 1.2
  goal "start-up to visible, median" "$bvm" "$mvm" "$mvm" 1.2
  goal "start-up to idle, fastest" "$bi" "$ki" "$ki (24 buttons)" 1.25
  goal "start-up to idle, median" "$bim" "$kim" "$kim" 1.25
  line "minimal window to idle" "" "$mi / $mim" "" "" "(fastest / median)"
else
  line "start-up" "no result" "" "" "" "NO"
fi
read -r rf rm yf ym <<<"$(result reload.txt reload)"
if [ -n "${rf:-}" ]; then
  goal "reloadBar 1920 px, 43 entries, fastest" "$rf" "$yf" "$yf (44 buttons)" 1.5
  goal "reloadBar, median" "$rm" "$ym" "$ym" 1.5
else
  line "reloadBar" "no result" "" "" "" "NO"
fi
read -r cf cm wf wm <<<"$(result rebuild.txt rebuild)"
if [ -n "${cf:-}" ]; then
  goal "texture command to painted, fastest" "$cf" "$wf" "$wf (44 buttons)" 1.5
  goal "texture command, median" "$cm" "$wm" "$wm" 1.5
else
  line "texture command" "no result" "" "" "" "NO"
fi
read -r qo qy <<<"$(result requests.txt requests)"
if [ -n "${qo:-}" ]; then
  line "texture command, Wine server requests" "$qo" "$qy (44 buttons)" "$(ratio "$qo" "$qy")" "" "(load-independent)"
else
  line "texture command, server requests" "no result" "" "" "" ""
fi
read -r sf sm pf pm <<<"$(result save.txt save)"
if [ -n "${sf:-}" ]; then
  goal "saveSetting, fastest" "$sf" "$pf" "$pf (write+rename)" 2
  goal "saveSetting, median" "$sm" "$pm" "$pm" 2
else
  line "saveSetting" "no result" "" "" "" "NO"
fi
read -r df dm cf cm <<<"$(result launcher.txt launcher)"
if [ -n "${df:-}" ]; then
  line "drop to its face, 1920 px, 40 entries" "$df / $dm" "" "" "" "(fastest / median)"
  line "click to its process running" "$cf / $cm" "" "" "" "(fastest / median)"
else
  line "drop and click" "no result" "" "" "" "NO"
fi
read -r step <<<"$(result slider.txt slider)"
if [ -n "${step:-}" ]; then
  line "one slider step (alpha + write)" "$step" "" "" "" "(fastest run of 255 steps)"
else
  line "one slider step" "no result" "" "" "" "NO"
fi
read -r done bare started after <<<"$(result memory.txt memory)"
if [ -n "${done:-}" ]; then
  # Under Wine a working set holds Wine's own libraries as well: the
  # minimal program's shows how much of it is Wine's.
  own=$((started - bare)); ownAfter=$((after - bare))
  line "working set after start, KB" "$started" "$bare (minimal)" "$(printf '%+d' "$own")" "<= 8192" "$(meets "$own" 8192) (own share)"
  line "working set after $done commands, KB" "$after" "$bare" "$(printf '%+d' "$ownAfter")" "<= 8192" "$(meets "$ownAfter" 8192) (own share)"
else
  line "working set" "no result" "" "" "" "NO"
fi
size=$(stat -c %s "$repo/build/win32/ornilo.exe" 2>/dev/null || echo 0)
kb=$(( (size + 1023) / 1024 ))
line "shipped exe (i686, stripped), KB" "$kb" "" "" "<= 400" "$(meets "$kb" 400)"

echo
echo "Start-up with the imported system DLLs only (no work of Ornilo's): visible $(result startup.txt startup OrniloBenchImports | cut -d' ' -f1) ms fastest."
echo
grep -v '^RESULT' "$out/libraries.txt" 2>/dev/null
echo
grep -v '^RESULT' "$out/rebuild.txt" 2>/dev/null
grep -v '^RESULT' "$out/reload-steps.txt" 2>/dev/null
grep -v '^RESULT' "$out/requests.txt" 2>/dev/null
cat "$out/profile.txt" "$out/profile-1920.txt" 2>/dev/null | grep -v '^RESULT'
echo
grep -v '^RESULT' "$out/memory.txt" 2>/dev/null
echo
grep -v '^RESULT' "$out/slider.txt" 2>/dev/null
grep -vE '^RESULT|^\[|^Running main|^Note:|^$|^xdnd-drop|^[0-9]+\r?$' "$out/launcher.txt" 2>/dev/null
