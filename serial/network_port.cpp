/*
 * Drives a serial port that is reached over TCP, either as a raw byte stream or through Telnet's
 * COM-port option. BeginOpen checks the name and settings and starts the connection; ContinueOpen
 * is then called until it reports success or failure, and Open does both in one blocking call.
 * Incoming bytes land in pending_, after the Telnet engine has taken out its commands where the
 * scheme needs it, and Read hands them on from there. Commands and replies collect in queue_ and
 * leave through SendQueued, which Write calls before it sends data. Once the connection is lost,
 * gone_ makes further transfers fail until Close.
 */
#include "serial/network_port.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// What a server that takes the settings but not the DTR/RTS commands (a
// pseudo-terminal behind it cannot switch them) is given to answer them,
// after it answered the last setting: it handles commands in turn, so the
// answers are overdue by then.
const int kControlAnswerGraceMs = 250;
// How long SetBaudRate waits for the server's answer.
const int kRateAnswerMs = 2000;
// How long Close goes on sending what is queued.
const int kCloseFlushMs = 500;
// Bytes of input Close reads away at most, so that the system ends the
// connection in order rather than resetting it for unread data.
const size_t kCloseDiscardBytes = 1 << 20;

// The rates SetBaudRate accepts; BeginOpen takes any positive rate and leaves the verdict to the
// server.
const int kSettableRates[] = {1200,  2400,   4800,   9600,   19200,  38400,
                              57600, 115200, 230400, 460800, 921600};

// Monotonic, so that a change of the system's clock neither shortens nor stretches a deadline.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Milliseconds until the given NowMs() time, as an int for the wait calls: 0 once it has passed,
// and no more than INT_MAX.
int LeftMs(int64_t until) {
  const int64_t left = until - NowMs();
  return left > 0 ? static_cast<int>(std::min<int64_t>(left, INT_MAX)) : 0;
}

// The prefix must be in lower case, as only the text is folded. A text shorter than the prefix
// fails at its terminating zero, so nothing behind it is read.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}

// The COM-port option's numbering of the settings.
uint32_t ParityValue(int32_t parity) { return static_cast<uint32_t>(parity) + 1; }
uint32_t StopSizeValue(uint8_t stopBits) { return stopBits == 2 ? 2 : 1; }
// RTS/CTS wins when both handshakes are set, as the request carries a single value.
uint32_t FlowValue(const SerialSettings& s) { return s.rtsCts ? 3 : s.xonXoff ? 2 : 1; }

const uint8_t kControlBreakOn = 5, kControlBreakOff = 6;
const uint8_t kControlDtrOn = 8, kControlDtrOff = 9;
const uint8_t kControlRtsOn = 11, kControlRtsOff = 12;

}  // namespace

wxNetworkPort::wxNetworkPort()
    : phase_(kClosed), engine_(true), openTimeoutMs_(5000), writeStallMs_(5000) {}

// May block for a while, as Close tries to send what is still queued.
wxNetworkPort::~wxNetworkPort() { Close(); }

const char* wxNetworkPort::GetTypeName() { return "wxNetworkPort"; }

bool wxNetworkPort::IsNetworkPortName(const char* name) {
  return name && (StartsWithNoCase(name, "rfc2217://") || StartsWithNoCase(name, "socket://"));
}

bool wxNetworkPort::ParseName(const char* name, NetworkPortName* out) {
  *out = NetworkPortName();
  if (!IsNetworkPortName(name)) return false;
  const bool rfc2217 = StartsWithNoCase(name, "rfc2217://");
  out->scheme = rfc2217 ? NetworkPortName::kRfc2217 : NetworkPortName::kSocket;
  // 10 and 9 are the lengths of the two prefixes.
  const std::string rest = name + (rfc2217 ? 10 : 9);
  size_t colon;
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    // A bracket at index 1 would mean an empty host, "[]".
    if (close == std::string::npos || close < 2) return false;
    out->host = rest.substr(1, close - 1);
    if (out->host.find(':') == std::string::npos) return false;  // brackets are for IPv6
    colon = close + 1;
    if (colon >= rest.size() || rest[colon] != ':') return false;
  } else {
    // The first colon ends the host. An IPv6 address without brackets therefore fails below, as
    // the rest of it is not a plain port number.
    colon = rest.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    out->host = rest.substr(0, colon);
  }
  for (char c : out->host) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Refuses blanks, control characters and the marks of a longer URL (path, user, query,
    // fragment), none of which is supported here.
    if (u <= ' ' || c == '/' || c == '[' || c == ']' || c == '@' || c == '?' || c == '#' ||
        (c == ':' && rest[0] != '['))
      return false;
  }
  const std::string digits = rest.substr(colon + 1);
  // Five digits at most keep the sum below far from overflowing. A leading zero is refused, and
  // port 0 with it.
  if (digits.empty() || digits.size() > 5 || digits[0] == '0') return false;
  int port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return false;
  out->port = port;
  return true;
}

