#!/usr/bin/env bash
# Decoding speed next to the tools a user would otherwise rely on, on the same
# content: the 300 dpi text page against a JBIG decoder, the photo against
# JPEG and JPEG 2000 decoders at a similar file size. Every program writes a
# full-resolution image file, startup included, so the figures are what a user
# waits for.
#   bench/decode_peers.sh [RUNS]      (default 10 runs each; best time kept)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
shared=$(cd "$root/../shared" && pwd)
runs=${1:-10}

source "$root/bench/peer_common.sh"
install_packages jbigkit-bin libjpeg-turbo-progs libopenjp2-tools netpbm

scripts/build.sh build >/dev/null
nefo="$root/build/tools/nefo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size_of() { stat -c %s "$1"; }
row() { printf '%-34s %10s %10s\n' "$@"; }

bench="$shared/conformance/bench"
# Text page: the same bitmap as a JBIG file.
pbmtojbg "$shared/inputs/bilevel/gs9cm-p08-300dpi-mono.pbm" "$work/text.jbg"

# Photo: the source of photo.iw44 as JPEG and JPEG 2000 near the same size.
target=$(size_of "$bench/photo.iw44")
djpeg -pnm "$shared/inputs/compound/hands.jpg" >"$work/photo.ppm"
best_q=10
for q in $(seq 10 2 98); do
  cjpeg -quality "$q" "$work/photo.ppm" >"$work/q.jpg"
  [ "$(size_of "$work/q.jpg")" -le "$target" ] && best_q=$q
done
cjpeg -quality "$best_q" "$work/photo.ppm" >"$work/photo.jpg"
raw=$(size_of "$work/photo.ppm")
ratio=$(python3 -c "print(max(1.0, $raw / $target))")
opj_compress -i "$work/photo.ppm" -o "$work/photo.jp2" -r "$ratio" >/dev/null

echo "Decoding to a full-resolution image file, best of $runs runs (ms):"
row "what" "bytes" "ms"
row "nefo render text300.nefo (to PBM)" "$(size_of "$bench/text300.nefo")" \
  "$(best_ms "$nefo" render "$bench/text300.nefo" --layer bitmap -o "$work/t.pbm")"
row "jbgtopbm text.jbg" "$(size_of "$work/text.jbg")" \
  "$(best_ms jbgtopbm "$work/text.jbg" "$work/t.pbm")"
row "nefo render photo.iw44" "$target" \
  "$(best_ms "$nefo" render "$bench/photo.iw44" -o "$work/p.ppm")"
row "djpeg photo.jpg (q$best_q)" "$(size_of "$work/photo.jpg")" \
  "$(best_ms djpeg -pnm -outfile "$work/p2.ppm" "$work/photo.jpg")"
row "opj_decompress photo.jp2" "$(size_of "$work/photo.jp2")" \
  "$(best_ms opj_decompress -i "$work/photo.jp2" -o "$work/p3.ppm")"
