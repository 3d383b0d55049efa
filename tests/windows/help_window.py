#!/usr/bin/python3
"""grabix.exe under Wine and Xvfb opens its help with F1, and the book it shows
is the Windows one: the help window comes up on the overview, and the index
of the book finds "Device Manager", which leads to the page on cables.

Usage: help_window.py WINE_RUN GRABIX_EXE OUTPUT_DIR
The environment must name the X display (DISPLAY) and the Wine prefix
(WINEPREFIX). Exits 0 when both hold; a screenshot of the help window is left
in OUTPUT_DIR.
"""

import os
import subprocess
import sys
import time

from grabix_e2e import com5_line, end_program, visible_window, wait_for

MAIN = "TRV Screendump Utility"
OVERVIEW = "Help: TRV Screendump Utility: Overview"
FOUND = "Help: Cables and handshake"




def title(win):
    r = subprocess.run(["xdotool", "getwindowname", win], capture_output=True, text=True)
    return r.stdout.strip()


def keys(win, *names):
    subprocess.run(["xdotool", "windowfocus", "--sync", win], check=False)
    for name in names:
        subprocess.run(["xdotool", "key", name], check=False)
        time.sleep(0.3)


def click(win, x, y):
    subprocess.run(["xdotool", "mousemove", "--window", win, str(x), str(y), "click", "1"],
                   check=False)


def main():
    wine_run, exe, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    master = com5_line(os.environ["WINEPREFIX"])
    env = dict(os.environ, WINE_RUN_STDERR=os.path.join(out, "wine-stderr.log"))
    # The help viewer keeps its place and size with the program's settings.
    subprocess.run([wine_run, "reg", "delete", "HKCU\\Software\\grabix", "/f"], env=env,
                   capture_output=True, check=False)
    program = subprocess.Popen([wine_run, exe, "-l", "1", "-p", "COM5"], env=env,
                               stdout=open(os.path.join(out, "stdout.log"), "wb"),
                               stderr=subprocess.STDOUT)
    failures = []
    try:
        if not wait_for("the main window", lambda: visible_window(MAIN), 90):
            return 1
        time.sleep(2)
        keys(visible_window(MAIN), "F1")
        if not wait_for("the help window", lambda: visible_window("^Help: "), 30):
            return 1
        help_window = visible_window("^Help: ")
        if not wait_for("the overview in the help window",
                        lambda: title(help_window) == OVERVIEW, 10):
            failures.append("the help window shows %r, not %r" % (title(help_window), OVERVIEW))
        subprocess.run(["import", "-window", "root", os.path.join(out, "help.png")], check=False)
        # The viewer's Index page: its search field finds the entries that
        # hold the text and shows the first one's page. The page's tab and
        # the field are clicked where the viewer lays them out (window
        # coordinates at 96 dpi); the window's title tells what was found.
        click(help_window, 89, 40)  # the Index tab
        time.sleep(1)
        click(help_window, 119, 72)  # its search field
        subprocess.run(["xdotool", "type", "--delay", "50", "Device Manager"], check=False)
        keys(help_window, "Return")
        if not wait_for("the page the index finds", lambda: title(help_window) == FOUND, 15):
            failures.append("after an index search for Device Manager the help window shows %r"
                            % title(help_window))
        subprocess.run(["import", "-window", "root", os.path.join(out, "help-index.png")],
                       check=False)
        if not failures:
            print("help_window: F1 shows %r; the index finds Device Manager: %r"
                  % (OVERVIEW, FOUND))
    finally:
        end_program(program, master)
    for f in failures:
        print("help_window: FAILED: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
