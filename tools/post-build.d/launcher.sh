#!/usr/bin/env bash
# Builds the launchers around the assembled page: $BUILD_DIR/ZEFRA-ENGINE.exe (Windows, x86-64,
# MinGW-w64, static runtime) and $BUILD_DIR/zefra-engine (the Linux twin). Both carry the page as
# read-only data. Each step is done again only when its inputs change: the icon with the logo,
# the program's objects with the launcher's sources, and only the page's object and the link
# when just the page changed (every edit of the core).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
: "${BUILD_DIR:?BUILD_DIR is not set}"
SRC="$ROOT/launcher/src"
OUT="$BUILD_DIR/launcher"
PAGE="$BUILD_DIR/ZEFRA-ENGINE.html"
LOGO="$ROOT/app/shell/logo.svg"
ICON_TOOL="$BUILD_DIR/native/zf-launcher-icon"
EXE="$BUILD_DIR/ZEFRA-ENGINE.exe"
TWIN="$BUILD_DIR/zefra-engine"
[ -f "$PAGE" ] || { echo "launcher: $PAGE is missing" >&2; exit 1; }
mkdir -p "$OUT"

# The hash of this script and the given files: a step's stamp.
hash_of() { cat "${BASH_SOURCE[0]}" "$@" | sha256sum | cut -d' ' -f1; }
# Whether step $1 was last done with stamp $2; `done_now` records it.
up_to_date() { [ "$(cat "$OUT/$1.stamp" 2>/dev/null)" = "$2" ]; }
done_now() { echo "$2" >"$OUT/$1.stamp"; }

stamp="$(hash_of "$PAGE" "$LOGO" "$SRC"/* "$ROOT/launcher/tools/make_icon.cpp")"
if [ -f "$EXE" ] && [ -f "$TWIN" ] && up_to_date all "$stamp"; then
  exit 0
fi
rm -f "$OUT/all.stamp"
printf '\033[1m== %s\033[0m\n' "launchers ($EXE, $TWIN)" >&2

# The icon: the app's logo drawn at each size, packed with 32-bit colour.
icon_stamp="$(hash_of "$LOGO" "$ROOT/launcher/tools/make_icon.cpp")"
if [ ! -f "$OUT/zefra-engine.ico" ] || ! up_to_date icon "$icon_stamp"; then
  pngs=()
  for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png --output "$OUT/icon-$size.png" "$LOGO"
    pngs+=("$OUT/icon-$size.png")
  done
  "$ICON_TOOL" "$OUT/zefra-engine.ico" "${pngs[@]}"
  done_now icon "$icon_stamp"
fi

cxx_flags=(-std=c++20 -O2 -Wall -Wextra -I "$ROOT/app")  # app/core/utf8.hpp is shared with the core
page_define=(-DZF_PAGE_FILE="\"$PAGE\"")

# The objects of the program without the page, compiled side by side.
objects_stamp="$(hash_of "$SRC"/*.cpp "$SRC"/*.hpp "$ROOT/app/core/utf8.hpp" "$SRC/launcher.rc" "$OUT/zefra-engine.ico")"
if ! up_to_date objects "$objects_stamp"; then
  rm -f "$OUT/objects.stamp"
  pids=()
  x86_64-w64-mingw32-windres -I "$OUT" -i "$SRC/launcher.rc" -O coff -o "$OUT/win-resources.o" & pids+=($!)
  for unit in launcher win32_main; do
    x86_64-w64-mingw32-g++ "${cxx_flags[@]}" -municode -c "$SRC/$unit.cpp" -o "$OUT/win-$unit.o" & pids+=($!)
  done
  for unit in launcher posix_main; do
    g++ "${cxx_flags[@]}" -c "$SRC/$unit.cpp" -o "$OUT/linux-$unit.o" & pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || { echo "launcher: compiling the launcher failed" >&2; exit 1; }
  done
  done_now objects "$objects_stamp"
fi

# The page's object and the link. No link time in the Windows file: two builds of one page are
# byte-identical.
build_windows() {
  x86_64-w64-mingw32-g++ "${page_define[@]}" -c "$SRC/page_data.S" -o "$OUT/win-page.o"
  x86_64-w64-mingw32-g++ -municode -mwindows -static -s -Wl,--no-insert-timestamp \
    "$OUT/win-launcher.o" "$OUT/win-win32_main.o" "$OUT/win-page.o" "$OUT/win-resources.o" \
    -o "$OUT/ZEFRA-ENGINE.exe"
}
build_linux() {
  g++ "${page_define[@]}" -c "$SRC/page_data.S" -o "$OUT/linux-page.o"
  g++ -s "$OUT/linux-launcher.o" "$OUT/linux-posix_main.o" "$OUT/linux-page.o" -o "$OUT/zefra-engine"
}
build_windows & windows=$!
build_linux & linux=$!
wait "$windows" || { echo "launcher: the Windows build failed" >&2; exit 1; }
wait "$linux" || { echo "launcher: the Linux build failed" >&2; exit 1; }
mv -f "$OUT/ZEFRA-ENGINE.exe" "$EXE"
mv -f "$OUT/zefra-engine" "$TWIN"

done_now all "$stamp"
