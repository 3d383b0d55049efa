#!/usr/bin/python3
"""trvsim.exe under Wine with file arguments beyond ASCII: a picture named
with "ü" and a CJK character is read and sent as a dump into an --output file
named the same way. The stream must hold one dump of the picture's size.

Usage: trvsim_arguments.py WINE_RUN TRVSIM_EXE OUTPUT_DIR
The environment names the Wine prefix (WINEPREFIX). Exits 0 on success.
"""

import os
import subprocess
import sys

from PIL import Image

from grabix_e2e import windows_path



def main():
    wine_run, exe, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    value = "Pr\u00fcfung-\u6d4b\u91cf"
    image = os.path.join(out, "Bild-" + value + ".png")
    stream = os.path.join(out, "Aufzeichnung-" + value + ".txt")
    if os.path.exists(stream):
        os.remove(stream)
    Image.new("RGB", (48, 16), (0, 0, 255)).save(image)
    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8",
               WINE_RUN_STDERR=os.path.join(out, "trvsim-stderr.log"))
    r = subprocess.run([wine_run, exe, "--output", windows_path(stream), "--count", "1",
                        windows_path(image)],
                       env=env, cwd=out, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       timeout=120)
    if r.returncode != 0:
        print("trvsim_arguments: trvsim.exe ended with %d: %s"
              % (r.returncode, r.stdout.decode(errors="replace")), file=sys.stderr)
        return 1
    data = open(stream, "rb").read() if os.path.exists(stream) else b""
    if data.count(b"@BMP") != 1 or b"x=48" not in data or b"y=16" not in data:
        print("trvsim_arguments: %s holds %d bytes, not one 48 x 16 dump" % (stream, len(data)),
              file=sys.stderr)
        return 1
    print("trvsim_arguments: the picture and the stream named with %s work" % value)
    return 0


if __name__ == "__main__":
    sys.exit(main())
