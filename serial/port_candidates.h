#pragma once

#include <string>
#include <vector>

// Which serial devices this system offers, in the order a port search tries
// them. Only names are built here; nothing is opened. The builders take the
// system's findings as parameters; the Windows one is portable, so its list
// is tested on any system.

// The POSIX candidate names in search order: "com1" ... "com9" (/dev/ttyS0 ...
// /dev/ttyS8), then the USB and ACM serial devices that exist, then
// `portOption` when it names none of these. A device that is an active kernel
// console is never a candidate: opening it would reconfigure the system
// console.
//   activeConsoles  the content of /sys/class/tty/console/active, e.g.
//                   "tty0 ttyS0" (kernel device names, blank separated)
//   devEntries      the names of the entries of /dev ("ttyUSB0", "null", ...)
//   portOption      the port named on the command line, or empty
// USB devices come before ACM devices, each in natural number order.
std::vector<std::string> BuildPortCandidates(const std::string& activeConsoles,
                                             const std::vector<std::string>& devEntries,
                                             const std::string& portOption);

// The Windows candidate names in search order: "com1" ... "com9", then the
// ports the system lists that are not among them, in natural order (COM2
// before COM10), each once, then `portOption` when it names none of these.
// Names are compared as Windows does, without regard to letter case, and
// "\\.\COMn" is the same port as "COMn".
//   listedPorts  the port names the system lists (the values under
//                HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, "COM12")
//   portOption   the port named on the command line, or empty
std::vector<std::string> BuildWindowsPortCandidates(const std::vector<std::string>& listedPorts,
                                                    const std::string& portOption);

// The builder of this system with this machine's devices: on POSIX its
// consoles and its /dev, on Windows the ports the registry lists.
std::vector<std::string> DefaultPortCandidates(const std::string& portOption);

// What a serial device is, for a person choosing it: for a USB adapter its
// maker, product and serial number as the USB device reports them ("FTDI
// FT232R USB UART (A50285BI)"), and its names under /dev/serial/by-id/,
// joined by ", ". Empty when the system says nothing about it (a built-in
// port, a pseudo-terminal, Windows).
//   devicePath  the device ("/dev/ttyUSB0", or a link to it)
//   root        "" for this machine; tests give a directory holding a
//               sys/class/tty/... and dev/serial/by-id/... tree of their own
std::string DescribePort(const std::string& devicePath, const std::string& root);

// The root DescribePort uses when the port search labels its entries;
// "" (this machine) unless a test sets a tree of its own.
void SetPortDescriptionRoot(const std::string& root);
const std::string& PortDescriptionRoot();
