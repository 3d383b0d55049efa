#!/usr/bin/env python3
"""The help page maker (cmake/help_book_pages.cmake), run as the build runs it.

Usage: help_book_markers.py CMAKE SCRIPT

Each case is one source page: the pages it makes for Linux and for Windows must
be exactly the expected ones, or, for a page whose markers do not pair up, the
run must fail, name the file and line, and write nothing.
"""

import os
import subprocess
import sys
import tempfile

# (name, source, Linux page, Windows page)
GOOD = [
    ("no markers", "<p>a; b [c] \\d</p>\n<!-- a comment -->\n",
     "<p>a; b [c] \\d</p>\n<!-- a comment -->\n", "<p>a; b [c] \\d</p>\n<!-- a comment -->\n"),
    ("inline pair",
     "<p>port <!-- linux -->/dev/ttyUSB0<!-- /linux --><!-- windows -->COM4<!-- /windows -->.</p>\n",
     "<p>port /dev/ttyUSB0.</p>\n", "<p>port COM4.</p>\n"),
    ("blocks on lines of their own, blank lines kept",
     "a\n\n<!-- linux -->\nL\n<!-- /linux -->\n\n  <!-- windows -->\nW\n  <!-- /windows -->\n\nb\n",
     "a\n\nL\n\n\nb\n", "a\n\n\nW\n\nb\n"),
    ("one block right below another",
     "a\n<!-- linux -->\nL\n<!-- /linux -->\n<!-- windows -->\nW\n<!-- /windows -->\nb\n",
     "a\nL\nb\n", "a\nW\nb\n"),
    ("markers side by side at a line start",
     "x\n<!-- linux -->L\n<!-- /linux --><!-- windows -->W\n<!-- /windows -->y\n",
     "x\nL\ny\n", "x\nW\ny\n"),
    ("a comment inside a block goes with the block",
     "<!-- windows --><!-- note -->W<!-- /windows -->\n", "\n", "<!-- note -->W\n"),
]

# (name, source, what the message must say)
BAD = [
    ("block not closed", "a\nb\n<!-- linux -->\nc\n", "page.htm:3: <!-- linux --> is not closed"),
    ("closing without opening", "a\n<!-- /windows -->\n", "page.htm:2: <!-- /windows --> closes no block"),
    ("nested blocks", "<!-- linux -->\n<!-- windows -->\n<!-- /windows -->\n<!-- /linux -->\n",
     "page.htm:2: <!-- windows --> inside the linux block"),
    ("crossed names", "<!-- linux -->x<!-- /windows -->\n", "closes the linux block"),
    ("marker written another way", "a\n<!--linux-->b<!-- /linux -->\n", "page.htm:2: a platform marker"),
    ("marker in capitals", "<!-- Windows -->\nW\n<!-- /Windows -->\n", "page.htm:1: a platform marker"),
    ("comment not closed", "a\n<!-- linux\n", "page.htm:2: a comment is not closed"),
]


def run(cmake, script, src, out, platform):
    return subprocess.run([cmake, f"-DSOURCE_DIR={src}", f"-DOUTPUT_DIR={out}",
                           f"-DPLATFORM={platform}", "-P", script],
                          capture_output=True, text=True)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    cmake, script = argv[1], argv[2]
    faults = []
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src")
        os.mkdir(src)
        page = os.path.join(src, "page.htm")
        for name, source, linux, windows in GOOD:
            with open(page, "w", newline="") as f:
                f.write(source)
            for platform, expected in (("linux", linux), ("windows", windows)):
                out = os.path.join(tmp, "out-" + platform)
                r = run(cmake, script, src, out, platform)
                if r.returncode != 0:
                    faults.append(f"{name} ({platform}): failed: {r.stderr.strip()}")
                    continue
                with open(os.path.join(out, "page.htm"), newline="") as f:
                    got = f.read()
                if got != expected:
                    faults.append(f"{name} ({platform}): source {source!r} gave {got!r}, "
                                  f"expected {expected!r}")
        for name, source, message in BAD:
            with open(page, "w", newline="") as f:
                f.write(source)
            out = os.path.join(tmp, "out-bad")
            r = run(cmake, script, src, out, "linux")
            text = " ".join(r.stderr.split())
            if r.returncode == 0:
                faults.append(f"{name}: source {source!r} was taken")
            elif message and message not in text:
                faults.append(f"{name}: message {text!r} does not say {message!r}")
            elif os.path.exists(os.path.join(out, "page.htm")):
                faults.append(f"{name}: a page was written all the same")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"help_book_markers: {len(GOOD)} pages made, {len(BAD)} refused")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
