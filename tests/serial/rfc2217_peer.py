#!/usr/bin/python3
"""An RFC 2217 server built on pyserial's PortManager, in front of a serial
device (a pseudo-terminal the test holds): a second, independent peer for the
network port's negotiation and 0xFF handling.

Usage: rfc2217_peer.py DEVICE
Listens on 127.0.0.1 at a free port, prints "PORT <n>" on standard output,
serves one client after the other until SIGTERM. Debian's python3-serial.
"""

import select
import signal
import socket
import sys

import serial
import serial.rfc2217


class PseudoTerminal(serial.Serial):
    """A serial port on a pseudo-terminal, which has no modem lines: the
    driver refuses their ioctls, so switching them does nothing and they all
    read as off."""

    def _update_dtr_state(self):
        pass

    def _update_rts_state(self):
        pass

    @property
    def cts(self):
        return False

    @property
    def dsr(self):
        return False

    @property
    def ri(self):
        return False

    @property
    def cd(self):
        return False


def serve(device, client):
    port = PseudoTerminal(device, timeout=0)

    class Connection:
        def write(self, data):
            client.sendall(data)

    manager = serial.rfc2217.PortManager(port, Connection())
    try:
        while True:
            ready, _, _ = select.select([client, port.fileno()], [], [], 0.2)
            if client in ready:
                data = client.recv(65536)
                if not data:
                    return
                for byte in manager.filter(data):
                    port.write(byte)
            if port.fileno() in ready:
                data = port.read(65536)
                if data:
                    client.sendall(b"".join(manager.escape(data)))
            manager.check_modem_lines()
    finally:
        port.close()
        client.close()


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        try:
            serve(sys.argv[1], client)
        except (OSError, serial.SerialException) as e:
            print("client ended: %s" % e, file=sys.stderr, flush=True)


if __name__ == "__main__":
    main()
