"""ser2net on the Linux side for the Windows checks (fetched by
scripts/ser2net-fetch.sh, never installed): an RFC 2217 accepter on
127.0.0.1 in front of a pseudo-terminal held here, whose master plays the
instrument. ser2net's own line is 9600 without handshake, so what the line
has after a program's open shows what the program asked for."""

import os
import pty
import socket
import subprocess
import termios
import tty

from grabix_e2e import wait_for


def free_port():
    """A TCP port on 127.0.0.1 that nothing uses at the moment of the call."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """True when something listens on 127.0.0.1:port (read from the kernel's
    table, so that no connection is made)."""
    want = "0100007F:%04X" % port
    with open("/proc/net/tcp") as table:
        return any(line.split()[1] == want and line.split()[3] == "0A"
                   for line in table.readlines()[1:])


class Rfc2217Server:
    """ser2net from SER2NET_DIR with its configuration, pid file and log in OUT."""

    def __init__(self, ser2net_dir, out):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.port = free_port()
        self.name = "rfc2217://127.0.0.1:%d" % self.port
        config = os.path.join(out, "ser2net.yaml")
        with open(config, "w") as f:
            f.write("connection: &c0\n"
                    "  accepter: telnet(rfc2217),tcp,127.0.0.1,%d\n"
                    "  connector: serialdev,%s,9600n81,local\n" % (self.port, os.ttyname(self.slave)))
        self.process = subprocess.Popen(
            [os.path.join(ser2net_dir, "ser2net"), "-n", "-u", "-c", config,
             "-P", os.path.join(out, "ser2net.pid")],
            stdout=open(os.path.join(out, "ser2net.log"), "wb"), stderr=subprocess.STDOUT)

    def up(self):
        """Waits (10 s at most) until ser2net listens."""
        return wait_for("ser2net to listen", lambda: listening(self.port), 10)

    def line_set(self):
        """The line behind the server is at 115200 with RTS/CTS."""
        attrs = termios.tcgetattr(self.slave)
        return attrs[5] == termios.B115200 and bool(attrs[2] & termios.CRTSCTS)

    def close(self):
        self.process.terminate()
        self.process.wait(10)
        os.close(self.master)
        os.close(self.slave)
