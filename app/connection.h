#pragma once

#include <wx/string.h>

#include "settings/connection_settings.h"

class wxSerialPort;
class wxWindow;

// The program's one serial connection to the instrument: it owns the port,
// opens it with the instrument's line settings, drains and closes it, and
// tells the user when it cannot be opened or was lost.
class Connection {
 public:
  // Messages are shown over `owner`.
  explicit Connection(wxWindow* owner);
  ~Connection();  // closes an open port without draining
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  wxSerialPort* GetPort() const { return port_; }
  bool IsOpen() const;

  // Opens the port of `settings` (8N1, hardware handshake), sets the baud
  // rate from the model flag (stored back into settings) and discards stale
  // input. True when the port is open afterwards (also when it already was);
  // false when it could not be opened.
  bool Open(ConnectionSettings& settings);
  // Open, and on failure tell the user which port could not be opened.
  bool OpenOrReport(ConnectionSettings& settings);
  // Reads and drops whatever is still on its way until the input queue was
  // found empty five times, 100 ms apart, then closes the port.
  void DrainAndClose();
  // Closes the port at once.
  void CloseNow();
  // Tells the user that the device of `portName` went away and the pictures
  // are kept. The port must be closed already: the message runs an event
  // loop of its own.
  void ReportLost(const wxString& portName);

 private:
  wxWindow* owner_;
  wxSerialPort* port_;
};
