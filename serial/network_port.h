#pragma once

// A port behind a serial device server, reached over TCP. Two kinds of name:
//   rfc2217://HOST:PORT  Telnet with the COM-port control option: the line
//                        settings go to the server, which sets its serial line
//                        and answers what it holds;
//   socket://HOST:PORT   raw TCP, bytes only: the line is as the server is
//                        configured, the settings are not sent.
// HOST is a name, an IPv4 address or an IPv6 address in brackets
// ("[::1]"); PORT is 1 to 65535. The scheme is matched in any letter case.
//
// The port answers like wxSerialPort: Open gives a SerialOpenResult, Read
// never waits, Write waits at most the write stall time, a closed or reset
// connection is a device that went away (Read gives -1 with errno EIO and
// IsDeviceGone() is true), and every failure sets errno.
//
// Opening never waits longer than the open time-out (5 s): BeginOpen starts
// it and ContinueOpen takes it further a bounded step at a time, so that a
// caller with an event loop can open in the background of its ticks; Open
// does both and returns when the port is open or the open failed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/serialport.h"
#include "serial/tcp_connection.h"
#include "serial/telnet_engine.h"

// A network port name taken apart.
struct NetworkPortName {
  enum Scheme { kNotNetwork = 0, kRfc2217, kSocket };
  Scheme scheme = kNotNetwork;
  std::string host;  // without the brackets of an IPv6 address
  int port = 0;
};

// What the last Open of a network port found out about a failure, beyond
// errno.
struct NetworkOpenRefusal {
  enum Reason {
    kNone = 0,
    kBadName,            // not HOST:PORT after the scheme (errno EINVAL)
    kHostNotFound,       // the name is not known (errno ENOENT); detail: the resolver's words
    kConnectionRefused,  // nothing listens there (errno ECONNREFUSED)
    kNoAnswer,           // no connection or no answer to the settings within the time
                         // (errno ETIMEDOUT)
    kConnectFailed,      // another reason the system gave (errno tells)
    kClosedByServer,     // the server ended the connection while it was opened
                         // (errno ECONNRESET)
    kNoComPortOption,    // the server declined the COM-port option (errno EPROTONOSUPPORT)
    kSettingRefused      // the server holds another value than the one asked for
                         // (errno EINVAL; setting, requested, answered)
  };
  Reason reason = kNone;
  TelnetEngine::Setting setting = TelnetEngine::kBaudRate;
  uint32_t requested = 0;  // in the COM-port option's values (see TelnetEngine)
  uint32_t answered = 0;
  // The connection itself was made (with kNoAnswer: the server took the
  // connection and did not answer in time).
  bool connected = false;
  std::string detail;
};

// Things the server did that do not stop the port from working, as bits.
enum NetworkPortWarning {
  NETWORK_WARN_DTR_NOT_CONFIRMED = 1,  // the server never answered the DTR command
  NETWORK_WARN_RTS_NOT_CONFIRMED = 2   // the same for RTS
};

// ContinueOpen's result while the open is still under way; its other results
// are those of Open.
enum { NETWORK_OPEN_IN_PROGRESS = 1 };

class wxNetworkPort : public SerialPortBase {
 public:
  wxNetworkPort();
  // Closes the port.
  ~wxNetworkPort() override;

  wxNetworkPort(const wxNetworkPort&) = delete;
  wxNetworkPort& operator=(const wxNetworkPort&) = delete;

  // "wxNetworkPort".
  const char* GetTypeName() override;

  // BeginOpen, then ContinueOpen until it is done: 0, or a SerialOpenResult
  // failure (SERIAL_OPEN_SETTINGS_ERROR when the server refused a setting or
  // the settings are invalid, SERIAL_OPEN_DEVICE_ERROR for everything else).
  int Open(const char* device, void* settings) override;
  // Starts opening: the name is checked and the connect begins. 0 when the
  // open is under way, else a failure as Open's. Open on an open (or
  // opening) port gives SERIAL_OPEN_DEVICE_ERROR with errno EBUSY.
  int BeginOpen(const char* device, const SerialSettings* settings);
  // Takes the open further, waiting at most waitMs: NETWORK_OPEN_IN_PROGRESS
  // while it goes on, 0 once the port is open, or a failure as Open's (the
  // port is then closed). Never past the open time-out after BeginOpen (and
  // a short wait for the DTR/RTS answers after the last setting was taken).
  int ContinueOpen(int waitMs);
  bool IsOpening() const { return phase_ == kConnecting || phase_ == kNegotiating; }

