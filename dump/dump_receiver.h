#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Limits on what a header may announce. A header beyond them is invalid, like
// one with a zero width: nothing is allocated from an unchecked value.
constexpr int32_t kMaxDumpDimension = 8192;            // width and height
constexpr int64_t kMaxDumpByteSize = 64 * 1024 * 1024; // raster bytes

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
  DumpReceiver();
  ~DumpReceiver();
  DumpReceiver(const DumpReceiver&) = delete;
  DumpReceiver& operator=(const DumpReceiver&) = delete;

  // Examines the bytes in order. Returns -1 when the stream broke the frame
  // (Reset before feeding again), 0 while hunting or inside header/trailer,
  // 1 inside the data section, 2 when a dump is complete. `remaining` is the
  // number of bytes of this block not examined: 0 when all were examined;
  // after an error, the bytes behind the offending byte; after a completed
  // dump, the bytes behind the final LF.
  int Feed(const uint8_t* bytes, int32_t count, int32_t& remaining);

  // Back to hunting. The buffer is released lazily, at the next byte examined;
  // the header fields keep their values.
  void Reset();

  // Read access to the raster received so far; `length` is the number of
  // bytes stored. Null with length 0 when there is no buffer. The pointer is
  // valid until the next Feed.
  const uint8_t* GetData(uint32_t& length) const;

  // Current state, 0 (error) to 17 (complete).
  int State() const { return state_; }

  DumpHeader header;

 private:
  bool ParseHeader();
  // ... implementation fields are the core's business.
  int state_ = 1;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t writePos_ = 0;
  bool highNibble_ = true;
  uint8_t partial_ = 0;
};
