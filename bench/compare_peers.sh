#!/usr/bin/env bash
# Compression next to the tools a user would otherwise pick, on the real
# images of ../shared/inputs: output size, encode and decode time (best wall
# time of RUNS runs, program startup and file writing included) and fidelity.
#   Bilevel pages (every page of ../shared/inputs/bilevel): nefo convert
#     --type bw (lossless, default, aggressive) against JBIG (pbmtojbg/
#     jbgtopbm) and Group 4 TIFF (tiffcp -c g4 from an uncompressed TIFF,
#     tifftopnm). Fidelity: pixels that differ from the input. Then the sizes
#     summed over the fax scans, and the encoding time (wall and user+sys CPU)
#     of the whole command next to pbmtojbg's on a 300 dpi text page, a fax
#     scan and a 600 dpi page.
#   Photos (every image of ../shared/inputs/photo, JPEG files taken as their
#     decoded pixels): nefo convert --type photo --size at the size of
#     cjpeg -quality 75's file, against that JPEG and JPEG 2000 with the
#     irreversible filter (opj_compress -I) at the same size. Fidelity: PSNR
#     of the luminance (BT.601 weights) against the input, in dB; then the
#     averages and the count of files over their budget (must be 0).
#   Colour pages (../shared/inputs/compound): nefo convert --type color at its
#     defaults, its size against cjpeg -quality 75's, then JPEG (the largest
#     cjpeg quality not larger than ours; quality 1 when none is) and JPEG
#     2000 made to our size. Fidelity: luminance PSNR of the whole page, and
#     the words tesseract reads on each decoded page that it also reads, in
#     order, on the input ("same/input words"); and, for the pages with a
#     file in bench/colour_text (their printed text, typed from the page),
#     the words of that text tesseract reads anywhere on the image, each
#     counted at most as often as it is printed ("same/printed"), the
#     input's own reading first. Unlike the first figure, this one counts
#     neither the words tesseract makes out of the texture of photographs
#     nor its misreadings of the input, and the order in which it takes a
#     page's blocks does not change it. Last, for the pages with a file of
#     line boxes (bench/colour_text/NAME.lines), each printed line read on
#     its own in the input and in the decoded page (bench/line_words.py):
#     the words read on the input's line that are read on the same line of
#     the decoded page ("same/input lines"), where neither the photographs
#     beside a caption nor tesseract's layout of the page play a part. For
#     each page a picture of the three side by side (ours, JPEG, JPEG 2000)
#     goes to PICTURES (default build/compare_peers): NAME-side.png reduced
#     to 1100 rows and NAME-detail.png, a part at full resolution.
#   bench/compare_peers.sh [RUNS]   (default 3; BUILD_DIR picks the build tree,
#                                    default build; SECTIONS picks among
#                                    "bilevel photo colour", default all;
#                                    run it under nice -n 19)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
shared=$(cd "$root/../shared" && pwd)
runs=${1:-3}
sections=" ${SECTIONS:-bilevel photo colour} "
build=${BUILD_DIR:-build}

source "$root/bench/peer_common.sh"
best_ms_decimals=0
install_packages jbigkit-bin libtiff-tools netpbm libjpeg-turbo-progs libopenjp2-tools tesseract-ocr python3

cmake -S . -B "$build" -G Ninja -DORVEX_BUILD_APP=OFF >/dev/null
ninja -C "$build" nefo >/dev/null
nefo="$root/$build/tools/nefo"
pictures=${PICTURES:-$root/$build/compare_peers}
mkdir -p "$pictures"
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

