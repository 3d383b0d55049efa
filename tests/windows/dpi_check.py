#!/usr/bin/python3
"""grabix.exe at 96 and 144 dpi under Wine and Xvfb:
  1. the manifest in grabix.exe's resources declares per-monitor DPI
     awareness (v2, with the older per-monitor setting as fallback) beside
     the common controls;
  2. for each DPI, in a Wine prefix of its own with that LogPixels:
     - the toolbar shows its pictures in the size for that DPI, pixel for
       pixel; the distance between its first two separators and the width of
       the Quit label grow by the DPI's factor (measured against the 96-dpi
       start);
     - a picture received on COM5 is on the screen pixel for pixel (the DPI
       does not scale it), and at zoom 2 as 2 x 2 screen pixels per pixel;
     - the settings dialog, opened with keys, shows the icon bar's and the
       Connection page's pictures in the DPI's size, pixel for pixel, and
       elsewhere (its text blocks included) no pure black bar, the mark of an
       unpainted part of a control on MSW.

Usage: dpi_check.py WINE_RUN GRABIX_EXE OUTPUT_DIR
The environment must name the X display (DISPLAY) and the Wine prefix
(WINEPREFIX) of the 96-dpi runs; the 144-dpi runs use WINEPREFIX-144, made
on first use. Exits 0 when everything holds.
"""

import math
import os
import re
import struct
import subprocess
import sys
import termios
import time
import xml.etree.ElementTree as ET

from PIL import Image

from grabix_e2e import (HEIGHT, WIDTH, com5_line, dump_frame, end_program, find_picture, picture,
                        visible_window, wait_for)
from keys_and_settings import black_bars, scaled

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MASK_COLOUR = (230, 231, 230)  # transparent in the Connection page's picture
RT_MANIFEST = 24


# --- the manifest -------------------------------------------------------------

def manifests(path):
    """The RT_MANIFEST resources of a PE file, as bytes, read straight from
    its resource directory."""
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file: " + path)
    sections, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, _ = struct.unpack_from("<II", data, directories + 2 * 8)
    table = optional + optional_size
    spans = []
    for i in range(sections):
        size, rva, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        spans.append((rva, max(size, raw_size), raw))

    def offset(rva):
        for start, size, raw in spans:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address outside every section: %#x" % rva)

    root = offset(rsrc_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, root + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, root + directory + 16 + 8 * i)
            yield name, target

    found = []
    for kind, types in entries(0):
        if kind != RT_MANIFEST or not types & 0x80000000:
            continue
        for _, names in entries(types & 0x7FFFFFFF):
            for _, langs in entries(names & 0x7FFFFFFF):
                if langs & 0x80000000:
                    continue
                rva, size = struct.unpack_from("<II", data, root + langs)
                found.append(data[offset(rva):offset(rva) + size])
    return found


def check_manifest(exe):
    """Problems with the DPI settings of the program's manifest."""
    found = manifests(exe)
    if len(found) != 1:
        return ["%d manifests in %s, one expected" % (len(found), exe)]
    root = ET.fromstring(found[0])
    texts = {}
    names = []
    for element in root.iter():
        local = element.tag.rsplit("}", 1)[-1]
        texts[local] = (element.text or "").strip()
        if local == "assemblyIdentity":
            names.append(element.get("name"))
    problems = []
    awareness = [v.strip() for v in texts.get("dpiAwareness", "").split(",")]
    if awareness[:2] != ["PerMonitorV2", "PerMonitor"]:
        problems.append("dpiAwareness is %r" % texts.get("dpiAwareness"))
    if texts.get("dpiAware", "").lower() != "true/pm":
        problems.append("dpiAware is %r" % texts.get("dpiAware"))
    if "Microsoft.Windows.Common-Controls" not in names:
        problems.append("no common controls v6 dependency")
    return problems


# --- pictures on the screen ---------------------------------------------------

def read_xpm(path, transparent=None):
    """Rows of (r, g, b), None where the XPM says None (or the colour is
    `transparent`)."""
    strings = re.findall(r'"((?:[^"\\]|\\.)*)"', open(path).read())
    width, height, count, cpp = map(int, strings[0].split()[:4])
    colours = {}
    for line in strings[1:1 + count]:
        words = line[cpp:].split()
        value = words[words.index("c") + 1]
        colour = None if value.lower() == "none" else tuple(
            int(value[i:i + 2], 16) for i in (1, 3, 5))
        colours[line[:cpp]] = None if colour == transparent else colour
    return [[colours[row[x * cpp:(x + 1) * cpp]] for x in range(width)]
            for row in strings[1 + count:1 + count + height]]


