#!/usr/bin/env bash
# Rendering the 300 dpi compound page next to what a user would otherwise do:
# the same page kept as a JPEG inside a PDF (cjpeg -quality 75, img2pdf),
# rendered by mutool draw and by pdftoppm at the same output size. Every
# program writes a PPM file, startup included. Wall time is the best of RUNS
# runs; peak memory is the "Maximum resident set size" of /usr/bin/time -v.
#   bench/document_peers.sh [RUNS]      (default 5 runs each)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
shared=$(cd "$root/../shared" && pwd)
runs=${1:-5}
build=${ORVEX_BENCH_BUILD:-build}

source "$root/bench/peer_common.sh"
install_packages mupdf-tools poppler-utils img2pdf libjpeg-turbo-progs netpbm time

[ -x "$root/$build/tools/nefo" ] || scripts/build.sh "$build" >/dev/null
nefo="$root/$build/tools/nefo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

page="$shared/conformance/bench/compound300.nefo"
tifftopnm "$shared/inputs/compound/gs9cm-p19-300dpi-rgb.tif" >"$work/page.ppm" 2>/dev/null
cjpeg -quality 75 "$work/page.ppm" >"$work/page.jpg"
img2pdf -o "$work/page.pdf" "$work/page.jpg"

read -r W H < <(head -c 64 "$work/page.ppm" | tr -s ' \n' '  ' | awk '{print $2, $3}')
SH=1000
SW=$(((W * SH + H / 2) / H))

peak_kb() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'
}
# Checks that the output has the expected size, then prints one row.
measure() {
  local label=$1 out=$2 w=$3 h=$4
  shift 4
  local ms kb got
  ms=$(best_ms "$@")
  kb=$(peak_kb "$@")
  got=$(head -c 64 "$out" | tr -s ' \n' '  ' | awk '{print $2 "x" $3}')
  printf '%-40s %10s %10s %12s\n' "$label" "$got" "$ms" "$kb"
  [ "$got" = "${w}x${h}" ] || echo "  warning: expected ${w}x${h}" >&2
}

echo "Compound page ${W}x${H}: $(stat -c %s "$page") bytes as .nefo, $(stat -c %s "$work/page.pdf") bytes as PDF (JPEG q75)"
echo "Rendering to a PPM file, best of $runs runs:"
printf '%-40s %10s %10s %12s\n' "what" "size" "ms" "peak KiB"
for size in full screen; do
  if [ $size = full ]; then w=$W h=$H; else w=$SW h=$SH; fi
  # Full size is the plain render; screen size the scaled form.
  opts=(); [ $size = full ] || opts=(--size "$w,$h")
  measure "nefo render ($size)" "$work/n.ppm" $w $h \
    "$nefo" render "$page" "${opts[@]}" -o "$work/n.ppm"
  measure "mutool draw ($size)" "$work/m.ppm" $w $h \
    mutool draw -q -w "$w" -h "$h" -o "$work/m.ppm" "$work/page.pdf" 1
  measure "pdftoppm ($size)" "$work/p.ppm" $w $h \
    pdftoppm -scale-to-x "$w" -scale-to-y "$h" -singlefile "$work/page.pdf" "$work/p"
done
