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
import pty
import socket
import subprocess
import sys
import termios
import time

from PIL import Image

from grabix_e2e import dump_frame, find_picture, picture, wait_for


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def listening(port):
    want = "0100007F:%04X" % port
    with open("/proc/net/tcp") as table:
        return any(line.split()[1] == want and line.split()[3] == "0A"
                   for line in table.readlines()[1:])


def main():
    wine_run, exe, ser2net_dir, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    master, slave = pty.openpty()
    line = os.ttyname(slave)
    attrs = termios.tcgetattr(slave)
    attrs[0] = attrs[1] = attrs[3] = 0  # raw
    termios.tcsetattr(slave, termios.TCSANOW, attrs)

    port = free_port()
    config = os.path.join(out, "ser2net.yaml")
    with open(config, "w") as f:
        f.write("connection: &c0\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%d\n"
                "  connector: serialdev,%s,9600n81,local\n" % (port, line))
    server = subprocess.Popen(
        [os.path.join(ser2net_dir, "ser2net"), "-n", "-u", "-c", config,
         "-P", os.path.join(out, "ser2net.pid")],
        stdout=open(os.path.join(out, "ser2net.log"), "wb"), stderr=subprocess.STDOUT)
    program = None
    try:
        if not wait_for("ser2net", lambda: listening(port), 10):
            return 1
        env = dict(os.environ, WINE_RUN_STDERR=os.path.join(out, "grabix-wine-stderr.log"))
        name = "rfc2217://127.0.0.1:%d" % port
        program = subprocess.Popen([wine_run, exe, "-o", "-p", name], env=env,
                                   stdout=open(os.path.join(out, "grabix-stdout.log"), "wb"),
                                   stderr=subprocess.STDOUT)

        def opened():
            a = termios.tcgetattr(slave)
            return a[5] == termios.B115200 and a[2] & termios.CRTSCTS

        if not wait_for("the line set through the server", opened, 90):
            return 1
        print("grabix_network: %s set the line to 115200 with RTS/CTS" % name)
        time.sleep(3)  # the window's first layout
        raster, rows = picture()
        os.write(master, dump_frame(raster))
        shot_path = os.path.join(out, "grabix-network-screen.png")
        found = None
        end = time.monotonic() + 30
        while time.monotonic() < end and found is None:
            time.sleep(1)
            subprocess.run(["import", "-window", "root", shot_path], check=True)
            found = find_picture(Image.open(shot_path).convert("RGB"), rows)
        if found is None:
            print("grabix_network: the picture is not on the screen: " + shot_path,
                  file=sys.stderr)
            return 1
        print("grabix_network: the picture is on the screen at %d,%d, pixel for pixel" % found)
        return 0
    finally:
        if program is not None:
            program.terminate()
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
            subprocess.run(["wineserver", "-k"], env=os.environ, check=False)
            subprocess.run(["wineserver", "-w"], env=os.environ, check=False, timeout=60)
        server.terminate()
        server.wait(10)
        os.close(master)
        os.close(slave)


if __name__ == "__main__":
    sys.exit(main())
