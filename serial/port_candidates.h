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

// The Windows candidate names in search order: "COM1" ... "COM9", then the
// ports the system lists that are not among them, in natural order (COM2
// before COM10), each once, then `portOption` when it names none of these.
// Names are compared as Windows does, without regard to letter case, and
// "\\.\COMn" is the same port as "COMn" (SameWindowsPort). A port named on
// the command line keeps the spelling it was given there, also where it is
// one of the others ("-p com5" lists "com5" in COM5's place).
//   listedPorts  the port names the system lists (the values under
//                HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, "COM12")
//   portOption   the port named on the command line, or empty
std::vector<std::string> BuildWindowsPortCandidates(const std::vector<std::string>& listedPorts,
                                                    const std::string& portOption);

// Whether two names are the same Windows port: equal without regard to
// letter case, "\\.\COMn" the same as "COMn".
bool SameWindowsPort(const std::string& a, const std::string& b);

// Whether two port names name the same port as this system reads them: on
// Windows SameWindowsPort, on POSIX equal (device names are case sensitive).
bool SamePortName(const std::string& a, const std::string& b);

// What Windows' device information says about the device of one serial
// port, each text as UTF-8 and empty where the system says nothing.
struct WindowsPortDevice {
  std::string friendlyName;       // "USB Serial Port (COM3)"
  std::string deviceDescription;  // "USB Serial Port"
  std::string maker;              // the driver's maker name: "FTDI"
  std::string busDescription;     // the product as the device reports it: "FT232R USB UART"
  std::string instanceId;         // "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000"
};

// What a Windows port's device is, for a person choosing it: the name
// Windows shows for it without its COM name, then in parentheses the adapter
// as its bus reports it (maker and product) and its serial number, joined by
// ", ": "USB Serial Port (FTDI FT232R USB UART, A50285BI)". A device without
// a name of its own is named as on Linux: "FTDI FT232R USB UART (A50285BI)",
// or "USB 0403:6001 (A50285BI)" from the ids alone. The maker shows only
// beside a product or a serial number (alone it names the driver's maker,
// "Microsoft" for a Bluetooth link), and not where the name already gives it
// or it is a placeholder such as "(Standard port types)". The serial number
// comes from the instance id, where the USB device reported one (Windows
// makes up ids with '&' for devices without one). Empty when nothing is
// known.
std::string DescribeWindowsPort(const WindowsPortDevice& device);

// The builder of this system with this machine's devices: on POSIX its
// consoles and its /dev, on Windows the ports the registry lists.
std::vector<std::string> DefaultPortCandidates(const std::string& portOption);

// What a serial device is, for a person choosing it: for a USB adapter its
// maker, product and serial number as the USB device reports them ("FTDI
// FT232R USB UART (A50285BI)"), and its names under /dev/serial/by-id/,
// joined by ", ". On Windows what the device information of the port says
// (DescribeWindowsPort). Empty when the system says nothing about it (a
// built-in port or a pseudo-terminal on POSIX, a port without a device entry
// on Windows).
//   devicePath  the device ("/dev/ttyUSB0", or a link to it; "\\.\COM3")
//   root        "" for this machine; tests give a directory holding a
//               sys/class/tty/... and dev/serial/by-id/... tree of their own
//               (POSIX only)
std::string DescribePort(const std::string& devicePath, const std::string& root);

// The root DescribePort uses when the port search labels its entries;
// "" (this machine) unless a test sets a tree of its own.
void SetPortDescriptionRoot(const std::string& root);
const std::string& PortDescriptionRoot();
