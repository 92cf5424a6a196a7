#!/usr/bin/env bash
# Compression next to the tools a user would otherwise pick, on the real
# images of ../shared/inputs: output size, encode and decode time (best wall
# time of RUNS runs, program startup and file writing included) and fidelity.
#   Bilevel pages: nefo convert --type bw (lossless, default, aggressive)
#     against JBIG (pbmtojbg/jbgtopbm) and Group 4 TIFF (tiffcp -c g4 from an
#     uncompressed TIFF, tifftopnm). Fidelity: pixels that differ from the input.
#   Photos: nefo convert --type photo at the largest --quality whose file is
#     not larger than cjpeg -quality 75's, against that JPEG and JPEG 2000
#     (opj_compress) at the same size. Fidelity: PSNR of the luminance
#     (BT.601 weights) against the input, in dB. hands.jpg is taken as its
#     decoded pixels; re-encoding a JPEG at its own quality loses almost
#     nothing, so cjpeg's PSNR on it is not comparable with the others'.
#   bench/compare_peers.sh [RUNS]   (default 3; BUILD_DIR picks the build tree,
#                                    default build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
shared=$(cd "$root/../shared" && pwd)
runs=${1:-3}
build=${BUILD_DIR:-build}

source "$root/bench/peer_common.sh"
best_ms_decimals=0
install_packages jbigkit-bin libtiff-tools netpbm libjpeg-turbo-progs libopenjp2-tools

cmake -S . -B "$build" -G Ninja -DORVEX_BUILD_APP=OFF >/dev/null
ninja -C "$build" nefo >/dev/null
nefo="$root/$build/tools/nefo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fidelity of a decoded image against the input: "bits" counts differing
# pixels of two bilevel images (PBM or PGM, dark below 128), "psnr" gives the
# luminance PSNR of two PPM/PGM images.
fidelity() {
  python3 - "$@" <<'PY'
import math, sys

def read_pnm(path):
    data = open(path, "rb").read()
    fields, pos = [], 2
    magic = data[:2]
    need = 2 if magic in (b"P4", b"P1") else 3
    while len(fields) < need:
        while data[pos:pos + 1].isspace(): pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace(): end += 1
        fields.append(int(data[pos:end])); pos = end
    pos += 1
    w, h = fields[0], fields[1]
    return magic, w, h, (fields[2] if need == 3 else 1), data[pos:]

UNPACK = [bytes((b >> (7 - i)) & 1 for i in range(8)) for b in range(256)]

def ink(path):  # one byte per pixel, 1 for black
    magic, w, h, maxval, px = read_pnm(path)
    if magic == b"P4":
        stride = (w + 7) // 8
        return w, h, b"".join(b"".join(UNPACK[b] for b in px[r * stride:(r + 1) * stride])[:w]
                             for r in range(h))
    if magic == b"P5":
        cut = (maxval + 1) // 2
        table = bytes(1 if v < cut else 0 for v in range(256))
        return w, h, px[:w * h].translate(table)
    if magic == b"P6":
        grey = bytes(1 if v < 128 else 0 for v in range(256))
        return w, h, px[0:3 * w * h:3].translate(grey)
    sys.exit(f"unsupported {magic!r}")

def luma(path):
    magic, w, h, maxval, px = read_pnm(path)
    if maxval != 255: sys.exit("maxval 255 expected")
    if magic == b"P5": return w, h, [float(v) for v in px[:w * h]]
    r, g, b = px[0:3 * w * h:3], px[1:3 * w * h:3], px[2:3 * w * h:3]
    return w, h, [0.299 * x + 0.587 * y + 0.114 * z for x, y, z in zip(r, g, b)]

mode, a, b = sys.argv[1:4]
if mode == "bits":
    wa, ha, pa = ink(a); wb, hb, pb = ink(b)
    if (wa, ha) != (wb, hb): print("size!"); sys.exit()
    diff = int.from_bytes(pa, "big") ^ int.from_bytes(pb, "big")
    print(bin(diff).count("1"))
else:
    wa, ha, la = luma(a); wb, hb, lb = luma(b)
    if (wa, ha) != (wb, hb): print("size!"); sys.exit()
    mse = sum((x - y) ** 2 for x, y in zip(la, lb)) / len(la)
    print("inf" if mse == 0 else f"{10 * math.log10(255 * 255 / mse):.2f}")
PY
}

size_of() { stat -c %s "$1"; }
header() { printf '%-28s %-26s %9s %7s %8s %8s %10s\n' "$@"; }
row() { printf '%-28s %-26s %9s %7s %8s %8s %10s\n' "$@"; }

