#pragma once

// Terminal programs log a line end as CR LF; the instrument sends LF alone and
// the receiver takes a CR as a broken frame. For captures, a CR directly
// before an LF counts as part of the line end: this drops it, also when a
// read block ends between the two, and keeps the way back to offsets in the
// stream as it was read, for messages.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class CrLfFilter {
 public:
  // Filters the next `count` bytes of the stream, which begin at stream
  // offset `base`. Returns what goes on to the receiver: the bytes without
  // the dropped CRs, led by a CR held back from the previous block when no LF
  // followed it. A CR at the block's end is held back until the next byte is
  // known. Valid until the next call.
  const std::vector<uint8_t>& Filter(const uint8_t* bytes, size_t count, int64_t base) {
    out_.clear();
    drops_.clear();
    firstOffset_ = base;
    if (heldCr_ && count > 0) {
      heldCr_ = false;
      if (bytes[0] != kLF) {
        out_.push_back(kCR);
        firstOffset_ = base - 1;
      }
    }
    for (size_t k = 0; k < count; ++k) {
      const uint8_t b = bytes[k];
      if (heldCr_) {
        heldCr_ = false;
        if (b == kLF) {
          drops_.push_back(out_.size());
        } else {
          out_.push_back(kCR);
        }
      }
      if (b == kCR) {
        heldCr_ = true;
        continue;
      }
      out_.push_back(b);
    }
    return out_;
  }

  // At the end of the stream, which is `end` bytes long: a CR still held
  // back, or nothing.
  const std::vector<uint8_t>& Finish(int64_t end) {
    out_.clear();
    drops_.clear();
    firstOffset_ = end - 1;
    if (heldCr_) out_.push_back(kCR);
    heldCr_ = false;
    return out_;
  }

  // Stream offset of byte `i` of what the last Filter or Finish returned.
  int64_t StreamOffset(size_t i) const {
    const size_t dropped =
        static_cast<size_t>(std::upper_bound(drops_.begin(), drops_.end(), i) - drops_.begin());
    return firstOffset_ + static_cast<int64_t>(i + dropped);
  }

 private:
  static constexpr uint8_t kCR = 0x0D;
  static constexpr uint8_t kLF = 0x0A;

  bool heldCr_ = false;
  std::vector<uint8_t> out_;
  int64_t firstOffset_ = 0;    // stream offset of out_[0]
  std::vector<size_t> drops_;  // indices in out_ of the LFs whose CR was dropped in this block
};
