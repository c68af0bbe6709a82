#!/usr/bin/env bash
# Builds and tests everything, from a fresh Debian 12 (as root) on:
#   1. installs what is missing (apt, only when something is missing);
#   2. configures and builds the presets native, win64, win32 and fuzz;
#   3. runs the native tests, then the Windows tests under Wine (each Wine
#      group starts and stops its own Xvfb: no display is needed);
#   4. fuzzes the store for 20 s per target (tools/fuzz.sh);
#   5. checks the shipped build/win32/ornilo.exe: size, PE32 i386 GUI, and
#      imports only what tools/win2000-imports.txt allows (Windows 2000),
#      with nothing looked up at run time imported as well;
#   6. runs the end-to-end tests again against that i686 exe under the Wine
#      10 that runs 32-bit programs (tools/wine32), where there is one and
#      this machine can run 32-bit code. Where it cannot, the same runs go
#      through qemu's user-mode emulation (Debian's 32-bit Wine, qemu from
#      bookworm-backports: installed then), with their time limits scaled,
#      and the summary says so, naming the tests the emulation cannot run.
#      Where neither way works, the shipped exe went unexecuted: a failure.
# Prints a summary; exits non-zero when anything failed, and a stage that
# runs no test fails too.
# With --install-only it only installs the missing packages.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
jobs="${ORNILO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
log_dir="$repo/build/test-all"

# Compilers included: a minimal Debian 12 has none. e2fsprogs brings chattr,
# clang and libclang-rt-14-dev libFuzzer and the sanitizers; Xorg with the
# dummy driver gives the two-monitor group its monitors side by side.
packages=(wine64 fonts-wine libxcursor1 g++-mingw-w64-i686 g++-mingw-w64-x86-64 cmake make gcc g++
          googletest xvfb xdotool x11-utils imagemagick xcompmgr libx11-dev python3 e2fsprogs
          clang libclang-rt-14-dev unzip binutils xserver-xorg-core xserver-xorg-video-dummy)

# The emulated 32-bit way (tools/wine32 qemu): Debian's own 32-bit Wine, and
# qemu 8 or later, which Debian 12 has only in its backports.
emulation_packages=(wine32:i386)
emulation_qemu=qemu-user

declare -a summary=()
passed=0
failed=0
not_run=0

