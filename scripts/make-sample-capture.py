#!/usr/bin/env python3
"""Writes tests/data/dump/sample-capture.txt: a serial capture as a terminal
program logs it, with three screen dumps (1, 3 and 8 bits per pixel), line
noise between them and one frame broken off by a carriage return.

Usage: scripts/make-sample-capture.py [OUTPUT]

The pictures:
  dump 1: 64 x 32, 1 bit per pixel: a black frame with a diagonal line from
          the top-left corner, the rest white.
  dump 2: 320 x 240, three colour planes: eight vertical bars, 40 pixels wide,
          black, blue, green, cyan, red, magenta, yellow, white from the left
          (bar i has red = bit 2, green = bit 1, blue = bit 0 of i).
  dump 3: 64 x 64, 8 bits per pixel, lower-case hex: a 16 x 16 grid of 4 x 4
          cells; the cell in column c, row r holds the value 16 r + c.
"""

import os
import sys


def frame(header, raster, lower=False):
    digits = raster.hex() if lower else raster.hex().upper()
    return b"@BMP" + header + b"DATA\n" + digits.encode("ascii") + b"\n@END\n"


def monochrome():
    width, height = 64, 32
    rows = []
    for y in range(height):
        row = bytearray(width // 8)
        for x in range(width):
            black = x in (0, width - 1) or y in (0, height - 1) or x == 2 * y
            if black:
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    return b"\nx=64\ny=32\nb=1\n", b"".join(rows)


def planes():
    raster = bytearray()
    for _y in range(240):
        planes_of_row = []
        for bit in (2, 1, 0):  # red, green, blue
            plane = bytearray(40)
            for k in range(40):
                bar = (8 * k) // 40
                if bar >> bit & 1:
                    plane[k] = 0xFF
            planes_of_row.append(bytes(plane))
        raster += b"".join(planes_of_row)
    return b"\nx=320\ny=240\nb=3\n", bytes(raster)


def packed():
    raster = bytearray()
    for y in range(64):
        for x in range(64):
            raster.append(16 * (y // 4) + x // 4)
    return b"\nx=64\ny=64\nb=8\n", bytes(raster)


def capture():
    out = bytearray()
    out += b"Terminal log started\r\n\r\n"
    out += frame(*monochrome())
    out += b"\r\n\x00\x11\x13 line noise ~~~\r\n"
    # A transmission broken off: the carriage return ends this frame.
    header, raster = planes()
    out += b"@BMP" + header + b"DATA\n" + raster[:100].hex().upper().encode("ascii") + b"\r\n"
    out += b"-- resent --\r\n"
    out += frame(*planes())
    out += b"\n"
    out += frame(*packed(), lower=True)
    out += b"Terminal log closed\r\n"
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "tests", "data", "dump", "sample-capture.txt")
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "wb") as f:
        f.write(capture())


if __name__ == "__main__":
    main()