if [[ $sections == *" bilevel "* ]]; then
echo "Bilevel pages (fidelity: pixels differing from the input; ratio: size / JBIG size)"
header image tool bytes ratio enc_ms dec_ms fidelity
declare -A sum
for src in "$shared"/inputs/bilevel/*.pbm "$shared"/inputs/bilevel/*.tif; do
  name=$(basename "$src")
  in="$work/page.pbm"
  case "$src" in
  *.tif) tifftopnm "$src" >"$in" 2>/dev/null ;;
  *) cp "$src" "$in" ;;
  esac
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

  fax=0
  [[ $name == ccitt* ]] && fax=1 && sum[jbig]=$((${sum[jbig]:-0} + jbig))
  for mode in --lossless default --aggressive; do
    flags=()
    [ "$mode" = default ] || flags=("$mode")
    enc=$(best_ms "$nefo" convert "$in" --type bw "${flags[@]}" -o "$work/b.nefo")
    dec=$(best_ms "$nefo" render "$work/b.nefo" -o "$work/b.nefo.pgm")
    ours=$(size_of "$work/b.nefo")
    row "" "nefo bw $mode" "$ours" "$(python3 -c "print(f'{$ours/$jbig:.2f}')")" "$enc" "$dec" \
      "$(fidelity bits "$in" "$work/b.nefo.pgm")"
    [ $fax = 1 ] && sum[$mode]=$((${sum[$mode]:-0} + ours))
  done
done
echo
echo "Summed over the fax scans (ccitt1..4): JBIG ${sum[jbig]} bytes"
for mode in --lossless default --aggressive; do
  printf '  nefo bw %-12s %8d bytes  %.3f x JBIG\n' "$mode" "${sum[$mode]}" \
    "$(python3 -c "print(${sum[$mode]}/${sum[jbig]})")"
done

# Encoding time of the whole command, side by side in this run: best wall
# time and best user+sys CPU time (which suffers less from a loaded machine).
echo
echo "Encoding speed, whole command (load: $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-28s %-22s %9s %9s %11s\n' image tool wall_ms cpu_ms cpu_ratio
for src in "$shared/inputs/bilevel/gs9cm-p08-300dpi-mono.pbm" "$shared/inputs/bilevel/ccitt1.pbm" \
  "$shared/inputs/bilevel/gs9cm-p10-600dpi-g4.tif"; do
  name=$(basename "$src")
  in="$work/speed.pbm"
  case "$src" in
  *.tif) tifftopnm "$src" >"$in" 2>/dev/null ;;
  *) cp "$src" "$in" ;;
  esac
  read -r jw jc <<<"$(best_ms_cpu pbmtojbg "$in" "$work/s.jbg")"
  printf '%-28s %-22s %9s %9s %11s\n' "$name" pbmtojbg "$jw" "$jc" 1.00
  for mode in --lossless default; do
    flags=()
    [ "$mode" = default ] || flags=("$mode")
    read -r nw nc <<<"$(best_ms_cpu "$nefo" convert "$in" --type bw "${flags[@]}" -o "$work/s.nefo")"
    printf '%-28s %-22s %9s %9s %11s\n' "" "nefo bw $mode" "$nw" "$nc" \
      "$(python3 -c "print(f'{$nc/max($jc,0.1):.2f}')")"
  done
done

fi

if [[ $sections == *" photo "* ]]; then
echo
echo "Photos at the size of cjpeg -quality 75 (fidelity: luminance PSNR in dB)"
header image tool bytes ratio enc_ms dec_ms fidelity
psnr_sums=(0 0 0)
photo_count=0
over_budget=0
for p in "$shared"/inputs/photo/*; do
  name=$(basename "$p")
  in="$work/photo.ppm"
  # JPEG files are taken as their decoded pixels.
  case "$p" in
  *.jpg) djpeg -pnm "$p" >"$in" ;;
  *) cp "$p" "$in" ;;
  esac
  cjpeg -quality 75 "$in" >"$work/p.jpg"
  target=$(size_of "$work/p.jpg")
  enc=$(best_ms "cjpeg -quality 75 '$in' >'$work/p.jpg'")
  dec=$(best_ms "djpeg -pnm '$work/p.jpg' >'$work/p.jpg.ppm'")
  jpeg_psnr=$(fidelity psnr "$in" "$work/p.jpg.ppm")
  row "$name" "cjpeg -quality 75" "$target" 1.00 "$enc" "$dec" "$jpeg_psnr"

  # JPEG 2000 (irreversible 9/7 filter) at the same size: the rate is raw
  # size / target.
  raw=$(python3 -c "
d=open('$in','rb').read().split(None,4)
print(int(d[1])*int(d[2])*3)")
  ratio=$(python3 -c "print(f'{$raw/$target:.3f}')")
  enc=$(best_ms opj_compress -I -i "$in" -o "$work/p.j2k" -r "$ratio")
  dec=$(best_ms opj_decompress -i "$work/p.j2k" -o "$work/p.j2k.ppm")
  j2k=$(size_of "$work/p.j2k")
  j2k_psnr=$(fidelity psnr "$in" "$work/p.j2k.ppm")
  row "" "opj_compress -I -r $ratio" "$j2k" "$(python3 -c "print(f'{$j2k/$target:.2f}')")" "$enc" \
    "$dec" "$j2k_psnr"

  # Ours at the JPEG's size as the budget.
  enc=$(best_ms "$nefo" convert "$in" --type photo --size "$target" -o "$work/p.nefo")
  dec=$(best_ms "$nefo" render "$work/p.nefo" -o "$work/p.nefo.ppm")
  ours=$(size_of "$work/p.nefo")
  [ "$ours" -le "$target" ] || over_budget=$((over_budget + 1))
  our_psnr=$(fidelity psnr "$in" "$work/p.nefo.ppm")
  row "" "nefo photo --size $target" "$ours" "$(python3 -c "print(f'{$ours/$target:.3f}')")" "$enc" \
    "$dec" "$our_psnr"
  psnr_sums=($(python3 -c "
s=[float(x) for x in '${psnr_sums[*]}'.split()]
print(s[0]+$jpeg_psnr, s[1]+$j2k_psnr, s[2]+$our_psnr)"))
  photo_count=$((photo_count + 1))
done
python3 - "$photo_count" "$over_budget" "${psnr_sums[@]}" <<'PY'
import sys
n, over = int(sys.argv[1]), int(sys.argv[2])
jpeg, j2k, ours = (float(x) / n for x in sys.argv[3:6])
print(f"\nAverage luminance PSNR over {n} photos: JPEG {jpeg:.2f}, JPEG 2000 -I {j2k:.2f}, "
      f"nefo --size {ours:.2f} dB")
print(f"  nefo - JPEG: {ours - jpeg:+.2f} dB; nefo - JPEG 2000 -I: {ours - j2k:+.2f} dB; "
      f"files over their budget: {over}")
PY
fi

# Words tesseract reads on the second image that it also reads, in the same
# order, on the first: "same/first".
same_words() {
  tesseract "$1" "$work/ocr1" >/dev/null 2>&1
  tesseract "$2" "$work/ocr2" >/dev/null 2>&1
  python3 - "$work/ocr1.txt" "$work/ocr2.txt" <<'PY'
import difflib, re, sys
a = re.findall(r"\w+", open(sys.argv[1]).read())
b = re.findall(r"\w+", open(sys.argv[2]).read())
same = sum(m.size for m in difflib.SequenceMatcher(a=a, b=b, autojunk=False).get_matching_blocks())
print(f"{same}/{len(a)}")
PY
}

# Words of the printed text $1 (a file; "-" when there is none) found on
# the page whose OCR is $2, each at most as often as printed: "same/printed".
printed_words() {
  [ -f "$1" ] || { echo -; return; }
  python3 - "$1" "$2" <<'PY'
import collections, re, sys
printed = collections.Counter(re.findall(r"\w+", open(sys.argv[1]).read()))
read = collections.Counter(re.findall(r"\w+", open(sys.argv[2]).read()))
print(f"{sum((printed & read).values())}/{sum(printed.values())}")
PY
}

to_ppm() {
  case "$1" in
  *.jpg) djpeg -pnm "$1" ;;
  *.tif) tifftopnm "$1" 2>/dev/null ;;
  *) cat "$1" ;;
  esac
}

[[ $sections == *" colour "* ]] || exit 0
echo
echo "Colour pages (ratio: size / cjpeg -quality 75 size; PSNR in dB; words: same/input)"
printf '%-28s %-26s %9s %7s %8s %8s %8s %9s %8s %8s\n' image tool bytes ratio enc_ms dec_ms psnr words printed \
  lines
crow() { printf '%-28s %-26s %9s %7s %8s %8s %8s %9s %8s %8s\n' "$@"; }
# Words of each printed line of the input read on the same line of $1.
line_words() {
  [ -f "$lines" ] || { echo -; return; }
  python3 "$root/bench/line_words.py" "$lines" "$in" "$1" "$([ -f "$text" ] && echo "$text" || echo -)"
}
# name:x:y, the top left corner of the detail picture (600 x 400 pixels).
colour_pages=(gs9cm-p19-300dpi-rgb.tif:300:1950 hands.jpg:1750:900 imageTextN.ppm:0:0 sudoku.ppm:0:0)
for entry in "${colour_pages[@]}"; do
  IFS=: read -r file cx cy <<<"$entry"
  src="$shared/inputs/compound/$file"
  name="${file%.*}"
  text="$root/bench/colour_text/$name.txt"
  lines="$root/bench/colour_text/$name.lines"
  in="$work/c.ppm"
  to_ppm "$src" >"$in"
  cjpeg -quality 75 "$in" >"$work/c75.jpg"
  q75=$(size_of "$work/c75.jpg")
  enc=$(best_ms "cjpeg -quality 75 '$in' >'$work/c75.jpg'")
  dec=$(best_ms "djpeg -pnm '$work/c75.jpg' >'$work/c75.ppm'")
  words=$(same_words "$in" "$work/c75.ppm")
  crow "$name" "input" - - - - - - "$(printed_words "$text" "$work/ocr1.txt")" -
  crow "" "cjpeg -quality 75" "$q75" 1.00 "$enc" "$dec" "$(fidelity psnr "$in" "$work/c75.ppm")" \
    "$words" "$(printed_words "$text" "$work/ocr2.txt")" "$(line_words "$work/c75.ppm")"

  enc=$(best_ms "$nefo" convert "$src" --type color -o "$work/c.nefo")
  dec=$(best_ms "$nefo" render "$work/c.nefo" -o "$work/c.nefo.full.ppm")
  # Small images are coded at a raised resolution: PSNR and the pictures
  # compare the page rendered at the input's size, the words are read on
  # the page at its full size.
  in_size=$(python3 -c "d=open('$in','rb').read(64).split(); print(f'{d[1].decode()},{d[2].decode()}')")
  "$nefo" render "$work/c.nefo" --size "$in_size" -o "$work/c.nefo.ppm"
  ours=$(size_of "$work/c.nefo")
  words=$(same_words "$in" "$work/c.nefo.full.ppm")
  crow "" "nefo color" "$ours" "$(python3 -c "print(f'{$ours/$q75:.3f}')")" "$enc" "$dec" \
    "$(fidelity psnr "$in" "$work/c.nefo.ppm")" "$words" "$(printed_words "$text" "$work/ocr2.txt")" \
    "$(line_words "$work/c.nefo.full.ppm")"

  # JPEG at our size: the largest quality that fits, or the smallest JPEG.
  best=1
  for q in $(seq 2 95); do
    cjpeg -quality "$q" "$in" >"$work/cq.jpg" 2>/dev/null
    [ "$(size_of "$work/cq.jpg")" -le "$ours" ] && best=$q || break
  done
  cjpeg -quality "$best" "$in" >"$work/cq.jpg" 2>/dev/null
  djpeg -pnm "$work/cq.jpg" >"$work/cq.ppm"
  jq=$(size_of "$work/cq.jpg")
  words=$(same_words "$in" "$work/cq.ppm")
  crow "" "cjpeg -quality $best" "$jq" "$(python3 -c "print(f'{$jq/$q75:.3f}')")" - - \
    "$(fidelity psnr "$in" "$work/cq.ppm")" "$words" "$(printed_words "$text" "$work/ocr2.txt")" \
    "$(line_words "$work/cq.ppm")"

  raw=$(python3 -c "
d=open('$in','rb').read().split(None,4)
print(int(d[1])*int(d[2])*3)")
  rate=$(python3 -c "print(f'{$raw/$ours:.3f}')")
  opj_compress -i "$in" -o "$work/c.j2k" -r "$rate" >/dev/null 2>&1
  opj_decompress -i "$work/c.j2k" -o "$work/c.j2k.ppm" >/dev/null 2>&1
  j2k=$(size_of "$work/c.j2k")
  words=$(same_words "$in" "$work/c.j2k.ppm")
  crow "" "opj_compress -r $rate" "$j2k" "$(python3 -c "print(f'{$j2k/$q75:.3f}')")" - - \
    "$(fidelity psnr "$in" "$work/c.j2k.ppm")" "$words" "$(printed_words "$text" "$work/ocr2.txt")" \
    "$(line_words "$work/c.j2k.ppm")"

  pnmcat -lr -white "$work/c.nefo.ppm" "$work/cq.ppm" "$work/c.j2k.ppm" >"$work/side.ppm"
  rows=$(python3 -c "print(min(1100, int(open('$in','rb').read(64).split()[2])))")
  pamscale -ysize "$rows" "$work/side.ppm" | pnmtopng >"$pictures/$name-side.png"
  for f in c.nefo cq c.j2k; do
    pamcut -left "$cx" -top "$cy" -width 600 -height 400 -pad "$work/$f.ppm" >"$work/$f.cut.ppm"
  done
  pnmcat -lr -white "$work/c.nefo.cut.ppm" "$work/cq.cut.ppm" "$work/c.j2k.cut.ppm" | pnmtopng \
    >"$pictures/$name-detail.png"
done
echo "pictures (ours, JPEG, JPEG 2000 from left to right): $pictures"