echo "Bilevel pages (fidelity: pixels differing from the input; ratio: size / JBIG size)"
header image tool bytes ratio enc_ms dec_ms fidelity
bilevel=(gs9cm-p08-300dpi-mono ccitt1 ccitt2 ccitt3 ccitt4)
for name in "${bilevel[@]}"; do
  in="$shared/inputs/bilevel/$name.pbm"
  pbmtojbg "$in" "$work/b.jbg"
  jbig=$(size_of "$work/b.jbg")
  enc=$(best_ms pbmtojbg "$in" "$work/b.jbg")
  dec=$(best_ms jbgtopbm "$work/b.jbg" "$work/b.jbg.pbm")
  row "$name" "pbmtojbg (JBIG)" "$jbig" 1.00 "$enc" "$dec" "$(fidelity bits "$in" "$work/b.jbg.pbm")"

  pnmtotiff "$in" >"$work/raw.tif" 2>/dev/null
  enc=$(best_ms tiffcp -c g4 "$work/raw.tif" "$work/g4.tif")
  dec=$(best_ms "tifftopnm '$work/g4.tif' >'$work/g4.pbm'")
  g4=$(size_of "$work/g4.tif")
  row "" "tiffcp -c g4 (Group 4)" "$g4" "$(python3 -c "print(f'{$g4/$jbig:.2f}')")" "$enc" "$dec" \
    "$(fidelity bits "$in" "$work/g4.pbm")"

  for mode in --lossless default --aggressive; do
    flags=()
    [ "$mode" = default ] || flags=("$mode")
    enc=$(best_ms "$nefo" convert "$in" --type bw "${flags[@]}" -o "$work/b.nefo")
    dec=$(best_ms "$nefo" render "$work/b.nefo" -o "$work/b.nefo.pgm")
    ours=$(size_of "$work/b.nefo")
    row "" "nefo bw $mode" "$ours" "$(python3 -c "print(f'{$ours/$jbig:.2f}')")" "$enc" "$dec" \
      "$(fidelity bits "$in" "$work/b.nefo.pgm")"
  done
done

echo
echo "Photos at the size of cjpeg -quality 75 (fidelity: luminance PSNR in dB)"
header image tool bytes ratio enc_ms dec_ms fidelity
photos=(photo/chelsea.ppm photo/astronaut.ppm photo/coffee.ppm compound/hands.jpg)
for p in "${photos[@]}"; do
  name=$(basename "$p")
  in="$work/photo.ppm"
  case "$p" in
  *.jpg) djpeg -pnm "$shared/inputs/$p" >"$in" ;;
  *) cp "$shared/inputs/$p" "$in" ;;
  esac
  cjpeg -quality 75 "$in" >"$work/p.jpg"
  target=$(size_of "$work/p.jpg")
  enc=$(best_ms "cjpeg -quality 75 '$in' >'$work/p.jpg'")
  dec=$(best_ms "djpeg -pnm '$work/p.jpg' >'$work/p.jpg.ppm'")
  row "$name" "cjpeg -quality 75" "$target" 1.00 "$enc" "$dec" "$(fidelity psnr "$in" "$work/p.jpg.ppm")"

  # JPEG 2000 at the same size: the rate is raw size / target.
  raw=$(python3 -c "
import sys
d=open('$in','rb').read().split(None,4)
print(int(d[1])*int(d[2])*3)")
  ratio=$(python3 -c "print(f'{$raw/$target:.3f}')")
  enc=$(best_ms opj_compress -i "$in" -o "$work/p.j2k" -r "$ratio")
  dec=$(best_ms opj_decompress -i "$work/p.j2k" -o "$work/p.j2k.ppm")
  j2k=$(size_of "$work/p.j2k")
  row "" "opj_compress -r $ratio" "$j2k" "$(python3 -c "print(f'{$j2k/$target:.2f}')")" "$enc" "$dec" \
    "$(fidelity psnr "$in" "$work/p.j2k.ppm")"

  # Ours: the largest quality whose output is not larger than the JPEG.
  lo=20 hi=100 best=20
  while [ "$lo" -le "$hi" ]; do
    mid=$(((lo + hi) / 2))
    "$nefo" convert "$in" --type photo --quality "$mid" -o "$work/p.nefo" 2>/dev/null
    if [ "$(size_of "$work/p.nefo")" -le "$target" ]; then best=$mid lo=$((mid + 1)); else hi=$((mid - 1)); fi
  done
  enc=$(best_ms "$nefo" convert "$in" --type photo --quality "$best" -o "$work/p.nefo")
  dec=$(best_ms "$nefo" render "$work/p.nefo" -o "$work/p.nefo.ppm")
  ours=$(size_of "$work/p.nefo")
  row "" "nefo photo --quality $best" "$ours" "$(python3 -c "print(f'{$ours/$target:.2f}')")" "$enc" "$dec" \
    "$(fidelity psnr "$in" "$work/p.nefo.ppm")"
done
