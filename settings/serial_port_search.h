#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

// The search for usable serial ports: every candidate port name is opened
// once, behind a progress dialog, and the names that opened are the result.

// The candidate names this system offers, in search order: "com1" ... "com9"
// (/dev/ttyS0 ... /dev/ttyS8), then the USB and ACM serial devices that
// exist, then `portOption` when it names none of these. A device that is an
// active kernel console is never a candidate: opening it would reconfigure
// the system console.
//   activeConsoles  the content of /sys/class/tty/console/active, e.g.
//                   "tty0 ttyS0" (kernel device names, blank separated)
//   devEntries      the names of the entries of /dev ("ttyUSB0", "null", ...)
//   portOption      the port named on the command line, or empty
// USB devices come before ACM devices, each in natural number order.
std::vector<wxString> BuildPortCandidates(const wxString& activeConsoles,
                                          const std::vector<wxString>& devEntries,
                                          const wxString& portOption);

// BuildPortCandidates with this machine's consoles, its /dev and the "-p"
// option of this run.
std::vector<wxString> DefaultPortCandidates();

// Replaces the candidates of every later search in this process (tests use
// pseudo-terminals so that no real port is ever touched).
void SetPortCandidatesOverride(const std::vector<wxString>& candidates);
// Back to DefaultPortCandidates.
void ClearPortCandidatesOverride();
// The override when one is set, else DefaultPortCandidates().
std::vector<wxString> PortCandidates();

// Tries to open every candidate in turn with the default line settings and
// closes it again at once. Returns the names that opened, in candidate order,
// without duplicates. A port held open by anyone (this program included) is
// left out. Shows an application-modal progress dialog while it runs.
wxArrayString FindSerialPorts(const std::vector<wxString>& candidates);
// FindSerialPorts(PortCandidates()).
wxArrayString FindSerialPorts();
