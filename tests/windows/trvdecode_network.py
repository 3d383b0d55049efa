#!/usr/bin/python3
"""trvdecode.exe --port rfc2217://127.0.0.1:PORT under Wine, through Winsock,
against ser2net on the Linux side (fetched by scripts/ser2net-fetch.sh, never
installed) in front of a pseudo-terminal held here: the line gets 115200 with
RTS/CTS, a dump written into the pseudo-terminal becomes a picture file pixel
for pixel (read back with PIL), the raw capture holds exactly the bytes sent
(0xFF among them), and a port nothing listens on ends with status 2 and its
reason.

Usage: trvdecode_network.py WINE_RUN TRVDECODE_EXE SER2NET_DIR OUTPUT_DIR
  SER2NET_DIR  where scripts/ser2net-fetch.sh unpacks ser2net (it does
               nothing when ser2net is there)
The environment names the Wine prefix (WINEPREFIX). Exits 0 on success.
"""

import os
import subprocess
import sys

from PIL import Image

from grabix_e2e import HEIGHT, WIDTH, dump_frame, picture, wait_for, windows_path
from ser2net_peer import Rfc2217Server, free_port


def fail(text):
    print("trvdecode_network: " + text, file=sys.stderr)
    return 1


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    wine_run, exe, ser2net_dir, out = sys.argv[1:5]
    fetch = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                         "ser2net-fetch.sh")
    subprocess.run([fetch, ser2net_dir], check=True, stdout=subprocess.DEVNULL)
    os.makedirs(out, exist_ok=True)
    folder = os.path.join(out, "pictures")
    capture = os.path.join(out, "raw.txt")
    err_log = os.path.join(out, "trvdecode-stderr.log")
    for path in (capture, err_log):
        if os.path.exists(path):
            os.remove(path)

    server = Rfc2217Server(ser2net_dir, out)
    master = server.master
    program = None
    try:
        if not server.up():
            return 1
        name = server.name
        env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", WINE_RUN_STDERR=err_log)
        program = subprocess.Popen(
            [wine_run, exe, "--port", name, "--count", "1", "-t", "net-{n}",
             "-o", windows_path(folder), "-r", windows_path(capture)],
            env=env, cwd=out, stdout=open(os.path.join(out, "trvdecode-stdout.log"), "wb"),
            stderr=subprocess.STDOUT)
        opened = ("receiving from %s at 115200 baud, 8N1, RTS/CTS" % name).encode()
        if not wait_for("trvdecode.exe to open " + name,
                        lambda: os.path.exists(err_log) and opened in read(err_log), 90):
            return 1
        if not server.line_set():
            return fail("the line behind ser2net is not at 115200 with RTS/CTS")
        raster, rows = picture()
        sent = b"\xff\xff\xfa\x2c noise\n" + dump_frame(raster)
        os.write(master, sent)
        try:
            rc = program.wait(60)
        except subprocess.TimeoutExpired:
            return fail("--count 1 did not end the run")
        if rc != 0:
            return fail("trvdecode.exe ended with %d" % rc)
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if names != ["net-1.png"]:
            return fail("%r in %s, expected net-1.png" % (names, folder))
        with Image.open(os.path.join(folder, "net-1.png")) as img:
            got = img.convert("RGB")
            if got.size != (WIDTH, HEIGHT):
                return fail("the picture is %r" % (got.size,))
            data = got.tobytes()
        if any(data[y * WIDTH * 3:(y + 1) * WIDTH * 3] != rows[y] for y in range(HEIGHT)):
            return fail("the picture differs from the dump sent")
        if read(capture) != sent:
            return fail("the raw capture holds %d bytes, not the %d sent" % (len(read(capture)), len(sent)))
        if b"the server did not confirm DTR and RTS" not in read(err_log):
            return fail("no warning about DTR and RTS")

        refused = "rfc2217://127.0.0.1:%d" % free_port()
        os.remove(err_log)
        rc = subprocess.run([wine_run, exe, "--port", refused, "-o", windows_path(folder)],
                            env=env, cwd=out, stdout=subprocess.DEVNULL, timeout=60).returncode
        reason = ("cannot open %s: connection refused" % refused).encode()
        if rc != 2 or reason not in read(err_log):
            return fail("a refused port ended with %d: %r" % (rc, read(err_log)[-300:]))
        return 0
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        server.close()


if __name__ == "__main__":
    sys.exit(main())
