/*
 * Turns the server's byte stream into plain data, tracked option states and recorded answers, and
 * builds the bytes to send back. Receive is a state machine that keeps its place between calls, so
 * a command may be split over two reads; complete verbs go to Negotiate, complete sub-negotiations
 * to EndSubnegotiation. Replies and setting requests collect in output_ until TakeOutput moves
 * them out, while EncodeData writes data straight to the caller's string. Both data directions
 * depend on the binary option, so negotiation changes how a CR is treated.
 */
#include "serial/telnet_engine.h"

#include <algorithm>

namespace {

// COM-port commands of the client; the server answers with the code + 100.
enum : uint8_t {
  kCmdSetBaudRate = 1,
  kCmdSetDataSize = 2,
  kCmdSetParity = 3,
  kCmdSetStopSize = 4,
  kCmdSetControl = 5,
  kCmdNotifyModemState = 7,
  kServerOffset = 100
};

// Sub-negotiations longer than this are read to their end but not kept: no
// answer the engine uses is that long.
const size_t kMaxSubnegotiation = 64;

}  // namespace

TelnetEngine::TelnetEngine(bool comPort) : comPort_(comPort) {
  std::fill(local_, local_ + 256, kNo);
  std::fill(remote_, remote_ + 256, kNo);
  std::fill(answered_, answered_ + kSettingCount, false);
  std::fill(answers_, answers_ + kSettingCount, 0u);
  std::fill(requested_, requested_ + kSettingCount, 0u);
}

bool TelnetEngine::WantLocal(uint8_t option) const {
  return option == kBinary || option == kSuppressGoAhead || (comPort_ && option == kComPort);
}

// A server that echoes would send our own bytes back into the data.
bool TelnetEngine::WantRemote(uint8_t option) const {
  return option == kBinary || option == kSuppressGoAhead;
}

void TelnetEngine::Queue(uint8_t verb, uint8_t option) {
  output_ += static_cast<char>(kIac);
  output_ += static_cast<char>(verb);
  output_ += static_cast<char>(option);
}

void TelnetEngine::Start() {
  // Asking only from kNo makes a second call queue nothing for options already asked or on.
  // WantRemote is false for kComPort, so that option is announced with WILL but never requested
  // with DO.
  for (uint8_t option : {kBinary, kSuppressGoAhead, kComPort}) {
    if (WantLocal(option) && local_[option] == kNo) {
      local_[option] = kAsked;
      Queue(kWill, option);
    }
    if (WantRemote(option) && remote_[option] == kNo) {
      remote_[option] = kAsked;
      Queue(kDo, option);
    }
  }
}

// A verb that matches kAsked is the server's agreement to our own request: the state becomes kYes
// and nothing is sent. From kNo the server is the one asking, so a wanted option is confirmed. A
// verb repeating kYes is dropped, which is what stops two sides from answering each other forever.
void TelnetEngine::Negotiate(uint8_t verb, uint8_t option) {
  switch (verb) {
    case kDo:
      if (local_[option] == kYes) break;
      if (!WantLocal(option)) {
        Queue(kWont, option);
        break;
      }
      if (local_[option] == kNo) Queue(kWill, option);
      local_[option] = kYes;
      break;
    case kDont:
      // A refusal of our request is not answered; a switch-off is.
      if (local_[option] == kYes) Queue(kWont, option);
      local_[option] = kNo;
      break;
    case kWill:
      if (remote_[option] == kYes) break;
      if (!WantRemote(option)) {
        Queue(kDont, option);
        break;
      }
      if (remote_[option] == kNo) Queue(kDo, option);
      remote_[option] = kYes;
      break;
    case kWont:
      if (remote_[option] == kYes) Queue(kDont, option);
      remote_[option] = kNo;
      break;
  }
}

// sub_ holds the option byte, then the command code, then the value. One cut off at
// kMaxSubnegotiation has 62 value bytes, which fits neither length accepted below, so it changes
// nothing.
void TelnetEngine::EndSubnegotiation() {
  if (sub_.size() < 2 || static_cast<uint8_t>(sub_[0]) != kComPort) return;
  const uint8_t code = static_cast<uint8_t>(sub_[1]);
  if (code < kServerOffset) return;
  const uint8_t command = static_cast<uint8_t>(code - kServerOffset);
  const std::string value = sub_.substr(2);
  auto store = [&](Setting setting, uint32_t v) {
    answered_[setting] = true;
    answers_[setting] = v;
  };
  if (command == kCmdSetBaudRate && value.size() == 4) {
    uint32_t v = 0;
    // The rate arrives most significant byte first: 00 01 C2 00 gives 115200.
    for (char c : value) v = (v << 8) | static_cast<uint8_t>(c);
    store(kBaudRate, v);
    return;
  }
  if (value.size() != 1) return;
  const uint8_t v = static_cast<uint8_t>(value[0]);
  switch (command) {
    case kCmdSetDataSize:
      store(kDataSize, v);
      break;
    case kCmdSetParity:
      store(kParity, v);
      break;
    case kCmdSetStopSize:
      store(kStopSize, v);
      break;
    case kCmdSetControl:
      // The control values come in groups; the answer belongs to the group
      // of its value.
      if (v <= 3)
        store(kFlowControl, v);
      else if (v >= 7 && v <= 9)
        store(kDtr, v);
      else if (v >= 10 && v <= 12)
        store(kRts, v);
      break;
    case kCmdNotifyModemState:
      modemState_ = v;
      break;
    default:
      break;
  }
}

