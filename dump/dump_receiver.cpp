#include "dump/dump_receiver.h"

#include <limits>
#include <new>
#include <string>

namespace {

constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kNotHex = 0xFF;

// Value of each byte as a hex digit, kNotHex for the others. A table keeps
// the data loop, which sees nearly every byte of a dump, free of branches on
// character classes.
struct HexTable {
  uint8_t value[256];
  constexpr HexTable() : value() {
    for (int c = 0; c < 256; ++c) value[c] = kNotHex;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<uint8_t>(c - 'a' + 10);
  }
};
constexpr HexTable kHex;

bool IsHeaderByte(uint8_t b) {
  return b == kLF || b == '=' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
         (b >= 'a' && b <= 'z');
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Looks up `key` (the first occurrence, anywhere in the text) and reads the
// decimal number behind it the way strtol would: leading white space skipped,
// conversion stopping at the first non-digit, no digits giving 0. Returns false
// when the key is absent. A number that does not fit a 32-bit field yields 0,
// which no valid header has.
bool ReadKey(const std::string& text, const char* key, int32_t& value) {
  const std::string::size_type at = text.find(key);
  if (at == std::string::npos) return false;
  std::string::size_type i = at + 2;
  while (i < text.size() && IsSpace(text[i])) ++i;
  int64_t number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + (text[i] - '0');
    if (number > std::numeric_limits<int32_t>::max()) {
      value = 0;
      return true;
    }
  }
  value = static_cast<int32_t>(number);
  return true;
}

}  // namespace

DumpReceiver::DumpReceiver() = default;
DumpReceiver::~DumpReceiver() = default;

void DumpReceiver::Reset() { state_ = kStateHunting; }

const uint8_t* DumpReceiver::GetData(uint32_t& length) const {
  if (!buffer_) {
    length = 0;
    return nullptr;
  }
  length = writePos_;
  return buffer_.get();
}