def find_sparse(shot, pix, area):
    """(x, y) of a picture with transparent pixels inside `area` (x0, y0, x1,
    y1) of the screenshot: every opaque pixel must match. None if absent."""
    # Anchor: the longest run of opaque pixels in one row.
    best = (0, 0, 0)  # length, row, column
    for r, row in enumerate(pix):
        c = 0
        while c < len(row):
            if row[c] is None:
                c += 1
                continue
            end = c
            while end < len(row) and row[end] is not None:
                end += 1
            best = max(best, (end - c, r, c))
            c = end
    length, ar, ac = best
    if length == 0:
        return None
    anchor = b"".join(bytes(p) for p in pix[ar][ac:ac + length])
    w, _ = shot.size
    data = shot.tobytes()
    px = shot.load()
    x0, y0, x1, y1 = area
    for y in range(y0 + ar, min(y1, shot.size[1]) - len(pix) + ar + 1):
        line = data[y * w * 3:(y + 1) * w * 3]
        start = x0 * 3
        while True:
            at = line.find(anchor, start, x1 * 3)
            if at < 0:
                break
            start = at + 1
            if at % 3:
                continue
            left, top = at // 3 - ac, y - ar
            if left < 0 or left + len(pix[0]) > w:
                continue
            if all(c is None or px[left + x, top + r] == c
                   for r, row in enumerate(pix) for x, c in enumerate(row)):
                return left, top
    return None


def separators(shot, area, colour=(100, 100, 100), least=20):
    """Left columns of the toolbar's grooves inside `area`: columns with a
    vertical run of `least` or more pixels of the groove's dark colour."""
    x0, y0, x1, y1 = area
    px = shot.load()
    columns = []
    for x in range(x0, x1):
        run = best = 0
        for y in range(y0, y1):
            run = run + 1 if px[x, y] == colour else 0
            best = max(best, run)
        if best >= least:
            columns.append(x)
    # Neighbouring columns belong to one groove.
    return [x for i, x in enumerate(columns) if i == 0 or columns[i - 1] != x - 1]


# --- one start of the program --------------------------------------------------