int wxNetworkPort::IsOpen() { return phase_ == kOpen; }

// The common end of a failed open: records the reason, drops the connection and returns to
// kClosed, so that BeginOpen can be called again. Only a refused setting gives the settings code,
// all else the device code.
int wxNetworkPort::Fail(NetworkOpenRefusal::Reason reason, int error) {
  refusal_.reason = reason;
  tcp_.Close();
  phase_ = kClosed;
  // Set last, as closing the connection may change errno.
  errno = error;
  return reason == NetworkOpenRefusal::kSettingRefused ? SERIAL_OPEN_SETTINGS_ERROR
                                                       : SERIAL_OPEN_DEVICE_ERROR;
}

// Copies the asked and the answered value out of the engine, so that the message can name both.
int wxNetworkPort::FailSetting(TelnetEngine::Setting setting) {
  refusal_.setting = setting;
  refusal_.requested = engine_.Requested(setting);
  refusal_.answered = engine_.Answer(setting);
  return Fail(NetworkOpenRefusal::kSettingRefused, EINVAL);
}

int wxNetworkPort::Open(const char* device, void* settings) {
  int result = BeginOpen(device, static_cast<const SerialSettings*>(settings));
  if (result != 0) return result;
  // Ends by itself, because ContinueOpen fails once the deadline set by BeginOpen has passed.
  do {
    result = ContinueOpen(100);
  } while (result == NETWORK_OPEN_IN_PROGRESS);
  return result;
}

// Starts an open without waiting for the negotiation: 0 means that ContinueOpen has to be called
// next. An already open or opening port is left untouched and reports EBUSY.
int wxNetworkPort::BeginOpen(const char* device, const SerialSettings* settings) {
  if (phase_ != kClosed) {
    errno = EBUSY;
    return SERIAL_OPEN_DEVICE_ERROR;
  }
  // Stored before they are checked, so a failed open keeps the new settings too.
  if (settings) settings_ = *settings;
  refusal_ = NetworkOpenRefusal();
  warnings_ = 0;
  if (!device) {
    errno = EINVAL;
    return SERIAL_OPEN_DEVICE_ERROR;
  }
  name_ = device;
  // strncpy writes no terminating zero when the name fills the buffer; the next line sets it.
  // name_ holds the uncut name.
  std::strncpy(deviceName_, device, sizeof deviceName_ - 1);
  deviceName_[sizeof deviceName_ - 1] = '\0';
  if (!ParseName(device, &target_)) return Fail(NetworkOpenRefusal::kBadName, EINVAL);
  // Checked before any connection is made. The port is still closed here, so there is nothing for
  // Fail to undo.
  if (settings_.parity < PARITY_NONE || settings_.parity > PARITY_SPACE ||
      settings_.wordLength < 5 || settings_.wordLength > 8 || settings_.baudRate <= 0) {
    errno = EINVAL;
    return SERIAL_OPEN_SETTINGS_ERROR;
  }
  pending_.clear();
  queue_.clear();
  settingsSent_ = false;
  gone_ = false;
  // A fresh engine, so that options and answers of an earlier connection do not count for this
  // one.
  engine_ = TelnetEngine(true);
  // A single deadline for the connection and the negotiation together.
  deadlineMs_ = NowMs() + std::max<long>(openTimeoutMs_, 1);
  if (tcp_.Begin(target_.host, target_.port) != 0)
    return Fail(NetworkOpenRefusal::kConnectFailed, errno);
  phase_ = kConnecting;
  return 0;
}

