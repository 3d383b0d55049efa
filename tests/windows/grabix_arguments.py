#!/usr/bin/python3
"""grabix.exe under Wine and Xvfb with command-line values beyond ASCII: for
each kind of value (ASCII, a blank, "ü", a CJK character) one start with
-p COM5 -o -s FOLDER -t TEMPLATE -r CAPTURE, all three named with that value.
A screen dump written into the pseudo-terminal behind COM5 must be saved into
FOLDER under a name made from TEMPLATE (read back with PIL, pixel for pixel),
and CAPTURE must hold exactly the bytes sent.

Usage: grabix_arguments.py WINE_RUN GRABIX_EXE OUTPUT_DIR
The environment must name the Wine prefix (WINEPREFIX); the check runs its
own Xvfb on a display number the server picks. Exits 0 when every kind passed.
"""

import os
import re
import subprocess
import sys
import termios
import time

from PIL import Image

from grabix_e2e import (HEIGHT, WIDTH, com5_line, dump_frame, end_program, picture, wait_for,
                        windows_path)

# The part of every name that differs from kind to kind.
KINDS = [
    ("ascii", "Plain"),
    ("blank", "Two words"),
    ("umlaut", "Pr\u00fcfung-f\u00fcr"),
    ("cjk", "\u6d4b\u91cf"),
]



def run_kind(wine_run, exe, out, kind, value, raster, rows):
    """One start of grabix for `value`; a list of what went wrong."""
    base = os.path.join(out, kind)
    os.makedirs(base, exist_ok=True)
    folder = os.path.join(base, "Bilder " + value)  # made by -s itself
    capture = os.path.join(base, "Aufzeichnung-" + value + ".txt")
    literal = "Messung-" + value + "-"
    prefix = os.environ["WINEPREFIX"]

    master = com5_line(prefix)
    before = termios.tcgetattr(master)

    # Wine turns the Linux words into the Windows command line in the
    # encoding of the locale: UTF-8 carries every value whole.
    env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8",
               WINE_RUN_STDERR=os.path.join(base, "wine-stderr.log"))
    args = ["-p", "COM5", "-o", "-s", windows_path(folder), "-t", literal + "{n}",
            "-r", windows_path(capture)]
    # Started in its own folder: a name it cannot use lands there, not in the
    # source tree.
    program = subprocess.Popen([wine_run, exe] + args, env=env, cwd=base,
                               stdout=open(os.path.join(base, "stdout.log"), "wb"),
                               stderr=subprocess.STDOUT)
    problems = []
    try:
        def opened():
            attrs = termios.tcgetattr(master)
            return attrs != before and attrs[5] == termios.B115200
        if not wait_for("COM5 to open", opened, 90):
            return ["the port did not open; " + what_was_there(program, base)]
        time.sleep(2)  # past the stale-input drain that follows the open
        sent = dump_frame(raster)
        os.write(master, sent)

        def saved():
            if not os.path.isdir(folder):
                return []
            return [n for n in os.listdir(folder) if not n.endswith(".tmp")]
        wait_for("the picture in " + folder, lambda: saved() and os.path.exists(capture)
                 and os.path.getsize(capture) >= len(sent), 30)
        time.sleep(1)  # a file still being written is complete by now
        names = saved()
        pattern = re.compile(re.escape(literal) + r"\d+\.(png|bmp|jpg)$")
        if len(names) != 1 or not pattern.match(names[0]):
            problems.append("-s/-t: the folder %r holds %r, not one %s<n> picture"
                            % (folder, names if os.path.isdir(folder) else None, literal))
        else:
            image = Image.open(os.path.join(folder, names[0])).convert("RGB")
            data = image.tobytes()
            if image.size != (WIDTH, HEIGHT) or any(
                    data[y * WIDTH * 3:(y + 1) * WIDTH * 3] != rows[y] for y in range(HEIGHT)):
                problems.append("-s/-t: %s is not the picture sent" % names[0])
        got = open(capture, "rb").read() if os.path.exists(capture) else None
        if got != sent:
            problems.append("-r: the capture %r holds %s bytes, not the %d sent"
                            % (capture, None if got is None else len(got), len(sent)))
        return problems
    finally:
        end_program(program, master)


def what_was_there(program, base):
    """What a start that did not open its port left to see: whether the
    program still runs, its windows, its output and a screenshot."""
    state = "running" if program.poll() is None else "ended with %s" % program.returncode
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                             capture_output=True, text=True, check=False).stdout.split()
    names = [subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True,
                            check=False).stdout.strip() for w in windows]
    subprocess.run(["import", "-window", "root", os.path.join(base, "screen.png")],
                   capture_output=True, check=False)
    logs = []
    for name in ("stdout.log", "wine-stderr.log"):
        path = os.path.join(base, name)
        text = open(path, errors="replace").read()[-2000:] if os.path.exists(path) else ""
        logs.append("%s: %r" % (name, text))
    return "the program is %s, windows %r, %s (screenshot %s)" % (
        state, names, "; ".join(logs), os.path.join(base, "screen.png"))


def start_xvfb():
    """An Xvfb on a free display: (process, ":N")."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        raise RuntimeError("Xvfb gave no display")
    return xvfb, ":" + number


def main():
    wine_run, exe, out = sys.argv[1:4]
    xvfb, display = start_xvfb()
    os.environ["DISPLAY"] = display
    try:
        return run_all(wine_run, exe, out)
    finally:
        xvfb.terminate()
        xvfb.wait(10)


def run_all(wine_run, exe, out):
    raster, rows = picture()
    # Settings another check left in the registry (a file format, a folder)
    # are not what this one is about.
    subprocess.run([wine_run, "reg", "delete", "HKCU\\Software\\grabix", "/f"],
                   capture_output=True, check=False)
    failed = []
    for kind, value in KINDS:
        problems = run_kind(wine_run, exe, out, kind, value, raster, rows)
        if len(problems) == 1 and problems[0].startswith("the port did not open"):
            # A start under Wine that never reaches the port says nothing yet
            # about the value: what it left is printed, and the kind gets one
            # more start of its own, which decides.
            print("grabix_arguments: %s: first start: %s; starting again" % (kind, problems[0]),
                  file=sys.stderr)
            problems = run_kind(wine_run, exe, os.path.join(out, "again"), kind, value, raster,
                                rows)
        for p in problems:
            print("grabix_arguments: %s (%r): %s" % (kind, value, p), file=sys.stderr)
        print("grabix_arguments: %s: %s" % (kind, "FAILED" if problems else "passed"))
        if problems:
            failed.append(kind)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
