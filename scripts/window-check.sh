#!/usr/bin/env bash
# Runs Orvex in a real window: Xvfb with the openbox window manager, driven
# by xdotool. Opens two documents and a damaged one, uses Cascade, Tile,
# Close and the slide show at Fit Page, moves and resizes the main window,
# and takes screenshots along the way. Exits non-zero when a document window
# leaves the work area, a window is too small to use, the damaged file leaves
# a window or no error box, the slide show does not fit the page to the
# screen, or the main window cannot be moved or resized.
#   scripts/window-check.sh [BUILD_DIR] [SCREENSHOT_DIR]
# BUILD_DIR defaults to build (the program is built there when missing),
# SCREENSHOT_DIR to /tmp/orvex-window-check.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

if [ "${1:-}" != "--inside" ]; then
  build=${1:-build}
  shots=${2:-/tmp/orvex-window-check}
  scripts/setup.sh openbox xdotool imagemagick x11-utils
  if [ ! -x "$build/app/orvex" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_BUILD_APP=ON >/dev/null
    ninja -C "$build" -j2 orvex
  fi
  mkdir -p "$shots"
  rm -f "$shots"/*.png
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --inside "$(realpath "$build/app/orvex")" \
    "$(realpath "$shots")"
fi

orvex=$2
shots=$3
shared=$(realpath "${ORVEX_SHARED_DIR:-$repo/../shared}")
first=$shared/conformance/bench/compound300.nefo
second=$shared/conformance/bench/text300.nefo
damaged=$shared/conformance/err_dup_info.nefo
for f in "$first" "$second" "$damaged"; do
  [ -f "$f" ] || { echo "window-check: $f is missing" >&2; exit 1; }
done

work=$(mktemp -d)
report=$work/windows.txt
failures=0
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
shot() {
  import -window root "$shots/$1.png"
  echo "screenshot $shots/$1.png"
}
# Waits for the program's report to be rewritten after a step.
settle() {
  sleep "${1:-1.5}"
}
# Every document window lies in the work area and is large enough to use
# (maximised ones fill it by definition).
check_windows() {
  local step=$1 expected=$2
  awk -v step="$step" -v expected="$expected" '
    $1 == "area" { aw = $2; ah = $3 }
    $1 == "window" {
      n++
      if ($6 == "maximized") next
      if ($2 < 0 || $3 < 0 || $2 + $4 > aw || $3 + $5 > ah) {
        printf "%s: window %s at %d,%d %dx%d leaves the %dx%d work area\n", step, $7, $2, $3, $4, $5, aw, ah
        bad = 1
      }
      if ($4 < 150 || $5 < 150) {
        printf "%s: window %s is only %dx%d\n", step, $7, $4, $5
        bad = 1
      }
    }
    END {
      if (n != expected) { printf "%s: %d document windows, expected %d\n", step, n, expected; bad = 1 }
      exit bad
    }' "$report" || fail "$step"
}
main_window() {
  xdotool search --sync --onlyvisible --name '^Orvex' | head -1
}

# The window manager, then the program with the first document.
openbox --sm-disable &
pids+=($!)
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.2
done

export XDG_CONFIG_HOME=$work/config ORVEX_NO_SPLASH=1 ORVEX_WINDOW_REPORT=$report
"$orvex" "$first" &
pids+=($!)
win=$(main_window)
xdotool windowactivate --sync "$win"
settle 3
shot 01-first-document
check_windows "first document" 1
grep -q '^window .* maximized ' "$report" || fail "the first document window is not maximised"

# The second document through File > Open.
open_file() {
  xdotool key --window "$win" ctrl+o
  local dialog
  dialog=$(xdotool search --sync --onlyvisible --name '^Open$' | head -1)
  # The dialog lists its folder first; typed too fast, keys get lost.
  sleep 1.5
  xdotool windowactivate --sync "$dialog"
  xdotool type --delay 40 "$1"
  sleep 0.5
  xdotool key Return
}
open_file "$second"
settle 3
shot 02-two-documents
check_windows "two documents" 2

# Cascade and Tile from the Window menu (Alt+W, then the item's letter).
xdotool key --window "$win" alt+w c
settle
shot 03-cascade
check_windows "cascade" 2
xdotool key --window "$win" alt+w t
settle
shot 04-tile
check_windows "tile" 2

# The damaged document: an error box, then no window of its own.
open_file "$damaged"
if box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Error$' | head -1); then
  sleep 0.5
  shot 05-damaged-file
  xdotool windowactivate --sync "$box" key Return
else
  fail "no error box for the damaged file"
fi
settle
check_windows "damaged file" 2

# The main window can be moved and resized.
xdotool windowsize --sync "$win" 900 700
xdotool windowmove --sync "$win" 60 40
settle
read -r x y w h < <(awk '$1 == "main" { print $2, $3, $4, $5 }' "$report")
[ "$w" -ge 880 ] && [ "$w" -le 920 ] && [ "$h" -ge 680 ] && [ "$h" -le 760 ] ||
  fail "the main window is ${w}x${h} after resizing it to 900x700"
[ "$x" -ge 40 ] && [ "$x" -le 80 ] && [ "$y" -ge 20 ] && [ "$y" -le 60 ] ||
  fail "the main window is at $x,$y after moving it to 60,40"
shot 06-moved-and-resized
check_windows "moved and resized" 2

# The slide show at Fit Page fills the screen with the page.
xdotool key --window "$win" alt+z p
settle
xdotool key --window "$win" F2
settle 3
shot 07-slide-show-fit-page
read -r zoom vw vh pw ph showing < <(awk '$1 == "view" { print $2, $3, $4, $5, $6, $7 }' "$report")
[ "$showing" = showing ] || fail "the slide show did not start"
[ "$zoom" = 40037 ] || fail "the view's zoom is $zoom, not Fit Page"
[ "$vw" -ge 1280 ] && [ "$vh" -ge 1024 ] || fail "the slide show view is only ${vw}x${vh}"
[ "$pw" -ge $((vw - 2)) ] || [ "$ph" -ge $((vh - 2)) ] ||
  fail "at Fit Page the page is ${pw}x${ph} on a ${vw}x${vh} screen"
xdotool key Escape
settle
check_windows "after the slide show" 2

# Close both documents with Ctrl+W.
xdotool windowactivate --sync "$win" key ctrl+w
settle
check_windows "closed one" 1
xdotool key --window "$win" ctrl+w
settle
shot 08-all-closed
check_windows "closed both" 0

if [ "$failures" -ne 0 ]; then
  echo "window-check: $failures problem(s); screenshots in $shots" >&2
  exit 1
fi
echo "window-check: all good; screenshots in $shots"
