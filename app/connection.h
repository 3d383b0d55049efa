#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>
#include <wx/weakref.h>

#include "app/notice_dialog.h"
#include "app/raw_capture.h"
#include "app/shortened_text.h"
#include "settings/connection_settings.h"

class SerialPortBase;
class wxNetworkPort;
class wxWindow;
struct SerialOpenRefusal;

// The program's one serial connection to the instrument: it owns the port
// (a local serial port, or a network port for rfc2217:// and socket://
// names), opens it with the instrument's line settings, drains and closes it,
// and tells the user when it cannot be opened or was lost.
//
// A network port is never waited for: Open starts its connection and every
// receive tick takes it a step further without waiting (IsConnecting
// meanwhile), until Tick reports it open or failed.
//
// Closing drains the line first, but never in one go: BeginClose starts the
// drain and every receive tick takes one step of it, so the program stays
// responsive while an instrument keeps sending. A device that goes away is
// waited for: every receive tick may try to open the same port again, once a
// second, for at most kMaxWaitForDevice. Tick takes each tick's step and
// says what came of it.
//
// Every byte read from the port, by the receive loop or by the drain, can
// go to a raw capture file as well, while the settings ask for one.
//
// A lost device and a raw capture that fails are told in notices that leave
// the program running: the window takes input and reception goes on while
// one is open. There is at most one notice of each kind; a later report of
// the same kind updates the open one.
class Connection {
 public:
  // Messages and notices are shown over `owner`.
  explicit Connection(wxWindow* owner);
  ~Connection();  // closes an open port without draining; closes its notices
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  SerialPortBase* GetPort() const { return port_.get(); }
  // The port is open (also while it is being closed).
  bool IsOpen() const;
  // The connection to a network port is being made.
  bool IsConnecting() const;
  // The port is a network port (the last Open's name was one).
  bool IsNetwork() const { return network_ != nullptr; }
  // The port is being drained before it closes.
  bool IsClosing() const { return closing_; }

  // Opens the port of `settings` (8N1, hardware handshake) and sets the baud
  // rate from the model flag (stored back into settings). Input held from
  // before the open is gone; whatever arrives from the open on is received.
  // True when the port is open afterwards (also when it already was), or,
  // for a network port, when its connection is under way (IsConnecting: the
  // ticks go on with it); false when it could not be opened. A close in
  // progress is finished at once first.
  bool Open(ConnectionSettings& settings);
  // Open, and on failure tell the user which port could not be opened and
  // why (a network connection that fails later, in a tick, is the caller's
  // to tell: OpenFailureMessage). Both start the raw capture the settings
  // ask for once the port is open; a capture file that fails is told once,
  // in a notice.
  bool OpenOrReport(ConnectionSettings& settings);
  // The text that tells the user why the last Open failed: the classic
  // message, the device path and the system's reason.
  wxString OpenFailureMessage(const wxString& portName) const;
  // The reason alone, for the status line: "connection refused"; empty when
  // there is none to tell.
  wxString OpenFailureReason() const;
  // What the user should know about a network port that opened with
  // warnings (the server did not confirm DTR/RTS); empty when there is none.
  wxString OpenWarning() const;

  // Starts closing: from now on the input is read and dropped until the
  // input queue was found empty five times, 100 ms apart, or input kept
  // coming for kMaxDrainMs; then the port closes. Nothing waits here.
  void BeginClose();
  // One step of the drain; call it from every tick while IsClosing. True
  // when the port was closed by this step.
  bool ContinueClose();
  // Closes the port at once (a drain in progress ends).
  void CloseNow();
  // Tells the user in a notice that the device of `portName` went away and
  // the pictures are kept; the notice goes by itself when the device is back.
  void ReportLost(const wxString& portName);
  // The notice of a lost device while it is open, else null.
  wxDialog* GetLostNotice() const { return lostNotice_.get(); }
  // The notice about the raw capture while it is open, else null.
  wxDialog* GetCaptureNotice() const { return captureNotice_.get(); }

