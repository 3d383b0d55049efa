#pragma once

// The client side of a Telnet connection with the COM-port control option of
// a serial device server: option negotiation, the line-setting commands and
// the server's answers, and the data stream with the Telnet commands taken
// out. Bytes in, bytes out and state; no sockets, no clock, so that every
// byte of it can be checked by a table.
//
// The engine wants binary transmission both ways and suppress-go-ahead both
// ways, and (when asked for) announces the COM-port option itself, as the
// client of a device server does. Every other option the server offers or
// asks for is declined. Negotiation follows the rule that a request already
// in the wanted state is not answered, so no two engines loop.

#include <cstddef>
#include <cstdint>
#include <string>

class TelnetEngine {
 public:
  // Protocol bytes.
  enum : uint8_t {
    kIac = 255,
    kDont = 254,
    kDo = 253,
    kWont = 252,
    kWill = 251,
    kSb = 250,
    kSe = 240
  };
  // Options.
  enum : uint8_t { kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kComPort = 44 };

  // The settings the COM-port option sets and the server answers.
  enum Setting {
    kBaudRate = 0,   // bits per second
    kDataSize,       // 5..8
    kParity,         // 1 none, 2 odd, 3 even, 4 mark, 5 space
    kStopSize,       // 1 one, 2 two, 3 one and a half
    kFlowControl,    // 1 none, 2 XON/XOFF, 3 hardware
    kDtr,            // 8 on, 9 off
    kRts,            // 11 on, 12 off
    kSettingCount
  };

  // The state of one side of an option.
  enum OptionState { kNo = 0, kYes, kAsked };

  // comPort: announce the COM-port option (WILL 44) at Start.
  explicit TelnetEngine(bool comPort);

  // Queues the opening requests: WILL/DO BINARY, WILL/DO SUPPRESS-GO-AHEAD
  // and, with the COM-port option, WILL COM-PORT-OPTION.
  void Start();

  // Takes bytes that came from the server, any split: appends the data they
  // carry to *data (doubled 0xFF undone, commands and sub-negotiations taken
  // out, CR NUL made CR while the server does not send binary) and queues
  // the replies negotiation asks for.
  void Receive(const uint8_t* bytes, size_t count, std::string* data);

  // Appends bytes for the wire that carry `count` data bytes: 0xFF doubled,
  // CR followed by NUL while this side does not send binary.
  void EncodeData(const uint8_t* bytes, size_t count, std::string* wire) const;

  // Queues the COM-port command that sets `setting` to `value` and forgets
  // an earlier answer for it. Only meaningful once the option is on.
  void RequestSetting(Setting setting, uint32_t value);
  // Queues a SET-CONTROL command whose answer is not waited for (break on 5,
  // off 6).
  void SendControl(uint8_t value);

  // Moves the bytes waiting to be sent (replies and commands) into *out.
  void TakeOutput(std::string* out);
  bool HasOutput() const { return !output_.empty(); }

  // True once the server answered the last request for `setting`; the
  // answer is its value as the server holds it.
  bool Answered(Setting setting) const { return answered_[setting]; }
  uint32_t Answer(Setting setting) const { return answers_[setting]; }
  uint32_t Requested(Setting setting) const { return requested_[setting]; }

  // Our side (WILL/WONT) and the server's side (its WILL/WONT) of an option.
  OptionState Local(uint8_t option) const { return local_[option]; }
  OptionState Remote(uint8_t option) const { return remote_[option]; }

  // The last modem state the server notified (the RFC's bit layout: 0x10
  // CTS, 0x20 DSR, 0x40 RI, 0x80 DCD), -1 before any.
  int ModemState() const { return modemState_; }

 private:
  enum ParseState { kData, kCommand, kOption, kSubnegotiation, kSubIac, kAfterCr };

  bool WantLocal(uint8_t option) const;
  bool WantRemote(uint8_t option) const;
  void Negotiate(uint8_t verb, uint8_t option);
  void Queue(uint8_t verb, uint8_t option);
  void EndSubnegotiation();
  void AppendEscaped(uint8_t byte);

  bool comPort_;
  ParseState state_ = kData;
  uint8_t verb_ = 0;
  std::string sub_;  // the sub-negotiation being read, IAC IAC undone
  std::string output_;
  OptionState local_[256];
  OptionState remote_[256];
  bool answered_[kSettingCount];
  uint32_t answers_[kSettingCount];
  uint32_t requested_[kSettingCount];
  int modemState_ = -1;
};
