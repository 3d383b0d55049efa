#!/usr/bin/env python3
"""The far end of a serial line for the Windows serial tests under Wine.

Makes a pseudo-terminal, points LINK (for example $WINEPREFIX/dosdevices/com5)
at its slave side, and serves the master side: every byte that arrives is sent
back. Requests, never echoed, let a test drive and inspect the line:

  b"\\x00HANGUP\\n"      closes the master, so the port's device is gone; a
                        fresh pseudo-terminal then takes its place under LINK,
                        so later tests can open the port again
  b"\\x00PAUSE <ms>\\n"  reads nothing for <ms> milliseconds (at most 60000),
                        so the port's output backs up
  b"\\x00STTY\\n"        answers with the line settings the kernel holds for
                        the pseudo-terminal, as one line in the words of stty:
                        b"STTY 115200 cs8 -parenb -parodd -cstopb crtscts
                        -ixon -ixoff -icanon -echo -isig -opost\\n"

Usage: serial-peer.py LINK [--log FILE]
Runs until SIGTERM or SIGINT, then removes LINK. Standard library only.
"""

import argparse
import os
import re
import select
import signal
import sys
import termios
import time
import tty

HANGUP = b"\x00HANGUP\n"
PAUSE = re.compile(rb"\x00PAUSE ([0-9]{1,5})\n")
STTY = b"\x00STTY\n"
# The longest request; a tail this long may hold the start of one.
LONGEST_REQUEST = len(b"\x00PAUSE 60000\n")
# Bytes held back as the possible start of a request are sent on after this
# long without more input: a test may well end its data with a zero byte.
HOLD_SECONDS = 0.05
# Echo waiting to be written beyond this stops reading: the line backs up
# instead of the peer growing without bound.
MAX_PENDING = 64 * 1024


class Log:
    def __init__(self, path):
        self.file = open(path, "a", buffering=1) if path else sys.stderr
        self.start = time.monotonic()

    def __call__(self, text):
        self.file.write("%9.3f %s\n" % (time.monotonic() - self.start, text))


def could_start_request(tail):
    """True when `tail` (from a zero byte to the end of input) may still
    become a request."""
    if HANGUP.startswith(tail) or STTY.startswith(tail):
        return True
    return re.fullmatch(rb"\x00(P(A(U(S(E( [0-9]{0,5})?)?)?)?)?)?", tail) is not None


SPEEDS = {getattr(termios, name): name[1:] for name in dir(termios)
          if re.fullmatch(r"B[0-9]+", name)}


def describe_settings(fd):
    """The settings of terminal fd as stty would name them."""
    iflag, oflag, cflag, lflag, ispeed, ospeed, _ = termios.tcgetattr(fd)
    sizes = {termios.CS5: "cs5", termios.CS6: "cs6", termios.CS7: "cs7", termios.CS8: "cs8"}
    speed = SPEEDS.get(ospeed, "?")
    if ispeed != ospeed:
        speed += "/" + SPEEDS.get(ispeed, "?")
    words = [speed, sizes[cflag & termios.CSIZE]]
    for name, flags, bit in (("parenb", cflag, termios.PARENB), ("parodd", cflag, termios.PARODD),
                             ("cstopb", cflag, termios.CSTOPB),
                             ("crtscts", cflag, termios.CRTSCTS),
                             ("ixon", iflag, termios.IXON), ("ixoff", iflag, termios.IXOFF),
                             ("icanon", lflag, termios.ICANON), ("echo", lflag, termios.ECHO),
                             ("isig", lflag, termios.ISIG), ("opost", oflag, termios.OPOST)):
        words.append(name if flags & bit else "-" + name)
    return "STTY " + " ".join(words) + "\n"


class Line:
    """One pseudo-terminal whose slave is reachable under the link."""

    def __init__(self, link, log):
        self.master, self.slave = os.openpty()
        # Raw from the start: whatever the port under test sets later, the
        # peer never translates or echoes on its own.
        tty.setraw(self.slave)
        # The peer keeps the slave open itself: the master would read EIO
        # whenever the port under test has it closed.
        self.path = os.ttyname(self.slave)
        os.set_blocking(self.master, False)
        temporary = link + ".new"
        if os.path.lexists(temporary):
            os.unlink(temporary)
        os.symlink(self.path, temporary)
        os.replace(temporary, link)
        log("line %s under %s" % (self.path, link))

    def close(self):
        os.close(self.master)
        os.close(self.slave)


def serve(link, log):
    stop = []
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda *_: stop.append(True))

    line = Line(link, log)
    pending = b""   # echo not yet written
    held = b""      # input that may be the start of a request
    held_since = 0.0
    paused_until = 0.0
    total_in = total_out = 0

    while not stop:
        now = time.monotonic()
        reading = now >= paused_until and len(pending) < MAX_PENDING
        want_read = [line.master] if reading else []
        want_write = [line.master] if pending else []
        try:
            readable, writable, _ = select.select(want_read, want_write, [], 0.01)
        except InterruptedError:
            continue

        if held and now - held_since >= HOLD_SECONDS:
            pending += held
            held = b""

        if writable:
            try:
                written = os.write(line.master, pending)
                pending = pending[written:]
                total_out += written
            except BlockingIOError:
                pass
            except OSError as error:
                log("write failed: %s" % error)
                pending = b""

        if not readable:
            continue
        try:
            data = os.read(line.master, 65536)
        except BlockingIOError:
            continue
        except OSError as error:
            # EIO: nobody holds the slave; cannot happen while the peer does,
            # but a short pause keeps a surprise from spinning.
            log("read failed: %s" % error)
            time.sleep(0.05)
            continue
        total_in += len(data)
        data = held + data
        held = b""

        while data:
            zero = data.find(b"\x00")
            if zero < 0:
                pending += data
                break
            pending += data[:zero]
            data = data[zero:]
            if data.startswith(HANGUP):
                log("hangup requested after %d bytes in, %d out" % (total_in, total_out))
                line.close()
                pending = b""
                line = Line(link, log)
                data = data[len(HANGUP):]
                continue
            if data.startswith(STTY):
                answer = describe_settings(line.slave)
                log("settings asked: " + answer.strip())
                pending += answer.encode()
                data = data[len(STTY):]
                continue
            match = PAUSE.match(data)
            if match:
                ms = min(int(match.group(1)), 60000)
                paused_until = time.monotonic() + ms / 1000.0
                log("pause %d ms" % ms)
                data = data[match.end():]
                continue
            if len(data) < LONGEST_REQUEST and could_start_request(data):
                held = data
                held_since = time.monotonic()
                break
            pending += data[:1]
            data = data[1:]

    log("stopping after %d bytes in, %d out" % (total_in, total_out))
    line.close()
    if os.path.islink(link):
        os.unlink(link)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("link", help="path of the symbolic link to the port's device")
    parser.add_argument("--log", help="log file (default: standard error)")
    args = parser.parse_args()
    log = Log(args.log)
    log("peer started, pid %d" % os.getpid())
    serve(args.link, log)
    return 0


if __name__ == "__main__":
    sys.exit(main())
