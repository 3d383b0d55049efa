#!/usr/bin/python3
"""Which Windows programs are console programs. The PE subsystem of each, read
from its header: grabix is a windowed program (2: its own window, the prompt
comes back at once), trvdecode and trvsim are console programs (3: a prompt
waits for them, shows their text and takes their exit status). For the tools,
a wrong option must also reach cmd's %errorlevel% as 2.

Usage: console_programs.py WINE_RUN BUILD_DIR OUTPUT_DIR
Exits 0 when every program is as it must be.
"""

import os
import struct
import subprocess
import sys

from grabix_e2e import windows_path

# Program, subsystem, %errorlevel% after a wrong option (None: not asked, a
# prompt does not wait for a windowed program).
EXPECTED = [
    ("grabix.exe", 2, None),
    ("trvdecode.exe", 3, 2),
    ("trvsim.exe", 3, 2),
]
NAMES = {2: "windowed", 3: "console"}


def subsystem(path):
    with open(path, "rb") as f:
        data = f.read(4096)
    if data[:2] != b"MZ":
        raise ValueError("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    optional = pe + 24  # after the signature and the 20-byte file header
    magic = struct.unpack_from("<H", data, optional)[0]
    if magic not in (0x10B, 0x20B):
        raise ValueError("optional header magic %#x" % magic)
    # The Subsystem field sits at offset 68 in PE32 and PE32+ alike.
    return struct.unpack_from("<H", data, optional + 68)[0]



def error_levels(wine_run, build, out):
    """%errorlevel% after each tool's wrong option, as one batch file run by
    cmd sees it: {program: level}."""
    lines = ["@echo off"]
    for name, _, level in EXPECTED:
        if level is not None:
            lines += ['"%s" --no-such-option' % windows_path(os.path.join(build, name)),
                      "echo level %s %%errorlevel%%" % name]
    batch = os.path.join(out, "levels.bat")
    with open(batch, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    env = dict(os.environ, WINE_RUN_STDERR=os.path.join(out, "levels-stderr.log"))
    r = subprocess.run([wine_run, "cmd", "/c", windows_path(batch)], env=env,
                       stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=120)
    levels = {}
    for line in r.stdout.decode(errors="replace").splitlines():
        words = line.split()
        if len(words) == 3 and words[0] == "level":
            levels[words[1]] = words[2]
    return levels


def main():
    wine_run, build, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    levels = error_levels(wine_run, build, out)
    bad = 0
    for name, want, level in EXPECTED:
        try:
            got = subsystem(os.path.join(build, name))
        except (OSError, ValueError) as e:
            print("console_programs: %s: %s" % (name, e), file=sys.stderr)
            bad += 1
            continue
        print("console_programs: %s: subsystem %d (%s)" % (name, got, NAMES.get(got, "?")))
        if got != want:
            print("console_programs: %s must be %d (%s)" % (name, want, NAMES[want]),
                  file=sys.stderr)
            bad += 1
        if level is not None:
            print("console_programs: %s: %%errorlevel%% %s" % (name, levels.get(name)))
            if levels.get(name) != str(level):
                print("console_programs: %s must leave %%errorlevel%% %d" % (name, level),
                      file=sys.stderr)
                bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