// Carries the open on by one step of at most about waitMs; 0 or less only looks at what is there.
// Returns 0 when the port is open, NETWORK_OPEN_IN_PROGRESS when it must be called again, and
// otherwise a failure after which the port is closed.
int wxNetworkPort::ContinueOpen(int waitMs) {
  if (phase_ == kOpen) return 0;
  if (phase_ == kClosed) {
    errno = EBADF;
    return SERIAL_OPEN_DEVICE_ERROR;
  }
  const int64_t stepEnd = NowMs() + std::max(waitMs, 0);
  if (phase_ == kConnecting) {
    const TcpConnection::Progress p = tcp_.Continue(LeftMs(std::min(stepEnd, deadlineMs_)));
    if (p == TcpConnection::kFailed) {
      // Kept at once, before another call can change errno.
      const int error = errno;
      if (tcp_.HostNotFound()) {
        refusal_.detail = tcp_.ResolverMessage();
        return Fail(NetworkOpenRefusal::kHostNotFound, ENOENT);
      }
      if (error == ECONNREFUSED) return Fail(NetworkOpenRefusal::kConnectionRefused, error);
      if (error == ETIMEDOUT) return Fail(NetworkOpenRefusal::kNoAnswer, error);
      return Fail(NetworkOpenRefusal::kConnectFailed, error);
    }
    if (p == TcpConnection::kPending) {
      if (NowMs() >= deadlineMs_) return Fail(NetworkOpenRefusal::kNoAnswer, ETIMEDOUT);
      return NETWORK_OPEN_IN_PROGRESS;
    }
    // From here on a time-out is told as a server that took the connection but did not answer.
    refusal_.connected = true;
    // A raw connection has nothing to negotiate: it is open at once, and the line settings are not
    // sent.
    if (target_.scheme == NetworkPortName::kSocket) {
      phase_ = kOpen;
      return 0;
    }
    engine_.Start();
    QueueEngineOutput();
    phase_ = kNegotiating;
  }

  // Each pass sends what is queued, takes in what has arrived, judges the state and only then
  // waits. Unsent bytes are no failure here; the next pass tries them again.
  for (;;) {
    if (SendQueued(0) < 0 || Pump(0) < 0) return Fail(NetworkOpenRefusal::kClosedByServer, ECONNRESET);
    if (!settingsSent_) {
      if (engine_.Local(TelnetEngine::kComPort) == TelnetEngine::kNo)
        return Fail(NetworkOpenRefusal::kNoComPortOption, EPROTONOSUPPORT);
      // While the option is still undecided, neither branch applies and the loop waits for more.
      // After RequestSettings the continue sends the requests before any waiting.
      if (engine_.Local(TelnetEngine::kComPort) == TelnetEngine::kYes) {
        RequestSettings();
        continue;
      }
    } else {
      bool allTaken = true;
      for (TelnetEngine::Setting s : {TelnetEngine::kBaudRate, TelnetEngine::kDataSize,
                                      TelnetEngine::kParity, TelnetEngine::kStopSize,
                                      TelnetEngine::kFlowControl}) {
        // One differing answer fails the open without waiting for the others: the data would be
        // garbled at a rate or format that was not asked for.
        if (!engine_.Answered(s)) {
          allTaken = false;
        } else if (engine_.Answer(s) != engine_.Requested(s)) {
          return FailSetting(s);
        }
      }
      if (allTaken) {
        // The grace starts once, when the last of the five settings is answered; 0 means not
        // started. If that happens at 1000 ms, the open succeeds at 1250 ms at the latest, even
        // without answers for DTR and RTS.
        if (controlsDueMs_ == 0) controlsDueMs_ = NowMs() + kControlAnswerGraceMs;
        const bool controlsAnswered =
            engine_.Answered(TelnetEngine::kDtr) && engine_.Answered(TelnetEngine::kRts);
        if (controlsAnswered || NowMs() >= controlsDueMs_) {
          // An answer other than the one asked for is a server that cannot
          // switch the line: the data flows all the same.
          if (!engine_.Answered(TelnetEngine::kDtr) ||
              engine_.Answer(TelnetEngine::kDtr) != kControlDtrOn)
            warnings_ |= NETWORK_WARN_DTR_NOT_CONFIRMED;
          if (!engine_.Answered(TelnetEngine::kRts) ||
              engine_.Answer(TelnetEngine::kRts) != kControlRtsOn)
            warnings_ |= NETWORK_WARN_RTS_NOT_CONFIRMED;
          phase_ = kOpen;
          return 0;
        }
      }
    }
    const int64_t now = NowMs();
    if (now >= deadlineMs_) return Fail(NetworkOpenRefusal::kNoAnswer, ETIMEDOUT);
    int64_t until = std::min(stepEnd, deadlineMs_);
    if (controlsDueMs_ != 0) until = std::min(until, controlsDueMs_);
    // Tested after the work, so that a call with waitMs 0 still sends, reads and judges before it
    // returns.
    if (now >= until && now >= stepEnd) return NETWORK_OPEN_IN_PROGRESS;
    if (tcp_.WaitReadable(LeftMs(until)) < 0)
      return Fail(NetworkOpenRefusal::kClosedByServer, ECONNRESET);
  }
}