# Each stage's heading says when it began, in seconds since the start.
run_start=$(date +%s)
stage() { printf '\n===== %s (at %d s) =====\n' "$*" $(( $(date +%s) - run_start )); }
record() {  # record PASSED|FAILED|"NOT RUN" "what" "detail" [passes fails]: one check, or a test run
  if [ $# -ge 5 ]; then
    passed=$((passed + $4)); failed=$((failed + $5))
  elif [ "$1" = PASSED ]; then
    passed=$((passed + 1))
  elif [ "$1" = "NOT RUN" ]; then
    not_run=$((not_run + 1))
  else
    failed=$((failed + 1))
  fi
  summary+=("$(printf '%-7s %-34s %s' "$1" "$2" "${3:-}")")
}

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "all packages present"
    return 0
  fi
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The major version of the newest qemu-i386 here (empty: none).
qemu_major() {
  local name
  for name in qemu-i386 qemu-i386-static; do
    command -v "$name" >/dev/null && "$name" --version 2>/dev/null | sed -n '1s/.*version \([0-9]*\)\..*/\1/p'
  done | sort -n | tail -n1
}

# What the emulated way needs: the i386 architecture, Debian 12's backports
# (a minimal root has neither), then the packages, only what is missing.
install_emulation() {
  local missing=() sudo=() major
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  for p in "${emulation_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  major="$(qemu_major)"
  if [ ${#missing[@]} -eq 0 ] && [ "${major:-0}" -ge 8 ]; then
    echo "emulation packages present"
    return 0
  fi
  echo "installing for the emulated 32-bit way: ${missing[*]} $emulation_qemu (bookworm-backports)"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386 || return 1
  fi
  if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    local mirror
    mirror="$( (grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}'
                grep -h -E '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}') |
               grep -E '/debian/?$' | head -n1)"
    echo "deb ${mirror:-http://deb.debian.org/debian} bookworm-backports main" |
      "${sudo[@]}" tee /etc/apt/sources.list.d/ornilo-bookworm-backports.list >/dev/null || return 1
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${emulation_packages[@]}" &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
      -t bookworm-backports "$emulation_qemu"
}

# Counts of one ctest run, from its output: "N% tests passed, F tests failed out of T".
ctest_counts() {
  sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$1" | tail -n1
}

run_ctest() {  # run_ctest preset [guard-seconds]
  local preset="$1" out="$log_dir/ctest-$1.log"
  stage "ctest --preset $preset"
  # The tests carry their own time limits; this one only guards the whole run.
  timeout --kill-after=20 "${2:-1200}" ctest --preset "$preset" --timeout 300 2>&1 </dev/null | tee "$out"
  local counts
  counts="$(ctest_counts "$out")"
  if [ -z "$counts" ]; then
    if grep -q 'No tests were found' "$out"; then
      record FAILED "ctest $preset" "no tests were found"
    else
      record FAILED "ctest $preset" "no result (see $out)"
    fi
    return
  fi
  local bad total skipped
  read -r bad total <<<"$counts"
  # ctest counts a skipped test as passed: here it fails, since every
  # entry can run wherever the test command has installed what it needs,
  # but for an entry made only of tests the way taken cannot show, which
  # the summary names as not run ($declared_skips).
  local skipped_names unexpected
  skipped_names="$(grep '(Skipped)$' "$out" | sed -E 's/^[[:space:]]*[0-9]+ - //; s/ \(.*//; s/[[:space:]]*$//')"
  skipped=$(grep -c . <<<"$skipped_names")
  unexpected="$(grep -vxF -f <(printf '%s\n' ${declared_skips:-} "") <<<"$skipped_names" | grep . | tr '\n' ' ')"
  if [ -n "$unexpected" ]; then
    record FAILED "ctest $preset" "$skipped of $total tests skipped: $unexpected"
  fi
  total=$((total - skipped))
  if [ "$total" -eq 0 ]; then
    record FAILED "ctest $preset" "no tests ran"
  elif [ "$bad" -eq 0 ]; then
    record PASSED "ctest $preset" "$total tests" "$total" 0
  else
    record FAILED "ctest $preset" "$bad of $total tests failed: $(grep -E '^\s+[0-9]+ - ' "$out" | grep -v '(Skipped)$' | sed 's/^ *[0-9]* - //; s/ (.*//' | tr '\n' ' ')" $((total - bad)) "$bad"
  fi
}

build_preset() {  # build_preset name
  local preset="$1" out="$log_dir/build-$1.log"
  stage "configure and build $preset"
  if ! cmake --preset "$preset" >"$out" 2>&1 </dev/null; then
    tail -n 30 "$out"
    record FAILED "configure $preset" "see $out"
    return 1
  fi
  # -k: a target that does not build must not hide the results of the others.
  if cmake --build --preset "$preset" -j "$jobs" -- -k >>"$out" 2>&1 </dev/null; then
    grep -E 'warning:' "$out" | sort -u | head -n 20
    record PASSED "build $preset"
  else
    grep -E 'error|Error' "$out" | head -n 40
    record FAILED "build $preset" "see $out"
  fi
}

# What the shipped exe may import, written down once from its imports and
# held to Windows 2000 (tools/win2000-imports.txt), and the folders whose
# code looks functions up at run time.
allowed_imports="$repo/tools/win2000-imports.txt"
delay_loaded_dlls=(comctl32 ole32 shell32 winmm)

# "dll function" per import of the exe, lower-case DLL names: the import
# table, and the delay-loaded functions, whose names are plain strings of
# the exe (matched against what dlltool made each delay library from).
imports_of_exe() {  # imports_of_exe exe objdump-output strings-output
  sed -n '/^[[:space:]]*DLL Name:/,/^$/p' <<<"$2" |
    awk '/DLL Name:/ { dll = tolower($3); next } NF == 3 && $1 ~ /^[0-9a-f]+$/ { print dll, $3 }'
  local dll def
  for dll in "${delay_loaded_dlls[@]}"; do
    def="$repo/build/win32/delay-load/$dll.def"
    [ -f "$def" ] || { echo "$dll.dll <no $def>"; continue; }
    sed 1d "$def" | sed 's/@[0-9]*$//' | sort -u | comm -12 - <(sort -u <<<"$3") | sed "s/^/$dll.dll /"
  done
}

check_shipped_exe() {
  local exe="$repo/build/win32/ornilo.exe" objdump=i686-w64-mingw32-objdump
  stage "shipped $exe"
  if [ ! -f "$exe" ]; then
    record FAILED "shipped exe" "build/win32/ornilo.exe is missing"
    return
  fi
  local size dump
  size=$(stat -c %s "$exe")
  if [ "$size" -lt $((512 * 1024)) ]; then
    record PASSED "shipped exe size" "$((size / 1024)) KB (< 512 KB)"
  else
    record FAILED "shipped exe size" "$((size / 1024)) KB, limit 512 KB"
  fi
  dump="$($objdump -p "$exe" 2>&1)"
  if $objdump -f "$exe" | grep -q 'file format pei-i386' &&
     grep -q 'Magic.*(PE32)' <<<"$dump" &&
     grep -qE 'Subsystem[[:space:]]+0*2[[:space:]]+\(Windows GUI\)' <<<"$dump"; then
    record PASSED "shipped exe format" "PE32 i386, Windows GUI"
  else
    record FAILED "shipped exe format" "not a PE32 i386 GUI program"
  fi
  # Delay-loaded DLLs (loaded at their first call) are not in the import
  # table objdump lists: their names and functions are plain strings.
  local texts imports unlisted
  texts="$(strings -n 4 "$exe" | tr -d '\r')"
  imports="$(imports_of_exe "$exe" "$dump" "$texts" | sort -u)"
  echo "imports: $(wc -l <<<"$imports") functions from $(cut -d' ' -f1 <<<"$imports" | sort -u | tr '\n' ' ')"
  unlisted="$(grep -v '^#' "$allowed_imports" | sort -u | comm -23 <(echo "$imports") - | tr '\n' ';')"
  if [ -z "$imports" ] || ! grep -q '^kernel32.dll ' <<<"$imports"; then
    record FAILED "shipped exe imports" "no imported functions found"
  elif [ -z "$unlisted" ]; then
    record PASSED "shipped exe imports" "$(wc -l <<<"$imports") functions, all of Windows 2000 (tools/win2000-imports.txt)"
  else
    record FAILED "shipped exe imports" "not in tools/win2000-imports.txt: $unlisted"
  fi
  # A function looked up at run time exists only on some systems: imported
  # as well, the exe would not start (or fault at the first call) where it
  # is missing.
  local looked_up both
  looked_up="$(grep -rhoE 'GetProcAddress\([^;]*"[A-Za-z_][A-Za-z0-9_]*"' "$repo"/{core,bar,actions,platform,records} |
               sed -E 's/.*"([A-Za-z0-9_]+)"$/\1/' | sort -u)"
  both="$(cut -d' ' -f2 <<<"$imports" | sort -u | comm -12 - <(echo "$looked_up") | tr '\n' ' ')"
  if [ -z "$looked_up" ]; then
    record FAILED "shipped exe run-time look-ups" "no GetProcAddress look-up found in the sources"
  elif [ -z "$both" ]; then
    record PASSED "shipped exe run-time look-ups" "$(echo $looked_up) not imported"
  else
    record FAILED "shipped exe run-time look-ups" "looked up at run time and imported too: $both"
  fi
}

