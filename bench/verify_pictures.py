#!/usr/bin/env python3
"""Reads picture files back with Pillow and compares their pixels with the
ones a benchmark sent.

The manifest has one line per dump sent: "INDEX WIDTH HEIGHT CRC32 ADLER32",
the two checksums (zlib's) taken over the dump's expected pixels as RGB bytes,
row by row. Every file in the folder whose name does not start with a dot is
read, converted to RGB and checksummed the same way; a file is pixel-exact
when its size and both checksums are those of a dump sent. Prints one line
"result files=... exact=... distinct=... unreadable=... in_order=..." and
then the names of up to five files that are not exact.

    verify_pictures.py --manifest FILE --dir FOLDER [--jobs N]
"""

import argparse
import multiprocessing
import os
import re
import sys
import time
import zlib

from PIL import Image


def digest(path):
    name = os.path.basename(path)
    try:
        with Image.open(path) as picture:
            picture.load()
            width, height = picture.size
            rgb = picture.convert("RGB").tobytes()
    except Exception as error:  # a file Pillow cannot read is counted, not fatal
        return name, None, str(error)
    return name, (width, height, zlib.crc32(rgb), zlib.adler32(rgb)), None


def natural(name):
    """Sorts numbers by value: "-10" after "-9"."""
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", name)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--jobs", type=int, default=0)
    args = parser.parse_args()

    expected = {}
    with open(args.manifest) as manifest:
        for line in manifest:
            fields = line.split()
            if len(fields) != 5:
                continue
            index, width, height, crc, adler = (int(f) for f in fields)
            expected[(width, height, crc, adler)] = index

    names = sorted((n for n in os.listdir(args.dir) if not n.startswith(".")), key=natural)
    paths = [os.path.join(args.dir, n) for n in names]
    start = time.monotonic()
    jobs = args.jobs if args.jobs > 0 else os.cpu_count() or 1
    with multiprocessing.Pool(jobs) as pool:
        results = pool.map(digest, paths, chunksize=16)
    seconds = time.monotonic() - start

    exact = 0
    unreadable = 0
    matched = []
    wrong = []
    for name, key, error in results:
        if key is None:
            unreadable += 1
            wrong.append(name + " (unreadable: " + error + ")")
        elif key in expected:
            exact += 1
            matched.append(expected[key])
        else:
            wrong.append(name)
    # Names that sort in the order the dumps were sent show that no picture
    # took another's place in the numbering.
    in_order = int(all(a < b for a, b in zip(matched, matched[1:])))
    print("result files=%d exact=%d distinct=%d unreadable=%d in_order=%d sent=%d seconds=%.2f"
          % (len(names), exact, len(set(matched)), unreadable, in_order, len(expected), seconds))
    for name in wrong[:5]:
        print("not exact: " + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