void wxNetworkPort::RequestSettings() {
  // Makes the loop in ContinueOpen look at answers from now on instead of the option's state.
  settingsSent_ = true;
  controlsDueMs_ = 0;
  engine_.RequestSetting(TelnetEngine::kBaudRate, static_cast<uint32_t>(settings_.baudRate));
  engine_.RequestSetting(TelnetEngine::kDataSize, settings_.wordLength);
  engine_.RequestSetting(TelnetEngine::kParity, ParityValue(settings_.parity));
  engine_.RequestSetting(TelnetEngine::kStopSize, StopSizeValue(settings_.stopBits));
  engine_.RequestSetting(TelnetEngine::kDtr, kControlDtrOn);
  engine_.RequestSetting(TelnetEngine::kRts, kControlRtsOn);
  // Last, so that its answer comes after those of the lines.
  engine_.RequestSetting(TelnetEngine::kFlowControl, FlowValue(settings_));
  QueueEngineOutput();
}

// Only collects the bytes; SendQueued puts them on the wire. It has to follow each engine call
// that may produce a command or a reply, or those bytes stay behind in the engine.
void wxNetworkPort::QueueEngineOutput() { engine_.TakeOutput(&queue_); }

// Sends queue_ as far as the connection takes it: 0 when it is empty, 1 when bytes remain after a
// stall, -1 when the connection failed. stallMs 0 never waits, a negative value waits without
// limit.
int wxNetworkPort::SendQueued(long stallMs) {
  int64_t stallEnd = NowMs() + stallMs;
  while (!queue_.empty()) {
    const int n = tcp_.Send(queue_.data(), queue_.size());
    if (n < 0) return -1;
    if (n > 0) {
      queue_.erase(0, static_cast<size_t>(n));
      // The limit counts from the last progress, not from the start: with 5000 ms, a server that
      // takes a few bytes every 4 seconds never stalls.
      stallEnd = NowMs() + stallMs;
      continue;
    }
    if (stallMs == 0) return 1;
    const int wait = stallMs < 0 ? 1000 : LeftMs(stallEnd);
    if (stallMs > 0 && wait == 0) return 1;
    if (tcp_.WaitWritable(wait) < 0) return -1;
  }
  return 0;
}

// Takes in what has arrived, waiting up to waitMs for the first of it. 0 also when nothing came,
// -1 when the connection is lost. Data that arrives while a caller waits for an answer is kept in
// pending_ for Read.
int wxNetworkPort::Pump(int waitMs) {
  if (waitMs > 0) {
    const int ready = tcp_.WaitReadable(waitMs);
    if (ready < 0) return -1;
    if (ready == 0) return 0;
  }
  char raw[16384];
  for (;;) {
    const int n = tcp_.Receive(raw, sizeof raw);
    if (n < 0) return -1;
    if (n == 0) return 0;
    if (target_.scheme == NetworkPortName::kSocket) {
      pending_.append(raw, static_cast<size_t>(n));
    } else {
      engine_.Receive(reinterpret_cast<const uint8_t*>(raw), static_cast<size_t>(n), &pending_);
      QueueEngineOutput();
    }
    // A buffer that was not filled means nothing more was waiting; a full one may have left bytes
    // behind.
    if (static_cast<size_t>(n) < sizeof raw) return 0;
  }
}