run_fuzz() {
  local out="$log_dir/fuzz.log" ran=0
  stage "fuzz the store (20 s per target)"
  timeout --kill-after=20 300 bash "$repo/tools/fuzz.sh" --time 20 2>&1 </dev/null | tee "$out"
  local verdict target detail
  while read -r verdict target detail; do  # PASSED|FAILED fuzz_x: figures
    case "$verdict $target" in
      PASSED\ fuzz_*:|FAILED\ fuzz_*:) record "$verdict" "fuzz ${target%:}" "$detail"; ran=1 ;;
    esac
  done <"$out"
  [ "$ran" -eq 1 ] || record FAILED "fuzz" "no target ran (see $out)"
}

# The way tools/wine32 runs the i686 exe here: wow64 (Wine 10) or qemu
# (emulated), with why the first is not taken; the emulation's packages are
# installed before the machine-wide emulation entry is first registered.
wine32_way=""
wine32_why=""
had_emulation_entry=0
choose_wine32_way() {
  [ -e /proc/sys/fs/binfmt_misc/ornilo-i386 ] && had_emulation_entry=1
  wine32_way="$(bash "$repo/tools/wine32" --way </dev/null 2>"$log_dir/wine32-way.log")"
  # The last line says why; earlier ones are what the look printed on its way.
  # (On the first way the file holds only what the look printed.)
  [ "$wine32_way" = qemu ] && wine32_why="$(tail -n 1 "$repo/build/wine/wine32-reason" 2>/dev/null | sed 's/ *$//')"
  echo "32-bit way: ${wine32_way:-none} ${wine32_why:+($wine32_why)}"
  if [ "$wine32_way" = qemu ]; then
    stage "packages for the emulated 32-bit way"
    if install_emulation; then
      record PASSED "packages (emulated 32-bit)" "wine32:i386, qemu-i386 $(qemu_major)"
    else
      record FAILED "packages (emulated 32-bit)" "apt-get failed"
    fi
  fi
}

