#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

// The search for usable serial ports: every candidate port name is opened
// once, behind a progress dialog, and the names that opened are the result.

// Replaces the candidates of every later search in this process (tests use
// pseudo-terminals so that no real port is ever touched).
void SetPortCandidatesOverride(const std::vector<wxString>& candidates);
// Back to this system's own candidates.
void ClearPortCandidatesOverride();
// The override when one is set, else this system's candidates with
// `portOption` (the port named on the command line, or empty); see
// serial/port_candidates.h.
std::vector<wxString> PortCandidates(const wxString& portOption);

// Tries to open every candidate in turn with the default line settings and
// closes it again at once. Returns the names that opened, in candidate order,
// without duplicates. A port held open by anyone (this program included) is
// left out. Shows an application-modal progress dialog while it runs.
wxArrayString FindSerialPorts(const std::vector<wxString>& candidates);

// The text a port list shows for port name `port`: the name as given, and
// for a device the system describes what it is ("/dev/ttyUSB0 — FTDI FT232R
// USB UART (A50285BI), usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"; on
// Windows "COM3 — USB Serial Port (FTDI FT232R USB UART, A50285BI)"; see
// DescribePort).
wxString PortLabel(const wxString& port);