// Marks the connection as lost and gives the caller its -1 with EIO. The phase stays kOpen, so the
// owner still has to call Close.
int wxNetworkPort::NoteLost() {
  gone_ = true;
  errno = EIO;
  return -1;
}

int wxNetworkPort::Read(char* buf, size_t len) {
  if (phase_ != kOpen) {
    errno = EBADF;
    return -1;
  }
  if (gone_) return NoteLost();
  if (len == 0) return 0;
  if (!buf) {
    errno = EINVAL;
    return -1;
  }
  // The count is returned as an int.
  if (len > static_cast<size_t>(INT_MAX)) len = INT_MAX;
  if (pending_.empty()) {
    // Replies to the server's negotiation go out with the next read.
    if (SendQueued(0) < 0) return NoteLost();
    char raw[16384];
    // Bytes that held only Telnet commands bring nothing to hand on: the
    // next ones are looked at too, as long as some are there.
    while (pending_.empty()) {
      const int n = tcp_.Receive(raw, std::min(sizeof raw, len));
      if (n < 0) return NoteLost();
      if (n == 0) return 0;
      if (target_.scheme == NetworkPortName::kSocket) {
        pending_.append(raw, static_cast<size_t>(n));
      } else {
        engine_.Receive(reinterpret_cast<const uint8_t*>(raw), static_cast<size_t>(n), &pending_);
        QueueEngineOutput();
      }
    }
  }
  // What does not fit stays for the next call: of 100 pending bytes a buffer of 64 gets 64 now and
  // 36 next time.
  const size_t n = std::min(len, pending_.size());
  std::memcpy(buf, pending_.data(), n);
  pending_.erase(0, n);
  return static_cast<int>(n);
}

// Returns the number of data bytes taken, not of the bytes on the wire, which can be more. After a
// stall it may be less than len, and the caller goes on from there.
int wxNetworkPort::Write(const char* buf, size_t len) {
  if (phase_ != kOpen) {
    errno = EBADF;
    return -1;
  }
  if (gone_) return NoteLost();
  if (len == 0) return 0;
  if (!buf) {
    errno = EINVAL;
    return -1;
  }
  if (len > static_cast<size_t>(INT_MAX)) len = INT_MAX;
  // No limit is passed on as -1, because 0 would make SendQueued give up without waiting.
  const long stall = writeStallMs_ > 0 ? writeStallMs_ : -1;
  // Commands queued before come first; a stall there is a stall of this
  // write.
  const int before = SendQueued(stall);
  if (before < 0) return NoteLost();
  // None of this call's data has been sent yet, so the caller can repeat the whole write.
  if (before > 0) {
    errno = ETIMEDOUT;
    return -1;
  }
  const bool raw = target_.scheme == NetworkPortName::kSocket;
  const size_t kChunk = 8192;
  size_t done = 0;
  std::string wire;
  while (done < len) {
    const size_t count = std::min(kChunk, len - done);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buf) + done;
    wire.clear();
    if (raw)
      wire.assign(buf + done, count);
    else
      engine_.EncodeData(bytes, count, &wire);
    size_t sent = 0;
    int64_t stallEnd = NowMs() + writeStallMs_;
    while (sent < wire.size()) {
      const int n = tcp_.Send(wire.data() + sent, wire.size() - sent);
      if (n < 0) return NoteLost();
      if (n > 0) {
        sent += static_cast<size_t>(n);
        stallEnd = NowMs() + writeStallMs_;
        continue;
      }
      // Without a limit it waits in slices of one second until there is room or the connection
      // fails.
      const int wait = writeStallMs_ > 0 ? LeftMs(stallEnd) : 1000;
      if (writeStallMs_ > 0 && wait == 0) break;
      if (tcp_.WaitWritable(wait) < 0) return NoteLost();
    }
    if (sent == wire.size()) {
      done += count;
      continue;
    }
    // Stalled: the data bytes whose wire form went out count as written; one
    // cut in the middle of its wire form counts too, and the rest of that
    // form goes out first next time.
    size_t wireAt = 0;
    size_t taken = 0;
    // Encodes byte by byte to find how far the sent part reaches. With wire forms of 1, 2 and 1
    // bytes and 2 bytes sent, the second byte is cut: its last wire byte goes to queue_, taken
    // becomes 2, and the third byte is left to the caller.
    for (; taken < count && wireAt < sent; ++taken) {
      std::string one;
      if (raw)
        one.assign(1, static_cast<char>(bytes[taken]));
      else
        engine_.EncodeData(bytes + taken, 1, &one);
      // Put at the front, ahead of any command, as a command in the middle of a wire form would
      // corrupt the stream.
      if (wireAt + one.size() > sent) queue_.insert(0, one.substr(sent - wireAt));
      wireAt += one.size();
    }
    done += taken;
    // Nothing at all went out, so it is reported as a time-out rather than as a count of 0.
    if (done == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    return static_cast<int>(done);
  }
  return static_cast<int>(done);
}

