#pragma once

#include <string>
#include <vector>

// Which serial devices this system offers, in the order a port search tries
// them. Only names are built here; nothing is opened.

// The candidate names in search order: "com1" ... "com9" (/dev/ttyS0 ...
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

// BuildPortCandidates with this machine's consoles and its /dev.
std::vector<std::string> DefaultPortCandidates(const std::string& portOption);
