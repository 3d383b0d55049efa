#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "settings/connection_settings.h"

class wxSerialPort;
class wxWindow;
struct SerialOpenRefusal;

// The program's one serial connection to the instrument: it owns the port,
// opens it with the instrument's line settings, drains and closes it, and
// tells the user when it cannot be opened or was lost.
//
// Closing drains the line first, but never in one go: BeginClose starts the
// drain and every receive tick takes one step of it (ContinueClose), so the
// program stays responsive while an instrument keeps sending.
class Connection {
 public:
  // Messages are shown over `owner`.
  explicit Connection(wxWindow* owner);
  ~Connection();  // closes an open port without draining
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  wxSerialPort* GetPort() const { return port_; }
  // The port is open (also while it is being closed).
  bool IsOpen() const;
  // The port is being drained before it closes.
  bool IsClosing() const { return closing_; }

  // Opens the port of `settings` (8N1, hardware handshake), sets the baud
  // rate from the model flag (stored back into settings) and discards stale
  // input. True when the port is open afterwards (also when it already was);
  // false when it could not be opened. A close in progress is finished at
  // once first.
  bool Open(ConnectionSettings& settings);
  // Open, and on failure tell the user which port could not be opened and
  // why.
  bool OpenOrReport(ConnectionSettings& settings);
  // The text that tells the user why the last Open failed: the classic
  // message, the device path and the system's reason.
  wxString OpenFailureMessage(const wxString& portName) const;

  // Starts closing: from now on the input is read and dropped until the
  // input queue was found empty five times, 100 ms apart, or input kept
  // coming for kMaxDrainMs; then the port closes. Nothing waits here.
  void BeginClose();
  // One step of the drain; call it from every tick while IsClosing. True
  // when the port was closed by this step.
  bool ContinueClose();
  // Closes the port at once (a drain in progress ends).
  void CloseNow();
  // Tells the user that the device of `portName` went away and the pictures
  // are kept. The port must be closed already: the message runs an event
  // loop of its own.
  void ReportLost(const wxString& portName);

  // Every byte read from the port by the drain goes here too (the bytes the
  // receive loop reads are passed on by the loop itself).
  void SetByteSink(std::function<void(const uint8_t*, int)> sink) { sink_ = std::move(sink); }

  // The longest a drain goes on while the instrument keeps sending.
  static constexpr int kMaxDrainMs = 2000;

 private:
  using Clock = std::chrono::steady_clock;

  wxWindow* owner_;
  wxSerialPort* port_;
  std::function<void(const uint8_t*, int)> sink_;
  bool closing_ = false;
  int emptyPollsLeft_ = 0;
  Clock::time_point drainStart_;
  Clock::time_point nextPoll_;
  // errno of the last failed Open.
  int openErrno_ = 0;
};

// The system's reason why a device could not be opened, for the user:
// `error` is the errno of the failed open, `refusal` what the port found out
// about other holders and consoles. Empty when there is nothing to add.
wxString DescribeOpenFailure(int error, const SerialOpenRefusal& refusal);