int wxNetworkPort::Close() {
  if (phase_ == kClosed) return 0;
  // Kept so that a caller that closes after a failure can still read its errno.
  const int saved = errno;
  // Only a working connection is ended in order; one that is lost or still being opened is dropped
  // at once.
  if (phase_ == kOpen && !gone_) {
    // The result does not matter, as the connection ends either way. It must come before
    // ShutdownSend, after which nothing can be sent.
    SendQueued(kCloseFlushMs);
    tcp_.ShutdownSend();
    char discard[16384];
    size_t discarded = 0;
    int n;
    while (discarded < kCloseDiscardBytes && (n = tcp_.Receive(discard, sizeof discard)) > 0)
      discarded += static_cast<size_t>(n);
  }
  tcp_.Close();
  phase_ = kClosed;
  pending_.clear();
  queue_.clear();
  gone_ = false;
  errno = saved;
  return 0;
}

int wxNetworkPort::Ioctl(int request, void* arg) {
  if (phase_ != kOpen) {
    errno = EBADF;
    return -1;
  }
  if (request == SER_REQ_SEND_BREAK) return SendBreak(0);
  if (request != SER_REQ_GET_INPUT_COUNT || !arg) {
    errno = EINVAL;
    return -1;
  }
  if (gone_) return NoteLost();
  const int waiting = tcp_.Available();
  if (waiting < 0) return -1;
  // Bytes still in the system are counted before decoding, so with the COM-port option the sum can
  // include Telnet commands that Read will not hand out.
  const size_t total = pending_.size() + static_cast<size_t>(waiting);
  *static_cast<int*>(arg) = static_cast<int>(std::min<size_t>(total, INT_MAX));
  return 0;
}

// The common check before a line or break command. errno tells the cases apart: EBADF when not
// open, EOPNOTSUPP on a raw connection, which has no way to carry such commands, and EIO when the
// connection is lost.
bool wxNetworkPort::ControlsAllowed() {
  if (phase_ != kOpen) {
    errno = EBADF;
    return false;
  }
  if (target_.scheme != NetworkPortName::kRfc2217) {
    errno = EOPNOTSUPP;
    return false;
  }
  if (gone_) {
    errno = EIO;
    return false;
  }
  return true;
}

// Sets both lines at once: a line missing from the mask is switched off, so LINE_DTR alone raises
// DTR and drops RTS. 0 means the commands were sent, not that the server carried them out.
int wxNetworkPort::ChangeLines(int mask) {
  if (!ControlsAllowed()) return -1;
  engine_.SendControl((mask & LINE_DTR) ? kControlDtrOn : kControlDtrOff);
  engine_.SendControl((mask & LINE_RTS) ? kControlRtsOn : kControlRtsOff);
  QueueEngineOutput();
  return SendQueued(writeStallMs_ > 0 ? writeStallMs_ : -1) == 0 ? 0 : -1;
}

// Touches only the lines named in the mask, unlike ChangeLines. Other bits are ignored as long as
// DTR or RTS is among them.
int wxNetworkPort::SwitchLines(int mask, bool on) {
  if (!(mask & (LINE_DTR | LINE_RTS))) {
    errno = EINVAL;
    return -1;
  }
  if (!ControlsAllowed()) return -1;
  if (mask & LINE_DTR) engine_.SendControl(on ? kControlDtrOn : kControlDtrOff);
  if (mask & LINE_RTS) engine_.SendControl(on ? kControlRtsOn : kControlRtsOff);
  QueueEngineOutput();
  return SendQueued(writeStallMs_ > 0 ? writeStallMs_ : -1) == 0 ? 0 : -1;
}

