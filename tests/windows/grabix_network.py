#!/usr/bin/python3
"""grabix.exe on a network port under Wine and Xvfb: ser2net (fetched by
scripts/ser2net-fetch.sh, never installed) runs on the Linux side with an RFC
2217 accepter on 127.0.0.1 in front of a pseudo-terminal held here, its own
line at 9600 without handshake. grabix.exe -o -p rfc2217://127.0.0.1:PORT
must set the line to 115200 with RTS/CTS through the server, and a screen
dump written into the pseudo-terminal must appear on the screen pixel for
pixel.

Usage: grabix_network.py WINE_RUN GRABIX_EXE SER2NET_DIR OUTPUT_DIR
  WINE_RUN     the console-safe Wine starter (scripts/wine-run.sh)
  GRABIX_EXE   the program to test
  SER2NET_DIR  where scripts/ser2net-fetch.sh unpacked ser2net
  OUTPUT_DIR   where the screenshot and logs go
The environment must name the X display (DISPLAY) and the Wine prefix
(WINEPREFIX). Exits 0 when the picture was found on the screen.
"""

import os
import subprocess
import sys
import time

from grabix_e2e import dump_frame, end_wine_program, picture, picture_on_screen, wait_for
from ser2net_peer import Rfc2217Server


def main():
    wine_run, exe, ser2net_dir, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    server = Rfc2217Server(ser2net_dir, out)
    master = server.master
    program = None
    try:
        if not server.up():
            return 1
        env = dict(os.environ, WINE_RUN_STDERR=os.path.join(out, "grabix-wine-stderr.log"))
        name = server.name
        program = subprocess.Popen([wine_run, exe, "-o", "-p", name], env=env,
                                   stdout=open(os.path.join(out, "grabix-stdout.log"), "wb"),
                                   stderr=subprocess.STDOUT)

        if not wait_for("the line set through the server", server.line_set, 90):
            return 1
        print("grabix_network: %s set the line to 115200 with RTS/CTS" % name)
        time.sleep(3)  # the window's first layout
        raster, rows = picture()
        os.write(master, dump_frame(raster))
        shot_path = os.path.join(out, "grabix-network-screen.png")
        found = picture_on_screen(rows, shot_path)
        if found is None:
            print("grabix_network: the picture is not on the screen: " + shot_path,
                  file=sys.stderr)
            return 1
        print("grabix_network: the picture is on the screen at %d,%d, pixel for pixel" % found)
        return 0
    finally:
        if program is not None:
            end_wine_program(program)
        server.close()


if __name__ == "__main__":
    sys.exit(main())
