#!/usr/bin/python3
"""Checks what trvdecode.exe made of the sample capture: the three pictures its
generator (scripts/make-sample-capture.py) describes, read back with PIL.

Usage: check_trvdecode.py OUTPUT_DIR STDOUT_FILE
Exits 0 when every picture is there, of the right size, with the right pixels.
"""

import os
import sys

from PIL import Image

from layout8 import KNOWN

BLACK, WHITE = (0, 0, 0), (255, 255, 255)


def main():
    out, stdout_file = sys.argv[1:3]
    problems = []
    lines = [l.rstrip("\r\n") for l in open(stdout_file, encoding="utf-8")]
    # trvdecode names each picture as "-o" gave the folder, the folder's name,
    # joined with the system's separator.
    folder = os.path.basename(os.path.normpath(out)) + "\\"
    want = [folder + "dump-0001.png: 64 x 32 pixels, 1 bit per pixel",
            folder + "dump-0002.png: 320 x 240 pixels, 3 bits per pixel",
            folder + "dump-0003.png: 64 x 64 pixels, 8 bits per pixel"]
    if lines != want:
        problems.append("output lines %r, expected %r" % (lines, want))
    left = sorted(f for f in os.listdir(out) if not f.startswith("dump-000"))
    if left:
        problems.append("files left beside the pictures: %r" % left)

    def load(name, size):
        img = Image.open(os.path.join(out, name))
        if img.format != "PNG" or img.size != size:
            problems.append("%s: %s %r, expected PNG %r" % (name, img.format, img.size, size))
            return None
        return img.convert("RGB")

    mono = load("dump-0001.png", (64, 32))
    if mono:
        for x in range(64):
            for y in range(32):
                black = x in (0, 63) or y in (0, 31) or x == 2 * y
                if mono.getpixel((x, y)) != (BLACK if black else WHITE):
                    problems.append("dump-0001.png: pixel %d,%d" % (x, y))
    bars = load("dump-0002.png", (320, 240))
    if bars:
        for x in range(320):
            i = x // 40
            want = (255 * (i >> 2 & 1), 255 * (i >> 1 & 1), 255 * (i & 1))
            for y in (0, 120, 239):
                if bars.getpixel((x, y)) != want:
                    problems.append("dump-0002.png: pixel %d,%d" % (x, y))
    grid = load("dump-0003.png", (64, 64))
    if grid:
        for v, colour in KNOWN.items():
            x, y = (v % 16) * 4 + 1, (v // 16) * 4 + 2
            if grid.getpixel((x, y)) != colour:
                problems.append("dump-0003.png: value %#x shows %r, expected %r"
                                % (v, grid.getpixel((x, y)), colour))
    for p in problems[:20]:
        print("check_trvdecode: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
