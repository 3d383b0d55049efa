#!/usr/bin/python3
"""trvdecode.exe --port COM5 under Wine: a screen dump written into the
pseudo-terminal behind COM5 becomes a picture file, pixel for pixel (read back
with PIL), in a folder whose name is beyond ASCII; --count 1 ends the run by
itself with status 0, and the raw capture holds exactly the bytes sent.

Usage: trvdecode_port.py WINE_RUN TRVDECODE_EXE OUTPUT_DIR
The environment names the Wine prefix (WINEPREFIX). Exits 0 on success.
"""

import os
import subprocess
import sys
import termios
import time

from PIL import Image

from grabix_e2e import HEIGHT, WIDTH, com5_line, dump_frame, picture, wait_for, windows_path



def main():
    wine_run, exe, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    folder = os.path.join(out, "Bilder-\u00fc-\u6d4b")
    capture = os.path.join(out, "raw.txt")
    err_log = os.path.join(out, "trvdecode-stderr.log")
    for path in (capture, err_log):
        if os.path.exists(path):
            os.remove(path)
    master = com5_line(os.environ["WINEPREFIX"])
    before = termios.tcgetattr(master)
    # UTF-8 carries the folder's name whole into the Windows command line.
    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", WINE_RUN_STDERR=err_log)
    program = subprocess.Popen(
        [wine_run, exe, "--port", "COM5", "--count", "1", "-t", "live-{n}-{w}x{h}",
         "-o", windows_path(folder), "-r", windows_path(capture)],
        env=env, cwd=out, stdout=open(os.path.join(out, "trvdecode-stdout.log"), "wb"),
        stderr=subprocess.STDOUT)
    try:
        def receiving():
            with open(err_log, "rb") as f:
                return b"receiving from COM5 at 115200 baud" in f.read()
        if not wait_for("trvdecode.exe to open COM5", lambda: os.path.exists(err_log) and receiving(), 90):
            return 1
        attrs = termios.tcgetattr(master)
        if attrs == before or attrs[5] != termios.B115200 or not attrs[2] & termios.CRTSCTS:
            print("trvdecode_port: COM5 is not at 115200 with RTS/CTS", file=sys.stderr)
            return 1
        raster, rows = picture()
        sent = b"line noise\n" + dump_frame(raster)
        os.write(master, sent)
        try:
            rc = program.wait(60)
        except subprocess.TimeoutExpired:
            print("trvdecode_port: --count 1 did not end the run", file=sys.stderr)
            return 1
        if rc != 0:
            print("trvdecode_port: trvdecode.exe ended with %d" % rc, file=sys.stderr)
            return 1
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        want = "live-1-%dx%d.png" % (WIDTH, HEIGHT)
        if names != [want]:
            print("trvdecode_port: %r in %s, expected %s" % (names, folder, want), file=sys.stderr)
            return 1
        with Image.open(os.path.join(folder, want)) as img:
            got = img.convert("RGB")
            if got.size != (WIDTH, HEIGHT):
                print("trvdecode_port: the picture is %r" % (got.size,), file=sys.stderr)
                return 1
            data = got.tobytes()
        if any(data[y * WIDTH * 3:(y + 1) * WIDTH * 3] != rows[y] for y in range(HEIGHT)):
            print("trvdecode_port: the picture differs from the dump sent", file=sys.stderr)
            return 1
        with open(capture, "rb") as f:
            if f.read() != sent:
                print("trvdecode_port: the raw capture differs from the bytes sent", file=sys.stderr)
                return 1
        print("trvdecode_port: %s received on COM5, pixel for pixel" % want)
        return 0
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        subprocess.run(["wineserver", "-w"], env=os.environ, check=False, timeout=60)
        os.close(master)
        time.sleep(0.1)


if __name__ == "__main__":
    sys.exit(main())