# The time limits of a run of the i686 exe: longer under the emulation.
wine32_slowdown() {
  if [ "$wine32_way" = qemu ]; then echo "${ORNILO_EMULATION_SLOWDOWN:-3}"; else echo 1; fi
}

under_way() {
  if [ "$wine32_way" = qemu ]; then
    echo "under qemu user-mode emulation (Debian's 32-bit Wine 8): $wine32_why"
  else
    echo "under Wine 10"
  fi
}

# The wine32 entries that leave tests out on the way taken, with their
# gtest patterns (ORNILO_EMULATION_FALSIFIES or ORNILO_WOW64_FALSIFIES).
left_out_entries() {
  local variable=ORNILO_WOW64_FALSIFIES
  [ "$wine32_way" = qemu ] && variable=ORNILO_EMULATION_FALSIFIES
  ctest --preset wine32 --show-only=json-v1 2>/dev/null | python3 -c '
import json, sys
for test in json.load(sys.stdin).get("tests", []):
    for prop in test.get("properties", []):
        if prop.get("name") == "ENVIRONMENT":
            for item in prop.get("value", []):
                if item.startswith(sys.argv[1] + "="):
                    print(test["name"], item.split("=", 1)[1])
' "$variable"
}

# The tests the way taken does not run, by group and by name, listed by the
# test program itself (into a file: Wine's services would hold a pipe open).
emulation_falsified() {
  local tests="$repo/build/win64/tests/wine/ornilo_wine_tests.exe" group patterns list
  local prefix="$repo/build/wine/screen-prefix"
  left_out_entries | while read -r group patterns; do
    list="$log_dir/falsified-$group.txt"
    # In the screen tests' prefix, made by then, not a new one (10 s), and
    # under its lock: the Wine 8 groups may still run there, and a group's
    # start and end stop every Wine process of the prefix.
    (flock -w 900 9 && WINEPREFIX="$prefix" timeout 120 "$repo/tools/wine-run" "$tests" --gtest_list_tests \
      "--gtest_filter=$patterns" </dev/null >"$list" 2>/dev/null 9>&-) 9>"$prefix.screen-lock"
    # "Suite." lines, then "  Test  # GetParam() = ..." lines.
    printf '%s: %s; ' "$group" "$(tr -d '\r' <"$list" | awk '
      /^[^ ]/ { suite = $1; next }
      /^  / { printf "%s%s%s", sep, suite, $1; sep = ", " }')"
  done | sed 's/; $//'
}

