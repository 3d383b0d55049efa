#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

// Limits on what a header may announce. A header beyond them is invalid, like
// one with a zero width: nothing is allocated from an unchecked value.
constexpr int32_t kMaxDumpDimension = 8192;            // width and height
constexpr int64_t kMaxDumpByteSize = 64 * 1024 * 1024; // raster bytes
// The header holds three short key lines; a longer one is a frame error
// rather than memory held for a stream that never says "DATA".
constexpr size_t kMaxHeaderText = 4096;                // bytes between "@BMP" and "DATA"

// Header values of the dump being received. Keys missing from a header keep
// the value of the previous dump.
struct DumpHeader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t byteSize = 0;
  int32_t bitsPerPixel = 0;
  std::string headerText;
};

// Byte-driven state machine that finds screen dumps ("@BMP" header "DATA" LF
// hex LF "@END" LF) in a stream delivered in blocks of any size.
class DumpReceiver {
 public:
  // What Feed found. A frame ends in exactly one of two ways, kComplete or
  // kFrameError, and either way the receiver stays where it is until Reset:
  // later Feeds examine nothing and give the same result again. The other two
  // results say where the stream stands after the block: kInData inside the
  // data section (GetData may have grown), kOutsideData while hunting for a
  // frame or inside its header or trailer. The values are part of the interface:
  // callers may compare with the bare numbers.
  enum FeedResult : int {
    kFrameError = -1,
    kOutsideData = 0,
    kInData = 1,
    kComplete = 2,
  };

  // The states of a frame, in the order its bytes arrive. State() reports
  // them; they are fixed values, like the results above.
  enum ReceiverState : int {
    kStateError = 0,        // the stream broke the frame; Reset to go on
    kStateHunting = 1,      // looking for "@"
    kStateAt = 2,           // "@"
    kStateAtB = 3,          // "@B"
    kStateAtBM = 4,         // "@BM"
    kStateHeader = 5,       // after "@BMP": header keys
    kStateD = 6,            // "D"
    kStateDA = 7,           // "DA"
    kStateDAT = 8,          // "DAT"
    kStateDATA = 9,         // "DATA"
    kStateDataStart = 10,   // transient: header checked, buffer allocated
    kStateData = 11,        // hex digits
    kStateAfterData = 12,   // LF after the data
    kStateEndAt = 13,       // "@"
    kStateEndAtE = 14,      // "@E"
    kStateEndAtEN = 15,     // "@EN"
    kStateEndAtEND = 16,    // "@END"
    kStateComplete = 17,    // final LF seen; Reset to go on
  };

  DumpReceiver();
  ~DumpReceiver();
  DumpReceiver(const DumpReceiver&) = delete;
  DumpReceiver& operator=(const DumpReceiver&) = delete;

  // Examines the bytes in order and says where the stream stands (see
  // FeedResult). `remaining` is the number of bytes of this block not
  // examined: 0 when all were examined; after kFrameError, the bytes behind
  // the offending byte, or from it on when it is an "@" (see
  // OffendingByteLeft); after kComplete, the bytes behind the final LF.
  // FeedDumpBlock below does the resetting and feeding again for a caller
  // that wants every frame of a block.
  FeedResult Feed(const uint8_t* bytes, int32_t count, int32_t& remaining);

  // True when the last Feed broke a frame at an "@" and left that byte in
  // `remaining`: it is most likely the start of the next dump (the previous
  // one was cut off), so it is fed again after Reset. False after any other
  // result, and when Feed found the receiver already finished.
  bool OffendingByteLeft() const { return offendingByteLeft_; }

  // Asked once a header has been read and found valid, before anything is
  // allocated for its raster: false refuses the dump, which then ends as a
  // frame error with no buffer (the receiver hunts for the next one after
  // Reset). Without a check every valid header is taken.
  using HeaderCheck = std::function<bool(const DumpHeader& header)>;
  void SetHeaderCheck(HeaderCheck check) { headerCheck_ = std::move(check); }

  // Back to hunting. The buffer is released lazily, at the next byte examined;
  // the header fields keep their values.
  void Reset();

  // Read access to the raster received so far; `length` is the number of
  // bytes stored. Null with length 0 when there is no buffer. The pointer is
  // valid until the next Feed.
  const uint8_t* GetData(uint32_t& length) const;

  ReceiverState State() const { return state_; }

  // True from the "@" that opens a frame until the frame ends: a stream that
  // stops here was cut off in the middle of a dump. False while hunting and
  // once the frame has ended (complete or broken).
  bool InsideDump() const {
    return state_ != kStateHunting && state_ != kStateError && state_ != kStateComplete;
  }

  // The header of the dump being received, or of the last one (see
  // DumpHeader).
  const DumpHeader& Header() const { return header_; }

 private:
  bool ParseHeader();
  // ... implementation fields are the core's business.
  DumpHeader header_;
  ReceiverState state_ = kStateHunting;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t writePos_ = 0;
  bool highNibble_ = true;
  uint8_t partial_ = 0;
  bool offendingByteLeft_ = false;
  HeaderCheck headerCheck_;
};

// Receives the events of FeedDumpBlock. `event` is DumpReceiver::kComplete
// or kFrameError when a frame ended, `offset` then being the block offset of
// the byte that ended it; or kInData when the block ends inside a data
// section (GetData may have grown), `offset` then being the block's last byte. The
// receiver is seen as the event left it: its header and GetData describe that
// frame. A frame error ended by an "@" names that "@", which then opens the
// next frame. Returning false stops the feeding.
using DumpEventHandler = std::function<bool(DumpReceiver::FeedResult event, int32_t offset)>;

// Feeds a whole block through `receiver`, the way every reader of a stream
// needs it: each frame's end (complete or broken) goes to `handler`, then the
// receiver is reset and the rest of the block is fed, so one block may hold
// the end of one dump, broken frames and the start of the next. Events come in
// stream order; kInData, if any, is the last one of a block.
//
// The receiver is never left finished: afterwards it hunts or is inside a
// frame, also when the handler stopped the feeding. A receiver handed in
// finished (fed directly and not reset) is reset first, without reporting
// that frame again. Returns true when the whole block was fed; false when the
// handler stopped the feeding (the bytes behind the event's byte are left
// unexamined; an "@" that ended a frame has already opened the next one) or
// when the receiver broke its own contract (the feeding stops rather than
// loop). Null `bytes` or a count below 1 feed nothing and give
// true.
bool FeedDumpBlock(DumpReceiver& receiver, const uint8_t* bytes, int32_t count,
                   const DumpEventHandler& handler);
