#!/usr/bin/env bash
# Wine server requests of a texture command at 1920 px with 43 entries,
# against the rebuild yardstick (tests/wine/bench/rebuild_window.cpp):
# under Wine most of a rebuild's time is spent in round trips to its
# server, and their number does not depend on the machine's load, as the
# times do. Counted in the server's own log of every request
# (ORNILO_WINESERVER_LOG of tests/wine/on-screen):
#   - the real program and the yardstick program, each on its command;
#   - the in-process command of `bench_figures reload-steps`, step by step.
# The last of the runs counts (the first ones load what a command needs).
#   bash tools/bench-requests.sh [runs]     (default 3)
# ORNILO_BENCH_EXE=path/to/ornilo.exe counts another build of the program
# (an older one, say) against the same yardstick.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-3}"
bench="$repo/build/win64/tests/wine/bench"
out="$repo/build/bench"
mkdir -p "$out"
cmake --build --preset win64 -j2 --target bench_figures ornilo >/dev/null || exit 1

win() { local p="$1"; echo "Z:${p//\//\\}"; }
export BENCH="$bench" RUNS="$runs" WINE_RUN="$repo/tools/wine-run"
export EXE="$(win "${ORNILO_BENCH_EXE:-$repo/build/win64/ornilo.exe}")"
export REBUILD="$(win "$bench/bench_rebuild_window.exe")"
export ORNILO_WINESERVER_LOG="$out/server-requests.log"
"$repo/tests/wine/on-screen" 1920x1080 bash -c '
  "$WINE_RUN" "$BENCH/bench_figures.exe" rebuild "$RUNS" "$EXE" "$REBUILD" >/dev/null 2>&1
  "$WINE_RUN" "$BENCH/bench_figures.exe" reload-steps "$RUNS" >/dev/null 2>&1
' || { echo "the 1920x1080 session ended with an error"; exit 1; }

if ! grep -aq 'MARK ornilo command' "$ORNILO_WINESERVER_LOG"; then
  echo "the Wine server logged no marked step (see $ORNILO_WINESERVER_LOG)"
  exit 1
fi

# Requests (not their replies) per marked step and thread; a step's figure
# is its last run's. The in-process steps count the marking thread; a
# command to another program counts that program's busiest thread.
LC_ALL=C awk '
  match($0, /^[0-9a-f]+: find_atom\( name=L"MARK [^"]*"/) {
    marker = substr($0, 1, index($0, ":") - 1)
    step = substr($0, RSTART, RLENGTH); sub(/.*MARK /, "", step); sub(/"$/, "", step)
    if (!(step in order)) { order[step] = ++steps; names[steps] = step }
    for (key in count) if (index(key, step SUBSEP) == 1) delete count[key]
    for (key in kinds) if (index(key, step SUBSEP) == 1) delete kinds[key]
    current = step; marking[step] = marker
    next
  }
  current != "" && /^[0-9a-f]+: [a-z_]+\( / && !/\) = / {
    thread = substr($0, 1, index($0, ":") - 1)
    kind = $2; sub(/\(.*/, "", kind)
    count[current, thread]++
    kinds[current, thread, kind]++
  }
  function busiest(step, own,    key, parts, best, top) {
    best = -1
    for (key in count) {
      split(key, parts, SUBSEP)
      if (parts[1] != step) continue
      if (own ? parts[2] != marking[step] : parts[2] == marking[step]) continue
      if (count[key] > best) { best = count[key]; top = parts[2] }
    }
    chosen = top
    return best < 0 ? 0 : best
  }
  function mostOf(step, thread,    key, parts, n, i, j, k, v, t, line) {
    n = 0
    for (key in kinds) {
      split(key, parts, SUBSEP)
      if (parts[1] == step && parts[2] == thread) { n++; k[n] = parts[3]; v[n] = kinds[key] }
    }
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] > v[i]) {
      t = v[i]; v[i] = v[j]; v[j] = t; t = k[i]; k[i] = k[j]; k[j] = t
    }
    line = ""
    for (i = 1; i <= n && i <= 3; i++) line = line (i > 1 ? ", " : "") k[i] " " v[i]
    return line
  }
  END {
    program = busiest("ornilo command", 0); yardstick = busiest("yardstick command", 0)
    printf "Wine server requests of one texture command (1920 px, 43 entries; last of the runs)\n"
    printf "  %-30s %6d\n", "ornilo.exe, to its answer", program
    printf "  %-30s %6d\n", "yardstick program", yardstick
    if (yardstick > 0) printf "  %-30s %6.2f\n", "ratio", program / yardstick
    printf "the same command in-process (bench_figures reload-steps), step by step:\n"
    total = 0
    for (i = 1; i <= steps; i++) {
      step = names[i]
      if (step == "ornilo command" || step == "yardstick command" || step == "end") continue
      n = busiest(step, 1)
      if (step != "whole command" && step != "yardstick") total += n
      printf "  %-30s %6d  %s\n", step, n, mostOf(step, chosen)
    }
    printf "  %-30s %6d\n", "sum of the steps", total
    printf "RESULT requests %d %d\n", program, yardstick
  }
' "$ORNILO_WINESERVER_LOG"
