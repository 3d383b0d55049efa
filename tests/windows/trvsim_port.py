#!/usr/bin/python3
"""trvsim.exe --port COM6 under Wine: the built-in test screens leave through
the Windows serial port and arrive on the pseudo-terminal held here, as
frames that trvdecode.exe turns into pictures again.

Usage: trvsim_port.py WINE_RUN TRVSIM_EXE TRVDECODE_EXE OUTPUT_DIR
The environment names the Wine prefix (WINEPREFIX). Exits 0 on success.
"""

import os
import pty
import select
import subprocess
import sys
import time

from PIL import Image


def main():
    wine_run, trvsim, trvdecode, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    master, slave = pty.openpty()
    path = os.ttyname(slave)
    os.close(slave)
    link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com6")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(path, link)

    env = dict(os.environ, WINE_RUN_STDERR=os.path.join(out, "trvsim-wine-stderr.log"))
    sim = subprocess.Popen([wine_run, trvsim, "--port", "COM6", "--baud", "921600"], env=env,
                           stdout=open(os.path.join(out, "trvsim-stdout.log"), "wb"),
                           stderr=subprocess.STDOUT)
    received = bytearray()
    end = time.monotonic() + 120
    # The simulator sends three screens and ends; read until it has and the
    # line is quiet.
    while time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], 0.5)
        data = b""
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                # Nobody holds the line open (not yet, or no more).
                time.sleep(0.1)
        received += data
        if not data and sim.poll() is not None:
            break
    if sim.poll() is None:
        sim.kill()
        sim.wait()
    os.remove(link)
    capture = os.path.join(out, "trvsim-capture.txt")
    with open(capture, "wb") as f:
        f.write(received)
    if sim.returncode != 0:
        print("trvsim_port: trvsim.exe ended with %s" % sim.returncode, file=sys.stderr)
        return 1
    if received.count(b"@END\n") != 3:
        print("trvsim_port: %d bytes with %d complete frames, expected 3: %s"
              % (len(received), received.count(b"@END\n"), capture), file=sys.stderr)
        return 1

    pictures = os.path.join(out, "trvsim-pictures")
    decoded = subprocess.run([wine_run, trvdecode, "-o", pictures, capture], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    names = sorted(os.listdir(pictures)) if os.path.isdir(pictures) else []
    if decoded.returncode != 0 or len(names) != 3:
        print("trvsim_port: trvdecode.exe gave %s and %r" % (decoded.returncode, names),
              file=sys.stderr)
        return 1
    for name in names:
        with Image.open(os.path.join(pictures, name)) as img:
            if img.format != "PNG" or img.size[0] < 8 or img.size[1] < 8:
                print("trvsim_port: %s is %s %r" % (name, img.format, img.size), file=sys.stderr)
                return 1
    print("trvsim_port: %d bytes, three screens decoded: %s" % (len(received), ", ".join(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