# The i686 exe under Wine 10, or emulated: not run at all is said as plainly
# as a failure.
run_wine32() {
  local start reason rc
  start=$(date +%s)
  stage "32-bit run: build/win32/ornilo.exe $(under_way)"
  reason="$(bash "$repo/tools/wine32" --prepare </dev/null 2>"$log_dir/wine32-prepare.log")"
  rc=$?
  # Neither way runs here: the shipped exe went unexecuted, which is a
  # failure, not a pass with a note.
  if [ $rc -eq 77 ]; then
    echo "$reason"
    record FAILED "32-bit run (shipped i686 exe)" "$reason: the shipped exe was not executed"
    return
  elif [ $rc -ne 0 ]; then
    tail -n 20 "$log_dir/wine32-prepare.log"
    record FAILED "32-bit run (shipped i686 exe)" "cannot prepare the 32-bit Wine (see $log_dir/wine32-prepare.log)"
    return
  fi
  # Entries whose every test the way taken leaves out are skipped.
  declared_skips="$(left_out_entries | while read -r group patterns; do
    ctest --preset wine32 --show-only=json-v1 2>/dev/null | python3 -c '
import json, sys
for test in json.load(sys.stdin).get("tests", []):
    if test["name"] == sys.argv[1] and any(arg == "--gtest_filter=" + sys.argv[2] for arg in test.get("command", [])):
        print(test["name"])
' "$group" "$patterns"
  done)"
  run_ctest wine32 $((1200 * $(wine32_slowdown)))
  local falsified
  falsified="$(emulation_falsified)"
  if [ "$wine32_way" = qemu ]; then
    summary[${#summary[@]} - 1]+=" ($(( $(date +%s) - start )) s, $(under_way))"
    [ -n "$falsified" ] && record "NOT RUN" "wine32 tests under emulation" \
      "$falsified: the emulator reports an access violation as an illegal instruction and a divide by zero with another code, so the crash report's exception texts and codes would be the emulator's"
  else
    summary[${#summary[@]} - 1]+=" ($(( $(date +%s) - start )) s)"
    [ -n "$falsified" ] && record "NOT RUN" "wine32 tests under Wine 10" \
      "$falsified: Wine 10 shrinks a DPI-aware program's windows where the user's DPI (144) differs from the X screen's (96), which Windows does not do on one monitor; the Wine 8 run of the same sources shows the faces at 150 %"
  fi
}

# The release zip as a Windows user downloads it: built with cpack from the
# win32 build, unpacked, its files and read-me checked, the exe's version
# resource held against the version line its menu shows, and the exe run.
check_release() {
  local build="$repo/build/win32" out="$log_dir/release.log" unpacked zip readme
  stage "release zip"
  if ! (cd "$build" && cpack) >"$out" 2>&1; then
    record FAILED "release zip" "cpack failed (see $out)"
    return
  fi
  zip="$(ls -t "$build"/ornilo-*-win32.zip 2>/dev/null | head -n1)"
  unpacked="$(mktemp -d /tmp/ornilo-release.XXXXXX)"
  if [ -z "$zip" ] || ! unzip -q "$zip" -d "$unpacked"; then
    record FAILED "release zip" "no zip to unpack in $build"
    rm -rf "$unpacked"; return
  fi
  local missing=""
  for file in ornilo.exe lang/germ_eng.lang LIESMICH-README.txt; do
    [ -s "$unpacked/$file" ] || missing+="$file "
  done
  if [ -z "$missing" ] && cmp -s "$unpacked/ornilo.exe" "$build/ornilo.exe"; then
    record PASSED "release zip files" "$(basename "$zip"): ornilo.exe, lang/germ_eng.lang, read-me"
  else
    record FAILED "release zip files" "missing or stale: ${missing:-ornilo.exe differs from the build}"
  fi
  # What it is, how to start it, where its files live, how to remove it
  # (both files and the Startup shortcut), in German and in English.
  readme="$unpacked/LIESMICH-README.txt"
  local absent="" text
  text="$(tr -d '\r' <"$readme" | tr '\n' ' ')"
  for phrase in "Ornilo ist eine Startleiste" "Ornilo is a launcher bar" "ornilo.exe doppelklicken" \
                "double-click ornilo.exe" "Benutzerprofil-Ordner" "user profile folder" "ornisettings.ini" \
                "icons.orni" "Zum vollst.ndigen Entfernen" "To remove Ornilo" "Ornilo.lnk im" \
                "Ornilo.lnk in the" "Startup folder"; do
    LC_ALL=C grep -qa -- "$phrase" <<<"$text" || absent+="[$phrase] "
  done
  if [ -z "$absent" ]; then
    record PASSED "release read-me" "what, start, files, removal incl. Startup shortcut"
  else
    record FAILED "release read-me" "lacks $absent"
  fi
  # The menu's version line "Ornilo X.Y" and the version resource X.Y.0.0.
  local menu resource
  menu="$(strings -a "$unpacked/ornilo.exe" | sed -n 's/^Ornilo \([0-9][0-9.]*\)$/\1/p' | head -n1)"
  resource="$(strings -a -el "$unpacked/ornilo.exe" | grep -A1 -x ProductVersion | tail -n1)"
  local file_version
  file_version="$(strings -a -el "$unpacked/ornilo.exe" | grep -A1 -x FileVersion | tail -n1)"
  if [ -n "$menu" ] && [ "$resource" = "$menu.0.0" ] && [ "$file_version" = "$menu.0.0" ]; then
    record PASSED "release version" "menu Ornilo $menu, resource $resource"
  else
    record FAILED "release version" "menu '${menu:-none}', ProductVersion '${resource:-none}', FileVersion '${file_version:-none}'"
  fi
  start_release_exe "$unpacked"
  rm -rf "$unpacked"
}

# The zip's own exe, as unpacked with its language file, started under the
# Wine that runs 32-bit programs: its bar must show, parked and laid out,
# and its first run must write the settings (the bar tests, run on it).
start_release_exe() {  # start_release_exe unpacked-folder
  local unpacked="$1" out="$log_dir/release-start.log" reason rc
  local tests="$repo/build/win64/tests/wine/ornilo_wine_tests.exe"
  : >"$out"
  reason="$(bash "$repo/tools/wine32" --prepare </dev/null 2>>"$out")"
  rc=$?
  if [ $rc -eq 77 ]; then
    record FAILED "release zip exe started" "$reason: the zip's exe was not executed"
    return
  elif [ $rc -ne 0 ] || [ ! -f "$tests" ]; then
    record FAILED "release zip exe started" "no Wine that runs 32-bit programs, or no win64 test build (see $out)"
    return
  fi
  if ORNILO_EXE="$unpacked/ornilo.exe" ORNILO_SCREEN_TIMEOUT=120 timeout $((180 * $(wine32_slowdown))) \
       bash "$repo/tools/wine32" "$repo/tests/wine/on-screen" 1024x768 "$repo/tools/wine-run" "$tests" \
       --gtest_filter='BarLayout.*:BarSettings.FirstRunWritesTheDefaultsEnciphered' </dev/null >>"$out" 2>&1 &&
     grep -q '^\[  PASSED  \] 3 tests' "$out"; then
    record PASSED "release zip exe started" "its bar shows $(under_way)"
  else
    tail -n 30 "$out"
    record FAILED "release zip exe started" "see $out"
  fi
}

stop_wine() {  # stop_wine [--not-32-bit]: the 32-bit prefixes too, unless they are still in use
  for prefix in "$repo/build/wine/prefix" "$repo/build/wine/screen-prefix"; do
    [ -d "$prefix" ] && WINEPREFIX="$prefix" timeout 20 /usr/lib/wine/wineserver -k >/dev/null 2>&1
  done
  [ "${1:-}" = --not-32-bit ] && return 0
  local wow64="$repo/build/wine/wow64-screen-prefix"
  [ -d "$wow64" ] && [ -x "$repo/build/wine-wow64/bin/wineserver" ] &&
    WINEPREFIX="$wow64" timeout 20 "$repo/build/wine-wow64/bin/wineserver" -k >/dev/null 2>&1
  local emulated="$repo/build/wine/qemu-screen-prefix"
  [ -d "$emulated" ] && WINEPREFIX="$emulated" timeout 20 /usr/lib/wine/wineserver -k >/dev/null 2>&1
  return 0
}
# Every 32-bit Linux program runs under qemu while the emulation's entry is
# registered: it goes again at the end, unless it was there before.
finish() {
  stop_wine
  [ "$wine32_way" = qemu ] && [ "$had_emulation_entry" -eq 0 ] && bash "$repo/tools/wine32" --finish
  return 0
}
trap finish EXIT

if [ "${1:-}" = --install-only ]; then
  install_missing
  exit
fi

start=$(date +%s)
stage "packages"
if install_missing; then record PASSED "packages"; else record FAILED "packages" "apt-get failed"; fi
mkdir -p "$log_dir"

for preset in native win64 win32 fuzz; do
  build_preset "$preset"
done
choose_wine32_way
# The 32-bit runs go beside the rest, in a prefix, a screen and a Wine of
# their own, their results kept in a file and counted at the end: the Wine
# tests mostly wait for the program, and emulated the 32-bit runs take
# about as long as everything else after the builds.
wine32_results="$log_dir/wine32-results"
wine32_pid=""
if [ -d build/win64 ]; then
  (
    summary=(); passed=0; failed=0; not_run=0
    run_wine32
    printf '%s\n' "$passed $failed $not_run" "${summary[@]}" >"$wine32_results"
  ) >"$log_dir/wine32-run.log" 2>&1 </dev/null &
  wine32_pid=$!
fi
[ -d build/native ] && run_ctest native
[ -d build/win64 ] && run_ctest win64
stop_wine --not-32-bit
run_fuzz
check_shipped_exe
check_release
if [ -n "$wine32_pid" ]; then
  wait "$wine32_pid"
  cat "$log_dir/wine32-run.log"
  if [ -s "$wine32_results" ]; then
    read -r counted_passed counted_failed counted_not_run <"$wine32_results"
    passed=$((passed + counted_passed)); failed=$((failed + counted_failed)); not_run=$((not_run + counted_not_run))
    mapfile -t -s 1 wine32_lines <"$wine32_results"
    summary+=("${wine32_lines[@]}")
  else
    record FAILED "32-bit run (shipped i686 exe)" "the run beside the others left no results (see $log_dir/wine32-run.log)"
  fi
fi
stop_wine

stage "summary ($(( $(date +%s) - start )) s)"
printf '%s\n' "${summary[@]}"
echo "(ctest entries count one each; every other line above counts one)"
if [ "$not_run" -gt 0 ]; then
  echo "$passed passed, $failed failed, $not_run NOT RUN (see above)"
else
  echo "$passed passed, $failed failed"
fi
[ "$failed" -eq 0 ]