  // What a receive tick did to the connection.
  enum class Outcome {
    kIdle,      // nothing changed: the port is open, closed or still waited for
    kClosed,    // the drain is over and the port closed
    kLost,      // the device went away; the port is closed and the device waited for
    kReopened,  // the device is back and the port open again
    kGaveUp,    // the device stayed away for kMaxWaitForDevice: no more waiting
    kOpened,      // the connection to a network port that Open began is made
    kOpenFailed,  // it failed (OpenFailureReason says why); the port is closed
  };
  // One receive tick: a step of the drain while closing; while open,
  // `receive` reads and handles what the port has and returns false when the
  // device went away; while connecting, a step of the connection that does
  // not wait; while waiting for the device, an attempt to open the port of
  // `settings` when one is due.
  Outcome Tick(ConnectionSettings& settings,
               const std::function<bool(SerialPortBase&)>& receive);

  // The device went away and the port is tried again once a second.
  bool IsWaitingForDevice() const { return waiting_; }
  // Waits for the device of a closed port as after a loss, without a
  // notice: the ticks try to open it once a second, for at most
  // kMaxWaitForDevice (the port's device was not there at start).
  void WaitForDevice();
  // Stops waiting for the device; false when it was not waited for.
  bool StopWaiting();
  // True the first time a device of this connection went away, false after:
  // the user is told of a loss once, later ones show in the status line.
  bool TakeFirstLoss();

  static constexpr std::chrono::seconds kMaxWaitForDevice{3600};

  // The connection's line in the status bar: "8N1 <baud> <port> <state>",
  // the state being connect, disconnect, connecting, closing or waiting for
  // the device. A socket:// port, whose line the server sets, says so in
  // place of the line settings.
  // With `fits`, a port name too long for the line is shortened in its
  // middle (ShortenInMiddle) until the line fits.
  wxString StatusText(const ConnectionSettings& settings, const TextFits& fits = {}) const;
  // The line StatusText gives for each state the connection can be in, the
  // port name whole.
  static std::vector<wxString> StatusTexts(const ConnectionSettings& settings);

  // Bytes the receive loop read, for the raw capture (nothing happens while
  // none is open); the drain's bytes go there by themselves.
  void Record(const uint8_t* bytes, int count) { capture_.Append(bytes, count); }
  // The raw capture (open while the port is, or is waited for, and the
  // settings ask for it).
  const RawCapture& GetCapture() const { return capture_; }

  // The longest a drain goes on while the instrument keeps sending.
  static constexpr int kMaxDrainMs = 2000;

 private:
  using Clock = std::chrono::steady_clock;

  // Tick without the raw capture's part.
  Outcome Step(ConnectionSettings& settings,
               const std::function<bool(SerialPortBase&)>& receive);
  // A step of the connection under way: kIdle while it goes on.
  Outcome StepConnecting(ConnectionSettings& settings);
  // The port has the device that `portName` needs.
  void UsePortFor(const wxString& portName);
  // The connection is made: the settings and the capture follow.
  void Opened(ConnectionSettings& settings);
  // The port is open: the raw capture follows the settings.
  void FollowCapture(const ConnectionSettings& settings);
  // Tells the user, once per capture, that the capture file failed.
  void ReportCaptureFailure(const wxString& what);
  // Shows `what` in the capture notice, opening it when none is open.
  void ShowCaptureNotice(const wxString& what);
  // Shows `text` in `*notice`, opening one with `title` and `icon` when none
  // is open.
  void ShowNotice(wxWeakRef<NoticeDialog>* notice, const wxString& title, const wxString& text,
                  const wxArtID& icon);

  wxWindow* owner_;
  std::unique_ptr<SerialPortBase> port_;
  // port_ as a network port, else null.
  wxNetworkPort* network_ = nullptr;
  // The baud rate the connection under way sets.
  int connectingBaud_ = 0;
  RawCapture capture_;
  bool closing_ = false;
  int emptyPollsLeft_ = 0;
  Clock::time_point drainStart_;
  Clock::time_point nextPoll_;
  // errno of the last failed Open.
  int openErrno_ = 0;
  bool waiting_ = false;
  Clock::time_point waitStart_;
  Clock::time_point nextAttempt_;
  bool lossTold_ = false;
  wxWeakRef<NoticeDialog> lostNotice_;
  wxWeakRef<NoticeDialog> captureNotice_;
};

// The system's reason why a device could not be opened, for the user:
// `error` is the errno of the failed open, `refusal` what the port found out
// about other holders and consoles. Empty when there is nothing to add.
wxString DescribeOpenFailure(int error, const SerialOpenRefusal& refusal);
