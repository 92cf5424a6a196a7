#!/usr/bin/env python3
"""Reads each printed line of a page on its own and compares the words.

usage: line_words.py LINES INPUT DECODED [PRINTED [DETAILS]]

LINES lists one box a row, "x y width height [cw|ccw]" in the input's
pixels (a turn for print that runs up or down the page; '#' starts a
comment). Each box is cut out of both pictures (out of the decoded one
scaled to its size, for pages coded at a raised resolution, where the
input's box is enlarged as much) and read by tesseract as a block of text,
so the words do not depend on how tesseract lays out the rest of the page (photographs beside a caption change which
blocks it finds, and in which order). Prints "same/input": the words read
on the input's boxes that are read in the same box of the decoded page,
each at most as often. With PRINTED (the page's printed text; "-" for none)
only the words of that text count, so that what tesseract makes of a
picture or of print it cannot read on the input is left out. DETAILS, when
given, gets each box's two readings."""
import collections
import re
import subprocess
import sys


def ppm_size(path):
    with open(path, "rb") as f:
        head = f.read(1024)
    fields = re.sub(rb"#[^\n]*", b"", head).split()  # comments out
    return int(fields[1]), int(fields[2])


def read_boxes(path):
    boxes = []
    for row in open(path):
        fields = row.split("#", 1)[0].split()
        if fields:
            x, y, w, h = map(int, fields[:4])
            boxes.append((x, y, w, h, fields[4] if len(fields) > 4 else ""))
    return boxes


# The words in `box` (input pixels) of an image `scale` times the input's
# size, the cut enlarged `zoom` times.
def words(image, box, scale=1, zoom=1):
    x, y, w, h, turn = (round(v * scale) if isinstance(v, int) else v for v in box)
    cut = ["pamcut", "-left", str(x), "-top", str(y), "-width", str(w), "-height", str(h), image]
    crop = subprocess.run(cut, check=True, capture_output=True).stdout
    if zoom != 1:
        crop = subprocess.run(["pamscale", "-filter=catrom", str(zoom)], input=crop, check=True,
                              capture_output=True).stdout
    if turn:
        crop = subprocess.run(["pamflip", "-" + turn], input=crop, check=True,
                              capture_output=True).stdout
    text = subprocess.run(["tesseract", "stdin", "stdout", "--psm", "6"], input=crop,
                          capture_output=True).stdout.decode("utf-8", "replace")
    return re.findall(r"\w+", text)


def main():
    lines, original, decoded = sys.argv[1:4]
    scale = ppm_size(decoded)[0] / ppm_size(original)[0]
    printed = None
    if len(sys.argv) > 4 and sys.argv[4] != "-":
        printed = set(re.findall(r"\w+", open(sys.argv[4]).read()))
    same = total = 0
    details = []
    for box in read_boxes(lines):
        a, b = words(original, box, zoom=scale), words(decoded, box, scale=scale)
        if printed is not None:
            a, b = [w for w in a if w in printed], [w for w in b if w in printed]
        same += sum((collections.Counter(a) & collections.Counter(b)).values())
        total += len(a)
        details.append(f"{' '.join(a)}\t{' '.join(b)}")
    if len(sys.argv) > 5:
        with open(sys.argv[5], "w") as f:
            f.write("\n".join(details) + "\n")
    print(f"{same}/{total}")


main()
