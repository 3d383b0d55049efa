#!/usr/bin/python3
"""grabix.exe under Wine and Xvfb, driven by keys as a user would:
  1. Ctrl with the number block's + and - zooms the picture in and out (2x
     after +, 1x again after -, each found on the screen pixel for pixel);
  2. the settings dialog opened from the Options menu shows its Connection
     page without the pure black strip that an unpainted part of a control
     shows on MSW.

Usage: keys_and_settings.py WINE_RUN GRABIX_EXE OUTPUT_DIR
The environment must name the X display (DISPLAY) and the Wine prefix
(WINEPREFIX). Exits 0 when both hold.
"""

import os
import subprocess
import sys
import termios
import time

from PIL import Image

from grabix_e2e import (HEIGHT, WIDTH, com5_line, dump_frame, end_program, find_picture,
                        picture, visible_window, wait_for)


def scaled(rows, zoom):
    """The RGB rows of the picture drawn at an integer zoom."""
    out = []
    for row in rows:
        wide = b"".join(row[i:i + 3] * zoom for i in range(0, len(row), 3))
        out.extend([wide] * zoom)
    return out


def shows(shot, rows):
    """True when the rows stand on the screenshot one below the other."""
    return find_picture(shot, rows) is not None


def black_bars(image, thick=3, long=12):
    """Top-left corners of filled rectangles of pure black, thick x long or
    long x thick: the strip an unpainted part of a control shows. Text
    strokes and the dark parts of the page's pictures are smaller."""
    w, h = image.size
    px = image.load()
    # sums[y][x]: black pixels above and left of (x, y)
    sums = [[0] * (w + 1) for _ in range(h + 1)]
    for y in range(h):
        run = 0
        above, row = sums[y], sums[y + 1]
        for x in range(w):
            run += px[x, y] == (0, 0, 0)
            row[x + 1] = above[x + 1] + run
    found = []
    for bw, bh in ((thick, long), (long, thick)):
        for y in range(h - bh + 1):
            for x in range(w - bw + 1):
                if (sums[y + bh][x + bw] - sums[y][x + bw] - sums[y + bh][x] + sums[y][x]
                        == bw * bh):
                    found.append((x, y))
    return found


def main():
    wine_run, exe, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    prefix = os.environ["WINEPREFIX"]

    master = com5_line(prefix)
    before = termios.tcgetattr(master)

    env = dict(os.environ, WINE_RUN_STDERR=os.path.join(out, "wine-stderr.log"))
    # Settings kept by an earlier run (a port that opens at start) would
    # change what Ctrl+O does.
    subprocess.run([wine_run, "reg", "delete", "HKCU\\Software\\grabix", "/f"], env=env,
                   capture_output=True, check=False)
    program = subprocess.Popen([wine_run, exe, "-p", "COM5"], env=env,
                               stdout=open(os.path.join(out, "stdout.log"), "wb"),
                               stderr=subprocess.STDOUT)


    def keys(*names):
        main_window = visible_window("TRV Screendump Utility")
        subprocess.run(["xdotool", "windowfocus", "--sync", main_window], check=False)
        for name in names:
            subprocess.run(["xdotool", "key", name], check=False)
            time.sleep(0.3)

    def screen():
        path = os.path.join(out, "screen.png")
        subprocess.run(["import", "-window", "root", path], check=True)
        return Image.open(path).convert("RGB")

    def until_screen(what, check, timeout=20):
        return wait_for(what, lambda: check(screen()), timeout)

    failures = []
    try:
        if not wait_for("the main window", lambda: visible_window("TRV Screendump Utility"), 90):
            return 1
        time.sleep(2)
        keys("ctrl+o")  # Open COM
        if not wait_for("the port to open",
                        lambda: termios.tcgetattr(master) != before, 20):
            return 1
        time.sleep(2)
        raster, rows = picture()
        os.write(master, dump_frame(raster))
        if not until_screen("the picture at 1x", lambda s: shows(s, rows), 30):
            return 1
        # Fitted or not, Actual Size makes the start known: 1x.
        keys("ctrl+0")
        # The picture window is smaller than the picture at 2x: its top-left
        # part, scrolled to the start, is what must show.
        double = scaled([row[:WIDTH // 3 * 3] for row in rows[:HEIGHT // 3]], 2)
        zoom_failures = len(failures)
        for key, what, wanted in (("ctrl+KP_Add", "the picture at 2x after Ctrl+KP_Add", double),
                                  ("ctrl+KP_Subtract", "the picture at 1x after Ctrl+KP_Subtract",
                                   rows)):
            keys(key)
            if not until_screen(what, lambda s: shows(s, wanted)):
                failures.append(what)
        if len(failures) == zoom_failures:
            print("keys_and_settings: Ctrl+KP_Add gives 2x, Ctrl+KP_Subtract 1x again")

        keys("alt+o", "p")
        if not wait_for("the settings dialog", lambda: visible_window("Settings Dialog"), 20):
            failures.append("the settings dialog")
        else:
            time.sleep(2)  # its first layout and paint
            geometry = subprocess.run(
                ["xdotool", "getwindowgeometry", "--shell", visible_window("Settings Dialog")],
                capture_output=True, text=True, check=True).stdout
            g = dict(line.split("=", 1) for line in geometry.split())
            x, y, w, h = (int(g[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            path = os.path.join(out, "settings-dialog.png")
            screen().crop((x, y, x + w, y + h)).save(path)
            blocks = black_bars(Image.open(path))
            if blocks:
                failures.append("a black bar in the settings dialog at %s (%d in all): %s"
                                % (blocks[0], len(blocks), path))
            else:
                print("keys_and_settings: no black bar in the settings dialog")
    finally:
        end_program(program, master)
    for f in failures:
        print("keys_and_settings: FAILED: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
