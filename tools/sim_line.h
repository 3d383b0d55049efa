#pragma once

// Where the simulator's bytes go: a pseudo-terminal that a receiver opens
// through a symbolic link, a serial device, or a file.

#include <csignal>
#include <cstddef>
#include <memory>
#include <string>

#include <wx/string.h>

// The number of the signal that asked the simulator to stop (SIGINT,
// SIGTERM, SIGHUP), 0 while none did. Every wait of a line gives up once it
// is set.
extern volatile std::sig_atomic_t g_stopSignal;

// Installs handlers that set g_stopSignal. They do not restart system calls,
// so a blocked wait returns at once.
void InstallStopHandlers();

// Sleeps until the monotonic time `until` (seconds, as MonotonicSeconds
// gives). Returns false when a stop signal cut it short.
bool SleepUntil(double until);
double MonotonicSeconds();

class SimLine {
 public:
  enum Result {
    kOk,
    kHangup,   // the reader went away (pseudo-terminal only); it may come back
    kStopped,  // a stop signal arrived
    kFailed    // the line is unusable; Error() says why
  };

  virtual ~SimLine();

  // Returns once somebody can receive. Only the pseudo-terminal waits: for a
  // process to open its other side. `waiting` is called once before the wait
  // when there is nobody yet.
  virtual Result WaitForReader(void (*waiting)(const SimLine&)) {
    (void)waiting;
    return kOk;
  }
  // Hands all `size` bytes to the line, unless the result is not kOk.
  virtual Result Write(const char* data, size_t size) = 0;
  // After a hang-up in the middle of a dump: drops the part of it that the
  // reader left unread, so the next reader does not start with a torn dump.
  virtual void DiscardUnread() {}
  // After the last dump: returns when the reader has closed the line
  // (pseudo-terminal; `lingering` is called once before that wait), the
  // device has sent everything (serial port), or the file is complete.
  virtual Result Finish(void (*lingering)(const SimLine&)) = 0;

  // The line as the user named it.
  const wxString& Name() const { return name_; }
  const wxString& Error() const { return error_; }

 protected:
  Result Fail(const wxString& text) {
    error_ = text;
    return kFailed;
  }
  wxString name_;
  wxString error_;
};

// A pseudo-terminal in raw mode whose slave side `link` points to. An existing
// symbolic link at `link` is replaced; any other file there is an error. The
// link is removed when the line is destroyed. Null with `error` set on failure.
std::unique_ptr<SimLine> OpenPtyLine(const std::string& link, wxString& error);

// The serial device `path` (8N1, `baud`, hardware handshake if `rtsCts`),
// opened exclusively through the serial library.
std::unique_ptr<SimLine> OpenPortLine(const std::string& path, int baud, bool rtsCts,
                                      wxString& error);

// The file `path`, created or truncated; "-" is standard output.
std::unique_ptr<SimLine> OpenFileLine(const std::string& path, wxString& error);

// Writes `bytes` to `line`; with `bytesPerSecond` > 0 no faster than that
// rate, in slices of about 10 ms, on a schedule that a slow write catches up
// on. 0 writes at once.
SimLine::Result SendPaced(SimLine& line, const std::string& bytes, double bytesPerSecond);