def run_at(dpi, prefix, wine_run, exe, out):
    """Starts grabix.exe in `prefix` at `dpi`; returns (problems, facts)."""
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, WINEPREFIX=prefix,
               WINE_RUN_STDERR=os.path.join(out, "wine-stderr.log"))
    reg = lambda *args: subprocess.run([wine_run, "reg"] + list(args), env=env,
                                       capture_output=True, check=False)
    # Wine reads the user's LogPixels before the machine's.
    reg("add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
        "/d", str(dpi), "/f")
    reg("delete", "HKCU\\Software\\grabix", "/f")
    scale = dpi / 96
    suffix = {96: "", 144: "_1_5x"}[dpi]
    problems, facts = [], {}

    master = com5_line(prefix)
    before = termios.tcgetattr(master)
    program = subprocess.Popen([wine_run, exe, "-p", "COM5"], env=env,
                               stdout=open(os.path.join(out, "stdout.log"), "wb"),
                               stderr=subprocess.STDOUT)


    def geometry(win):
        text = subprocess.run(["xdotool", "getwindowgeometry", "--shell", win],
                              capture_output=True, text=True, check=True).stdout
        g = dict(line.split("=", 1) for line in text.split())
        x, y = int(g["X"]), int(g["Y"])
        return x, y, x + int(g["WIDTH"]), y + int(g["HEIGHT"])

    def screen(name):
        path = os.path.join(out, name)
        subprocess.run(["import", "-window", "root", path], check=True, env=env)
        return Image.open(path).convert("RGB")

    def keys(*names):
        subprocess.run(["xdotool", "windowfocus", "--sync", visible_window("TRV Screendump Utility")],
                       check=False)
        for name in names:
            subprocess.run(["xdotool", "key", name], check=False)
            time.sleep(0.3)

    try:
        if not wait_for("the main window", lambda: visible_window("TRV Screendump Utility"), 90):
            return ["no main window at %d dpi" % dpi], facts
        time.sleep(3)
        main = geometry(visible_window("TRV Screendump Utility"))
        shot = screen("main.png")
        band = (main[0], main[1], main[2], min(main[3], main[1] + int(140 * scale)))
        quit_at = find_sparse(shot, read_xpm(os.path.join(REPO, "resources", "toolbar",
                                                          "quit%s.xpm" % suffix)), band)
        if quit_at is None:
            problems.append("the toolbar's quit picture for %d dpi is not on the screen" % dpi)
        else:
            facts["quit picture"] = "%dx%d at %s" % (32 * scale, 32 * scale, quit_at)
            # The label under it, as wide as the button at most: the width
            # of its dark ink.
            size = int(32 * scale)
            x0, y0 = max(band[0], quit_at[0] - int(2 * scale)), quit_at[1] + size
            px = shot.load()
            ink = [x for x in range(x0, quit_at[0] + size + int(2 * scale))
                   for y in range(y0, y0 + int(20 * scale)) if max(px[x, y]) < 80]
            if ink:
                facts["label width"] = max(ink) - min(ink) + 1
        grooves = separators(shot, band)
        if len(grooves) < 2:
            problems.append("%d toolbar separators found at %d dpi" % (len(grooves), dpi))
        else:
            facts["separator distance"] = grooves[1] - grooves[0]

        keys("ctrl+o")
        if not wait_for("the port to open", lambda: termios.tcgetattr(master) != before, 20):
            return problems + ["COM5 did not open at %d dpi" % dpi], facts
        time.sleep(2)
        raster, rows = picture()
        os.write(master, dump_frame(raster))
        found = [None]

        def received():
            found[0] = find_picture(screen("picture.png"), rows)
            return found[0] is not None

        if not wait_for("the received picture", received, 30):
            problems.append("the received picture is not on the screen pixel for pixel "
                            "at %d dpi" % dpi)
        else:
            facts["received picture"] = "pixel for pixel at %s" % (found[0],)
            # Zoom 2 shows each picture pixel as 2 x 2 screen pixels at any
            # DPI: the top-left part, scrolled to the start, must show.
            keys("ctrl+0", "ctrl+KP_Add")
            double = scaled([row[:WIDTH // 3 * 3] for row in rows[:HEIGHT // 3]], 2)
            if wait_for("the picture at 2x", lambda: find_picture(screen("zoom.png"), double)
                        is not None, 20):
                facts["zoom 2"] = "2 x 2 screen pixels per picture pixel"
            else:
                problems.append("the picture at zoom 2 is not on the screen at %d dpi" % dpi)

        keys("alt+o", "p")
        if not wait_for("the settings dialog", lambda: visible_window("Settings Dialog"), 20):
            return problems + ["no settings dialog at %d dpi" % dpi], facts
        time.sleep(2)  # its first layout and paint
        box = geometry(visible_window("Settings Dialog"))
        dialog = screen("screen-settings.png").crop(box)
        path = os.path.join(out, "settings-dialog.png")
        dialog.save(path)
        whole = (0, 0) + dialog.size
        # The pictures, once found pixel for pixel, are left out of the search
        # for black bars: at 144 dpi the instrument's black front is one.
        plain = dialog.copy()
        for what, xpm, transparent in (
                ("icon bar's Connection picture",
                 "resources/settings/connection_icon%s.xpm" % suffix, None),
                ("Connection page's picture",
                 "resources/settings/connection_picture%s.xpm" % suffix, MASK_COLOUR)):
            pix = read_xpm(os.path.join(REPO, xpm), transparent)
            at = find_sparse(dialog, pix, whole)
            if at is None:
                problems.append("the %s for %d dpi is not in the dialog: %s" % (what, dpi, path))
            else:
                plain.paste((255, 255, 255), at + (at[0] + len(pix[0]), at[1] + len(pix)))
        # Text strokes grow with the DPI, and so does the smallest bar.
        bars = black_bars(plain, thick=math.ceil(3 * scale), long=math.ceil(12 * scale))
        if bars:
            problems.append("a black bar in the settings dialog at %d dpi at %s (%d in all): %s"
                            % (dpi, bars[0], len(bars), path))
        else:
            facts["settings dialog"] = "%dx%d, no black bar" % dialog.size
        return problems, facts
    finally:
        end_program(program, master)


def main():
    wine_run, exe, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    failures = ["manifest: " + p for p in check_manifest(exe)]
    if not failures:
        print("dpi_check: the manifest declares PerMonitorV2, PerMonitor and true/pm")
    base = os.environ["WINEPREFIX"]
    results = {}
    for dpi, prefix in ((96, base), (144, base + "-144")):
        problems, facts = run_at(dpi, prefix, wine_run, exe, os.path.join(out, str(dpi)))
        results[dpi] = facts
        for key, value in facts.items():
            print("dpi_check: %d dpi: %s: %s" % (dpi, key, value))
        failures += problems
    # Measured against the 96-dpi start: the row's spacing exactly, the
    # label's text as closely as font hinting allows.
    for what, key, tolerance in (("the toolbar", "separator distance", 0.05),
                                 ("the Quit label", "label width", 0.2)):
        sizes = [results[d].get(key) for d in (96, 144)]
        if None in sizes:
            failures.append("no %s measured at both DPIs" % key)
            continue
        ratio = sizes[1] / sizes[0]
        print("dpi_check: %s at 144 dpi is %.3f times as wide as at 96 dpi (%s %d -> %d)"
              % (what, ratio, key, sizes[0], sizes[1]))
        if abs(ratio - 1.5) > tolerance:
            failures.append("%s grows by %.3f from 96 to 144 dpi, not 1.5" % (what, ratio))
    sys.stdout.flush()
    for f in failures:
        print("dpi_check: FAILED: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