int wxNetworkPort::SetLines(int mask) { return SwitchLines(mask, true); }

int wxNetworkPort::ClearLines(int mask) { return SwitchLines(mask, false); }

int wxNetworkPort::GetLines(int* state) {
  if (!state) {
    errno = EINVAL;
    return -1;
  }
  *state = 0;
  if (!ControlsAllowed()) return -1;
  // Takes in the server's latest notices without waiting; data that comes along stays in pending_.
  if (Pump(0) < 0) return NoteLost();
  const int modem = engine_.ModemState();
  // Negative as long as no line state is known: ENODATA, with *state left at 0.
  if (modem < 0) {
    errno = ENODATA;
    return -1;
  }
  // The upper four bits hold the lines' present state: 0x90 gives CTS and DCD.
  if (modem & 0x10) *state |= LINE_CTS;
  if (modem & 0x20) *state |= LINE_DSR;
  if (modem & 0x40) *state |= LINE_RI;
  if (modem & 0x80) *state |= LINE_DCD;
  return 0;
}

// Holds the break for 250 ms per unit and blocks meanwhile: 3 units take 750 ms, 0 or less counts
// as one.
int wxNetworkPort::SendBreak(int units) {
  if (!ControlsAllowed()) return -1;
  if (units <= 0) units = 1;
  engine_.SendControl(kControlBreakOn);
  QueueEngineOutput();
  // The switch-on must be out before the sleep; left in the queue, it would go out together with
  // the switch-off and the break would have no length.
  if (SendQueued(writeStallMs_ > 0 ? writeStallMs_ : -1) != 0) return -1;
  SleepMilliseconds(units * 250);
  engine_.SendControl(kControlBreakOff);
  QueueEngineOutput();
  return SendQueued(writeStallMs_ > 0 ? writeStallMs_ : -1) == 0 ? 0 : -1;
}

// Changes the rate of the open port and waits for the server's verdict. Data that arrives
// meanwhile is kept for Read.
int wxNetworkPort::SetBaudRate(int baud) {
  if (!ControlsAllowed()) return -1;
  if (std::find(std::begin(kSettableRates), std::end(kSettableRates), baud) ==
      std::end(kSettableRates)) {
    errno = EINVAL;
    return -1;
  }
  engine_.RequestSetting(TelnetEngine::kBaudRate, static_cast<uint32_t>(baud));
  QueueEngineOutput();
  if (SendQueued(writeStallMs_ > 0 ? writeStallMs_ : -1) != 0) return -1;
  const int64_t until = NowMs() + kRateAnswerMs;
  while (!engine_.Answered(TelnetEngine::kBaudRate)) {
    // Measured against one fixed end, so that a steady flow of data cannot prolong the wait.
    const int left = LeftMs(until);
    if (left == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    if (Pump(left) < 0) return NoteLost();
  }
  if (engine_.Answer(TelnetEngine::kBaudRate) != static_cast<uint32_t>(baud)) {
    errno = EINVAL;
    return -1;
  }
  // Stored only after the server confirmed it, so that GetSettingsString goes on telling the old
  // rate after a failure.
  settings_.baudRate = baud;
  return 0;
}

int wxNetworkPort::GetSettingsString(char* buf, size_t size) {
  static const char kParityLetters[] = "NOEMS";
  // BeginOpen stores settings before checking them, so a parity out of range can be here; it is
  // shown as N rather than read past the letters.
  const int parity = settings_.parity >= PARITY_NONE && settings_.parity <= PARITY_SPACE
                         ? settings_.parity
                         : PARITY_NONE;
  const int n = std::snprintf(buf, size, "%u%c%u %ld %s", static_cast<unsigned>(settings_.wordLength),
                              kParityLetters[parity], settings_.stopBits == 2 ? 2u : 1u,
                              static_cast<long>(settings_.baudRate), name_.c_str());
  // snprintf returns the length it needed without the zero: "8N1 9600 x" is 10 characters, so a
  // buffer of 10 is too small and gives -1.
  if (n < 0 || static_cast<size_t>(n) >= size) return -1;
  return n;
}
