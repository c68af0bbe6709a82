#!/usr/bin/env bash
# Checks that the source folders depend one way, so that the program reads
# from the bottom up:
#   store/  <  platform/  <  records/  <  bar/  <  actions/  <  core/
# A file may include its own folder and any folder to its left, nothing to
# its right; store/ includes no Windows header at all. Prints each wrong
# include and exits 1 if there is one.
set -uo pipefail
repo="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$repo" || exit 2

# Folder of a project include ("bar/slide.h" -> bar).
layer_of() {
  case "$1" in
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

# What each folder may include besides itself.
allowed() {
  case "$1" in
    store) echo "" ;;
    platform) echo "store" ;;
    records) echo "store platform assets" ;;
    bar) echo "store platform assets records" ;;
    actions) echo "store platform assets records bar" ;;
    core) echo "store platform assets records bar actions" ;;
  esac
}

faults=0
checked=0
for folder in store platform records bar actions core; do
  for file in "$folder"/*.cpp "$folder"/*.h; do
    [ -f "$file" ] || continue
    checked=$((checked + 1))
    while IFS= read -r line; do
      target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")"
      layer="$(layer_of "$target")"
      [ -z "$layer" ] || [ "$layer" = "$folder" ] && continue
      case " $(allowed "$folder") " in
        *" $layer "*) ;;
        *) echo "$file includes $target: $folder/ must not depend on $layer/"; faults=$((faults + 1)) ;;
      esac
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
    if [ "$folder" = store ] && grep -qiE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(windows|winbase|windef|shlobj|commctrl)\.h>' "$file"; then
      echo "$file includes a Windows header: the store is plain C++"
      faults=$((faults + 1))
    fi
  done
done

# The store library compiles its own folder only.
if grep -nE '\$\{CMAKE_SOURCE_DIR\}/[a-z]|\.\./' store/CMakeLists.txt; then
  echo "store/CMakeLists.txt compiles sources from outside store/"
  faults=$((faults + 1))
fi

if [ "$checked" -eq 0 ]; then
  echo "no source files found under $repo"
  exit 1
fi
echo "$checked files checked, $faults wrong includes"
[ "$faults" -eq 0 ]
