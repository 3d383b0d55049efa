#pragma once

// A finished picture's pixels held small: every pixel as an 8-bit index into
// a palette of at most 256 colours (every layout has no more), and the
// indices run-length coded where that makes them smaller. Instrument screens
// are mostly flat colour and shrink to a few per cent; random pixels do not
// shrink and stay plain indices, one byte a pixel. A picture of more than 256
// colours (never one the decoder makes) keeps its RGB bytes as they are.
//
// The whole copy is one byte string (Bytes()), so that it can be moved out of
// memory and back as it is.
// Plain C++: no toolkit.

#include <cstddef>
#include <cstdint>
#include <vector>

class CompactPixels {
 public:
  CompactPixels() = default;
  // The copy of `rgb`: width x height pixels, 3 bytes each, rows from the top.
  static CompactPixels FromRgb(const uint8_t* rgb, int32_t width, int32_t height);
  // A picture of one colour.
  static CompactPixels Filled(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b);
  // A copy as Bytes() gave it. Empty when `bytes` is not one (too short, or
  // its parts do not add up).
  static CompactPixels FromBytes(std::vector<uint8_t> bytes);

  bool empty() const { return bytes_.empty(); }
  void swap(CompactPixels& other) noexcept { bytes_.swap(other.bytes_); }
  int32_t Width() const;
  int32_t Height() const;
  // How the pixels are held.
  enum Form : uint8_t { kIndices = 0, kRunsOfIndices = 1, kRgb = 2 };
  Form HeldAs() const { return bytes_.empty() ? kIndices : static_cast<Form>(bytes_[0]); }
  size_t Size() const { return bytes_.size(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  // Writes the pixels into `rgb` (Width() x Height() x 3 bytes). False, and
  // `rgb` untouched beyond what was written, when the copy is empty or
  // broken.
  bool ToRgb(uint8_t* rgb) const;

 private:
  // Form, width, height (4 bytes each, little-endian), palette size - 1,
  // the palette (3 bytes a colour), then the pixels.
  std::vector<uint8_t> bytes_;
};
