#!/usr/bin/env bash
# Builds the 64-bit ornilo.exe (the build that runs here) and runs it under
# Wine: on the current $DISPLAY, or, without one, on a new 1024x768 Xvfb
# screen that stays up until Ctrl+C. Installs missing packages first.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX="${WINEPREFIX:-$repo/build/wine/prefix}"

bash "$repo/tools/test-all.sh" --install-only || exit 1
cmake --preset win64 >/dev/null || exit 1
cmake --build --preset win64 -j "$(nproc 2>/dev/null || echo 2)" --target ornilo || exit 1

xvfb_pid=""
cleanup() {
  trap - EXIT INT TERM
  timeout 20 "$wineserver" -k >/dev/null 2>&1
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "Running build/win64/ornilo.exe on $DISPLAY. Right-click the arrow at the right edge for the menu."
  "$repo/tools/wine-run" "$repo/build/win64/ornilo.exe"
  exit
fi

displayfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
if ! [ -s "$displayfile" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$displayfile")"
rm -f "$displayfile"
# A Wine session keeps the screen size of the display it started on.
timeout 20 "$wineserver" -k >/dev/null 2>&1
timeout 20 "$wineserver" -w >/dev/null 2>&1

echo "No display was set: started a virtual 1024x768 screen (Xvfb) on DISPLAY=$DISPLAY."
echo "The bar runs there until Ctrl+C. To look at it:  DISPLAY=$DISPLAY import -window root shot.png"
"$repo/tools/wine-run" "$repo/build/win64/ornilo.exe" &
wait $!
echo "ornilo.exe ended."