// state_, verb_ and sub_ outlive the call, so the bytes may be cut anywhere, even between IAC and
// its verb.
void TelnetEngine::Receive(const uint8_t* bytes, size_t count, std::string* data) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    switch (state_) {
      case kAfterCr:
        // The CR is already in the data, so only a NUL is swallowed here. Any other byte is
        // handled as ordinary data, which also lets an IAC right after a CR start a command.
        state_ = kData;
        if (b == 0) break;  // CR NUL stands for a bare CR
        [[fallthrough]];
      case kData:
        if (b == kIac) {
          state_ = kCommand;
        } else {
          *data += static_cast<char>(b);
          if (b == '\r' && remote_[kBinary] != kYes) state_ = kAfterCr;
        }
        break;
      case kCommand:
        if (b == kIac) {
          *data += static_cast<char>(b);
          state_ = kData;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = kOption;
        } else if (b == kSb) {
          sub_.clear();
          state_ = kSubnegotiation;
        } else {
          state_ = kData;  // NOP, GA, data mark, ...: nothing in the data
        }
        break;
      case kOption:
        Negotiate(verb_, b);
        state_ = kData;
        break;
      case kSubnegotiation:
        if (b == kIac)
          state_ = kSubIac;
        else if (sub_.size() < kMaxSubnegotiation)
          sub_ += static_cast<char>(b);
        // The IAC itself is not stored yet: the next byte decides whether it was a doubled 0xFF or
        // the end.
        break;
      case kSubIac:
        if (b == kIac) {
          if (sub_.size() < kMaxSubnegotiation) sub_ += static_cast<char>(b);
          state_ = kSubnegotiation;
        } else if (b == kSe) {
          EndSubnegotiation();
          state_ = kData;
        } else {
          // A command inside an unterminated sub-negotiation ends it; the
          // command itself counts.
          EndSubnegotiation();
          state_ = kCommand;
          // Stepping back makes the loop read this byte again as a command verb. At i == 0 the
          // unsigned index wraps and the loop's ++i brings it back to 0.
          --i;
        }
        break;
    }
  }
}

void TelnetEngine::EncodeData(const uint8_t* bytes, size_t count, std::string* wire) const {
  // kAsked still counts as not binary: until the server agrees, it may take a CR as the start of a
  // pair.
  const bool crNul = local_[kBinary] != kYes;
  for (size_t i = 0; i < count; ++i) {
    *wire += static_cast<char>(bytes[i]);
    if (bytes[i] == kIac) *wire += static_cast<char>(kIac);
    if (crNul && bytes[i] == '\r') *wire += '\0';
  }
}

void TelnetEngine::AppendEscaped(uint8_t byte) {
  output_ += static_cast<char>(byte);
  if (byte == kIac) output_ += static_cast<char>(kIac);
}

// Flow control, DTR and RTS share SET-CONTROL, and their value alone tells them apart. Clearing
// answered_ first keeps an earlier answer from passing for the reply to this request; answers_
// keeps its old value until the new one arrives.
void TelnetEngine::RequestSetting(Setting setting, uint32_t value) {
  uint8_t command = kCmdSetControl;
  switch (setting) {
    case kBaudRate:
      command = kCmdSetBaudRate;
      break;
    case kDataSize:
      command = kCmdSetDataSize;
      break;
    case kParity:
      command = kCmdSetParity;
      break;
    case kStopSize:
      command = kCmdSetStopSize;
      break;
    default:
      break;
  }
  answered_[setting] = false;
  requested_[setting] = value;
  output_ += static_cast<char>(kIac);
  output_ += static_cast<char>(kSb);
  output_ += static_cast<char>(kComPort);
  output_ += static_cast<char>(command);
  if (setting == kBaudRate) {
    // Each of the four bytes is escaped separately, high byte first: a value of 255 goes out as 00
    // 00 00 FF FF, so the server does not take the FF for a command.
    for (int shift = 24; shift >= 0; shift -= 8) AppendEscaped(static_cast<uint8_t>(value >> shift));
  } else {
    AppendEscaped(static_cast<uint8_t>(value));
  }
  output_ += static_cast<char>(kIac);
  output_ += static_cast<char>(kSe);
}

// An answer carrying 5 or 6 belongs to none of the groups in EndSubnegotiation, so sending a break
// leaves the recorded settings alone.
void TelnetEngine::SendControl(uint8_t value) {
  const char command[] = {static_cast<char>(kIac),    static_cast<char>(kSb),
                          static_cast<char>(kComPort), static_cast<char>(kCmdSetControl),
                          static_cast<char>(value),    static_cast<char>(kIac),
                          static_cast<char>(kSe)};
  output_.append(command, sizeof command);
}

// Appends to what *out already holds, and clears the queue so that no reply is sent twice.
void TelnetEngine::TakeOutput(std::string* out) {
  out->append(output_);
  output_.clear();
}