bool DumpReceiver::ParseHeader() {
  ReadKey(header_.headerText, "x=", header_.width);
  ReadKey(header_.headerText, "y=", header_.height);
  ReadKey(header_.headerText, "b=", header_.bitsPerPixel);

  bool valid = header_.width > 0 && header_.height > 0 && header_.bitsPerPixel > 0 &&
               header_.width <= kMaxDumpDimension && header_.height <= kMaxDumpDimension;
  // The instrument announces one line short of its 820-line screen.
  if (valid && header_.height == 819) header_.height = 820;

  // The values are unchecked: width x height always fits 64 bits, the factor
  // of bitsPerPixel need not. -1 stands for a size no field could hold.
  const int64_t eighths = (static_cast<int64_t>(header_.width) * header_.height) >> 3;
  const int64_t bits = header_.bitsPerPixel;
  int64_t size = -1;
  if (eighths == 0 || bits == 0) {
    size = 0;
  } else if (eighths > 0 && bits > 0 && eighths <= std::numeric_limits<int64_t>::max() / bits) {
    size = eighths * bits;
  }
  if (size < 0 || size > kMaxDumpByteSize) valid = false;
  header_.byteSize =
      (size >= 0 && size <= std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(size) : 0;
  return valid;
}

// The states advance one byte at a time; only the data section, which is
// nearly all of a dump, has a loop of its own that runs through a whole run
// of hex digits.
DumpReceiver::FeedResult DumpReceiver::Feed(const uint8_t* bytes, int32_t count,
                                              int32_t& remaining) {
  if (bytes == nullptr || count < 0) count = 0;
  offendingByteLeft_ = false;
  int32_t i = 0;
  while (i < count) {
    if (state_ == kStateError) {
      remaining = count - i;
      return kFrameError;
    }
    if (state_ == kStateComplete) {
      remaining = count - i;
      return kComplete;
    }

    if (state_ == kStateData) {
      // Hex digits, two per byte, high nibble first.
      const uint32_t capacity = static_cast<uint32_t>(header_.byteSize);
      uint8_t* const out = buffer_.get();
      while (i < count) {
        const uint8_t v = kHex.value[bytes[i]];
        if (v == kNotHex) break;
        ++i;
        if (highNibble_) {
          partial_ = static_cast<uint8_t>(v << 4);
          highNibble_ = false;
        } else {
          highNibble_ = true;
          if (writePos_ >= capacity) {  // more data than announced
            state_ = kStateError;
            break;
          }
          out[writePos_++] = static_cast<uint8_t>(partial_ | v);
        }
      }
      if (i < count && state_ == kStateData) {
        state_ = bytes[i] == kLF ? kStateAfterData : kStateError;
        if (state_ == kStateError && bytes[i] == '@') {
          offendingByteLeft_ = true;  // a cut-off dump: the next one starts here
        } else {
          ++i;
        }
      }
      continue;
    }

    const uint8_t b = bytes[i++];
    switch (state_) {
      case kStateHunting:
        buffer_.reset();
        writePos_ = 0;
        if (b == '@') state_ = kStateAt;
        break;
      case kStateAt:
        state_ = b == 'B' ? kStateAtB : kStateError;
        break;
      case kStateAtB:
        state_ = b == 'M' ? kStateAtBM : kStateError;
        break;
      case kStateAtBM:
        if (b == 'P') {
          state_ = kStateHeader;
          header_.headerText.clear();
        } else {
          state_ = kStateError;
        }
        break;
      case kStateHeader:
        if (!IsHeaderByte(b)) {
          state_ = kStateError;
        } else if (b == 'D') {
          state_ = kStateD;
        } else if (header_.headerText.size() >= kMaxHeaderText) {
          // Give the memory back at once: clear() would keep the capacity for as
          // long as the receiver lives.
          std::string().swap(header_.headerText);
          state_ = kStateError;
        } else {
          header_.headerText.push_back(static_cast<char>(b));
        }
        break;
      case kStateD:
        state_ = b == 'A' ? kStateDA : kStateError;
        break;
      case kStateDA:
        state_ = b == 'T' ? kStateDAT : kStateError;
        break;
      case kStateDAT:
        state_ = b == 'A' ? kStateDATA : kStateError;
        break;
      case kStateDATA:
        if (b != kLF) {
          state_ = kStateError;
          break;
        }
        state_ = kStateDataStart;
        if (!ParseHeader() || (headerCheck_ && !headerCheck_(header_))) {
          state_ = kStateError;
          break;
        }
        // The size is checked against the limits above; an allocation that
        // still fails is a frame error rather than a write through null.
        buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(header_.byteSize)]);
        if (!buffer_) {
          state_ = kStateError;
          break;
        }
        writePos_ = 0;
        highNibble_ = true;
        partial_ = 0;
        state_ = kStateData;
        break;
      case kStateAfterData:
        state_ = b == '@' ? kStateEndAt : kStateError;
        break;
      case kStateEndAt:
        state_ = b == 'E' ? kStateEndAtE : kStateError;
        break;
      case kStateEndAtE:
        state_ = b == 'N' ? kStateEndAtEN : kStateError;
        break;
      case kStateEndAtEN:
        state_ = b == 'D' ? kStateEndAtEND : kStateError;
        break;
      case kStateEndAtEND:
        state_ = b == kLF ? kStateComplete : kStateError;
        break;
      default:
        state_ = kStateError;
        break;
    }
    // An "@" that breaks a frame is where the next dump begins when the
    // previous one was cut off: it stays for the next frame instead of being
    // lost with the broken one. Hunting takes it without an error, so feeding
    // it again after Reset always gets further.
    if (state_ == kStateError && b == '@') {
      --i;
      offendingByteLeft_ = true;
    }
  }

  remaining = 0;
  switch (state_) {
    case kStateError:
      return kFrameError;
    case kStateData:
      return kInData;
    case kStateComplete:
      return kComplete;
    default:
      return kOutsideData;
  }
}

bool FeedDumpBlock(DumpReceiver& receiver, const uint8_t* bytes, int32_t count,
                   const DumpEventHandler& handler) {
  if (bytes == nullptr || count < 1) return true;
  int32_t at = 0;  // block offset of the next byte to feed
  // A frame end with nothing examined is allowed once in a row: the receiver
  // came in finished. A second one would never end.
  bool stalled = false;
  while (at < count) {
    int32_t remaining = 0;
    const DumpReceiver::FeedResult result = receiver.Feed(bytes + at, count - at, remaining);
    if (remaining < 0 || remaining > count - at) return false;
    const int32_t examined = count - at - remaining;
    at += examined;
    const bool ended = result == DumpReceiver::kComplete || result == DumpReceiver::kFrameError;
    if (!ended) {
      if (result == DumpReceiver::kInData && examined > 0) handler(result, at - 1);
      return at == count;
    }
    // An "@" that broke the frame was left for the next one: it is the
    // offending byte, and the first byte fed after the reset.
    const bool atLeft = result == DumpReceiver::kFrameError && receiver.OffendingByteLeft();
    if (examined == 0) {
      // Nothing examined: a receiver handed in finished, or an "@" at the
      // block's start that broke the frame. The reset receiver takes that "@"
      // in any case, so a second such end in a row would never end.
      if (stalled) return false;
      stalled = true;
      if (!atLeft) {
        receiver.Reset();
        continue;
      }
    } else {
      stalled = false;
    }
    const bool goOn = handler(result, atLeft ? at : at - 1);
    // What follows a finished or broken dump may already be the next one.
    receiver.Reset();
    if (!goOn) {
      // Everything up to the event's byte is examined, the "@" too: the
      // receiver stands inside the frame it opened.
      if (atLeft) receiver.Feed(bytes + at, 1, remaining);
      return false;
    }
  }
  return true;
}