  // Flushes what is queued for the server (bounded), ends the connection.
  int Close() override;
  // Request 0 (a break, on rfc2217) and SER_REQ_GET_INPUT_COUNT (the bytes
  // received and not read yet, Telnet commands among them as the system
  // counts them); -1 for the others.
  int Ioctl(int request, void* arg) override;
  int IsOpen() override;
  int Read(char* buf, size_t len) override;
  int Write(const char* buf, size_t len) override;

  // The line's controls, on rfc2217 ports only (socket:// gives -1 with
  // errno EOPNOTSUPP). The DTR/RTS commands are not waited for. GetLines
  // reports the modem state the server notified last; -1 before any.
  int ChangeLines(int mask) override;
  int ClearLines(int mask) override;
  int GetLines(int* state) override;
  // "8N1 115200 rfc2217://host:2000"; socket:// ports show the settings
  // they were given, though the server's configuration rules the line.
  int GetSettingsString(char* buf, size_t size) override;
  int SendBreak(int units) override;
  // Asks the server for the rate and waits (bounded) for its answer: 0 when
  // it holds the rate, -1 with errno EINVAL when it does not or the rate is
  // not one wxSerialPort takes.
  int SetBaudRate(int baud) override;
  int SetLines(int mask) override;

  // Why the last Open failed, beyond errno.
  const NetworkOpenRefusal& GetOpenRefusal() const { return refusal_; }
  // NetworkPortWarning bits of the last successful Open.
  int GetWarnings() const { return warnings_; }
  // The full name of the last Open (GetDeviceName keeps only 31 characters).
  const std::string& GetName() const { return name_; }

  // True once the connection ended or broke while the port was open. Reset
  // by Close.
  bool IsDeviceGone() const override { return gone_; }

  // How long Write waits while the connection takes nothing (default
  // 5000 ms); 0 or less waits without limit.
  void SetWriteStallTimeout(long ms) { writeStallMs_ = ms; }
  long GetWriteStallTimeout() const { return writeStallMs_; }
  // The limit of an open, from BeginOpen (default 5000 ms).
  void SetOpenTimeout(long ms) { openTimeoutMs_ = ms; }
  long GetOpenTimeout() const { return openTimeoutMs_; }

  // The connection's socket (a POSIX descriptor) for an event loop to watch
  // for input, from the connect on; -1 before and after. Reading still goes
  // through Read.
  intptr_t GetDescriptor() const override { return tcp_.Handle(); }

  // Takes a network port name apart: false when the name has no network
  // scheme (out->scheme kNotNetwork) or is not HOST:PORT after it.
  static bool ParseName(const char* name, NetworkPortName* out);
  // True for a name that starts with a network scheme, well-formed or not.
  static bool IsNetworkPortName(const char* name);

 private:
  enum Phase { kClosed, kConnecting, kNegotiating, kOpen };

  int Fail(NetworkOpenRefusal::Reason reason, int error);
  int FailSetting(TelnetEngine::Setting setting);
  // Reads what has arrived into the engine (or pending_ on socket://),
  // waiting at most waitMs for the first bytes. 0, or -1 (errno) when the
  // connection broke.
  int Pump(int waitMs);
  // Sends what queue_ holds, waiting while the connection takes nothing for
  // at most stallMs (0: not at all; less: without limit). 0 when all went, 1
  // when some is left, -1 on a broken connection.
  int SendQueued(long stallMs);
  void QueueEngineOutput();
  // The settings as the COM-port option numbers them, sent once the server
  // took the option.
  void RequestSettings();
  bool ControlsAllowed();
  // Turns DTR and/or RTS (as `mask` names them) on or off and sends the
  // commands; the other line is left as it is.
  int SwitchLines(int mask, bool on);
  int NoteLost();

  Phase phase_;
  NetworkPortName target_;
  std::string name_;
  TcpConnection tcp_;
  TelnetEngine engine_;
  std::string pending_;  // data received and not read yet
  std::string queue_;    // bytes for the server not sent yet
  bool settingsSent_ = false;
  long openTimeoutMs_;
  long writeStallMs_;
  int64_t deadlineMs_ = 0;     // the open's limit, steady clock
  int64_t controlsDueMs_ = 0;  // until when the DTR/RTS answers are waited for
  bool gone_ = false;
  int warnings_ = 0;
  NetworkOpenRefusal refusal_;
};
