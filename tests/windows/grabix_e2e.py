#!/usr/bin/python3
"""grabix.exe end to end under Wine and Xvfb: the program opens COM5, whose
other side is a pseudo-terminal held here; a screen dump written into it must
appear on the screen pixel for pixel. Before that, the settings in the
registry: a run with -p COM5 that is quit writes them (without the port,
which held for that run only), and a start without -p opens the port kept
there, with "open at start".

Usage: grabix_e2e.py WINE_RUN GRABIX_EXE OUTPUT_DIR
  WINE_RUN    the console-safe Wine starter (scripts/wine-run.sh)
  GRABIX_EXE  the program to test
  OUTPUT_DIR  where the screenshot and logs go
The environment must name the X display (DISPLAY) and the Wine prefix
(WINEPREFIX). Exits 0 when the picture was found on the screen.
"""

import os
import pty
import subprocess
import sys
import termios
import time

from PIL import Image

from layout8 import KNOWN

VALUES = sorted(KNOWN)
WIDTH, HEIGHT, CELL = 320, 240, 4


def windows_path(path):
    """The path under Wine's drive Z:, which is the Linux root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def picture():
    """The raster and the RGB rows it must show: 4 x 4 cells in a pattern that
    does not repeat along a row, so the picture is found in one place only."""
    raster = bytearray()
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            cx, cy = x // CELL, y // CELL
            v = VALUES[(cx * 7 + cy * 3 + cx * cy + (cx * cx) // 5) % len(VALUES)]
            raster.append(v)
            row += bytes(KNOWN[v])
        rows.append(bytes(row))
    return raster, rows


def dump_frame(raster):
    header = b"\nx=%d\ny=%d\nb=8\n" % (WIDTH, HEIGHT)
    return b"@BMP" + header + b"DATA\n" + raster.hex().upper().encode() + b"\n@END\n"


def wait_for(what, check, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(0.2)
    print("grabix_e2e: timed out waiting for " + what, file=sys.stderr)
    return False


def find_picture(shot, rows):
    """(x, y) of the picture's top-left pixel on the screenshot, or None."""
    w, h = shot.size
    data = shot.tobytes()
    stride = w * 3
    first = rows[0]
    for y in range(h - len(rows) + 1):
        line = data[y * stride:(y + 1) * stride]
        start = 0
        while True:
            at = line.find(first, start)
            if at < 0:
                break
            start = at + 1
            if at % 3:
                continue
            x = at // 3
            if all(data[(y + r) * stride + at:(y + r) * stride + at + len(first)] == rows[r]
                   for r in range(len(rows))):
                return x, y
    return None


def com5_line(prefix):
    """A pseudo-terminal the program sees as COM5; its master, which plays the instrument."""
    master, slave = pty.openpty()
    port_path = os.ttyname(slave)
    os.close(slave)
    link = os.path.join(prefix, "dosdevices", "com5")
    os.makedirs(os.path.dirname(link), exist_ok=True)
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(port_path, link)
    return master


def end_wine_program(program):
    """Ends the program under Wine, then Wine."""
    program.terminate()
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        program.kill()
    subprocess.run(["wineserver", "-k"], env=os.environ, check=False)
    # -k gives up after a few seconds on a server still busy ending (saving
    # the registry, say); the next start must not meet it half gone.
    subprocess.run(["wineserver", "-w"], env=os.environ, check=False, timeout=60)


def end_program(program, master):
    """Ends the program under Wine, then Wine, and closes the line."""
    end_wine_program(program)
    os.close(master)


def visible_window(name):
    """The first visible window whose title matches `name`, or None."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                       capture_output=True, text=True)
    ids = r.stdout.split()
    return ids[0] if r.returncode == 0 and ids else None


def picture_on_screen(rows, shot_path, seconds=30):
    """(x, y) of the picture on screenshots taken once a second into
    shot_path, within `seconds`; None when it does not show."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        time.sleep(1)
        subprocess.run(["import", "-window", "root", shot_path], check=True)
        found = find_picture(Image.open(shot_path).convert("RGB"), rows)
        if found is not None:
            return found
    return None


def main():
    wine_run, exe, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    prefix = os.environ["WINEPREFIX"]

    master = com5_line(prefix)
    before = termios.tcgetattr(master)

    env = dict(os.environ, WINE_RUN_STDERR=os.path.join(out, "grabix-wine-stderr.log"))

    def start(args, log):
        return subprocess.Popen([wine_run, exe] + args, env=env,
                                stdout=open(os.path.join(out, log), "wb"),
                                stderr=subprocess.STDOUT)

    def window():
        r = subprocess.run(["xdotool", "search", "--name", "TRV Screendump Utility"],
                           capture_output=True, text=True)
        return r.stdout.split()[0] if r.returncode == 0 and r.stdout.split() else None

    def registry(*args):
        r = subprocess.run([wine_run, "reg"] + list(args), env=env, capture_output=True,
                           text=True, errors="replace")
        return r.returncode, r.stdout

    # Opening the port sets the line to raw 115200 with hardware handshake.
    def opened():
        attrs = termios.tcgetattr(master)
        return attrs != before and attrs[5] == termios.B115200

    key = "HKCU\\Software\\grabix"
    registry("delete", key, "/f")
    first = start(["-p", "COM5"], "grabix-first-stdout.log")
    try:
        if not wait_for("the main window of the first run", lambda: window() is not None, 90):
            return 1
        time.sleep(2)
        subprocess.run(["xdotool", "windowfocus", "--sync", window()], check=False)
        subprocess.run(["xdotool", "key", "alt+F4"], check=False)
        first.wait(30)
    except subprocess.TimeoutExpired:
        print("grabix_e2e: the first run did not end on Alt-F4", file=sys.stderr)
        return 1
    finally:
        if first.poll() is None:
            first.kill()
        subprocess.run(["wineserver", "-w"], env=os.environ, check=False)
    rc, kept = registry("query", key, "/s")
    print(kept)
    if rc != 0 or "width" not in kept or "maximised" not in kept:
        print("grabix_e2e: the settings are not in the registry", file=sys.stderr)
        return 1
    if "COM5" in kept:
        print("grabix_e2e: the port given with -p was kept", file=sys.stderr)
        return 1
    for name, value in (("port", "COM5"), ("openAtStart", "1")):
        registry("add", key + "\\connection", "/v", name, "/d", value, "/f")

    program = start([], "grabix-stdout.log")
    ok = False
    try:
        if not wait_for("the main window", lambda: window() is not None, 90):
            return 1
        if not wait_for("the kept port to open at start", opened, 20):
            return 1
        print("grabix_e2e: the port kept in the registry opened at start")
        time.sleep(2)  # let the window finish its first layout, and
                       # past the stale-input drain that follows the open

        raster, rows = picture()
        os.write(master, dump_frame(raster))
        shot_path = os.path.join(out, "grabix-screen.png")
        found = picture_on_screen(rows, shot_path)
        if found is None:
            print("grabix_e2e: the picture is not on the screen: " + shot_path, file=sys.stderr)
            return 1
        print("grabix_e2e: the picture is on the screen at %d,%d, pixel for pixel" % found)
        ok = True
        return 0
    finally:
        end_program(program, master)
        if not ok:
            print("grabix_e2e: see " + out, file=sys.stderr)


if __name__ == "__main__":
    sys.exit(main())
