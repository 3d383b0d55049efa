#include "dump/raster_decoder.h"

#include <algorithm>
#include <utility>

#include "dump/dump_receiver.h"

namespace {

// Each row of the three-plane layout: red, green and blue planes.
constexpr uint32_t kPlaneBytes = kPlanesWidth / 8;  // 40 bytes per plane and row
constexpr uint32_t kPlanesRowBytes = 3 * kPlaneBytes;

// Moves a channel halfway toward `target`; signed, truncated toward zero as
// the instrument computes it.
constexpr int Halfway(int c, int target) { return c + (target - c) * 50 / 100; }

constexpr uint8_t Channel(int twoBits) { return static_cast<uint8_t>(twoBits * 64 + 63); }

constexpr Rgb ComputeLayout8Colour(uint8_t v) {
  int r = Channel((v >> 4) & 3);
  int g = Channel((v >> 2) & 3);
  int b = Channel(v & 3);
  switch (v >> 6) {
    case 1:  // toward yellow
      r = Halfway(r, 255);
      g = Halfway(g, 255);
      b = Halfway(b, 0);
      break;
    case 2:  // toward blue
      r = Halfway(r, 0);
      g = Halfway(g, 0);
      b = Halfway(b, 255);
      break;
    default:
      break;
  }
  return Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

struct Palette {
  Rgb colour[256];
  constexpr Palette() : colour() {
    for (int v = 0; v < 256; ++v) colour[v] = ComputeLayout8Colour(static_cast<uint8_t>(v));
  }
};
constexpr Palette kPalette;

// 0 when the bit is set, 255 when it is clear, without a branch per pixel.
inline uint8_t ClearBitIs255(uint8_t byte, int bit) {
  return static_cast<uint8_t>(((byte >> bit) & 1) - 1);
}

}  // namespace

Rgb Layout8Colour(uint8_t v) { return kPalette.colour[v]; }

RasterDecoder::RasterDecoder(int32_t width, int32_t height, int32_t bitsPerPixel)
    : bitsPerPixel_(bitsPerPixel) {
  if (width < 1 || width > kMaxDumpDimension || height < 1 || height > kMaxDumpDimension) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 255);
}

Rgb RasterDecoder::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return Rgb{255, 255, 255};
  const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 3;
  return Rgb{p[0], p[1], p[2]};
}

std::vector<uint8_t> RasterDecoder::TakePixels() {
  width_ = height_ = 0;
  return std::move(pixels_);
}

RasterDecoder::Rows RasterDecoder::Decode(const uint8_t* data, uint32_t filled) {
  if (data == nullptr || pixels_.empty() || filled <= cursor_) return Rows{};
  switch (bitsPerPixel_) {
    case 1:
      return DecodeMonochrome(data, filled);
    case 3:
      return DecodePlanes(data, filled);
    case 8:
      return DecodePacked(data, filled);
    default:
      return Rows{};
  }
}

// One bit per pixel, most significant bit leftmost; width / 8 bytes per row,
// so the pixels right of the last multiple of 8 are never drawn.
RasterDecoder::Rows RasterDecoder::DecodeMonochrome(const uint8_t* data, uint32_t filled) {
  const int32_t bytesPerRow = width_ / 8;
  Rows rows{row_, row_};
  if (bytesPerRow == 0) return rows;
  while (row_ < height_ && cursor_ < filled) {
    const int32_t n = static_cast<int32_t>(
        std::min<uint32_t>(static_cast<uint32_t>(bytesPerRow - column_), filled - cursor_));
    uint8_t* px = pixels_.data() + (static_cast<size_t>(row_) * width_ + column_ * 8) * 3;
    const uint8_t* src = data + cursor_;
    for (int32_t k = 0; k < n; ++k) {
      const uint8_t byte = src[k];
      for (int bit = 7; bit >= 0; --bit, px += 3) px[0] = px[1] = px[2] = ClearBitIs255(byte, bit);
    }
    cursor_ += static_cast<uint32_t>(n);
    column_ += n;
    rows.last = row_ + 1;
    if (column_ == bytesPerRow) {
      column_ = 0;
      ++row_;
    }
  }
  return rows;
}

// Red, green and blue planes of 40 bytes each per row of a fixed 320 x 240
// picture. A byte column is drawn only once its blue byte has arrived; pixels
// outside a smaller picture are skipped.
RasterDecoder::Rows RasterDecoder::DecodePlanes(const uint8_t* data, uint32_t filled) {
  const int32_t rowLimit = std::min(kPlanesHeight, height_);
  Rows rows{row_, row_};
  while (row_ < rowLimit) {
    const uint32_t rowStart = static_cast<uint32_t>(row_) * kPlanesRowBytes;
    const uint32_t blueStart = rowStart + 2 * kPlaneBytes;
    if (filled <= blueStart) break;
    const int32_t complete = static_cast<int32_t>(std::min(kPlaneBytes, filled - blueStart));
    const int32_t n = complete - column_;
    if (n <= 0) break;

    const uint8_t* red = data + cursor_;
    int32_t x = column_ * 8;
    uint8_t* px = pixels_.data() + (static_cast<size_t>(row_) * width_ + x) * 3;
    for (int32_t k = 0; k < n && x < width_; ++k) {
      const uint8_t r = red[k], g = red[k + kPlaneBytes], b = red[k + 2 * kPlaneBytes];
      for (int bit = 7; bit >= 0 && x < width_; --bit, ++x, px += 3) {
        px[0] = static_cast<uint8_t>(~ClearBitIs255(r, bit));
        px[1] = static_cast<uint8_t>(~ClearBitIs255(g, bit));
        px[2] = static_cast<uint8_t>(~ClearBitIs255(b, bit));
      }
      rows.last = row_ + 1;
    }
    cursor_ += static_cast<uint32_t>(n);
    column_ += n;
    if (column_ == static_cast<int32_t>(kPlaneBytes)) {
      column_ = 0;
      ++row_;
      cursor_ += 2 * kPlaneBytes;  // past the green and blue planes to the next red one
    }
  }
  return rows;
}

// One byte per pixel, width bytes per row.
RasterDecoder::Rows RasterDecoder::DecodePacked(const uint8_t* data, uint32_t filled) {
  Rows rows{row_, row_};
  while (row_ < height_ && cursor_ < filled) {
    const int32_t n = static_cast<int32_t>(
        std::min<uint32_t>(static_cast<uint32_t>(width_ - column_), filled - cursor_));
    uint8_t* px = pixels_.data() + (static_cast<size_t>(row_) * width_ + column_) * 3;
    const uint8_t* src = data + cursor_;
    for (int32_t k = 0; k < n; ++k, px += 3) {
      const Rgb c = kPalette.colour[src[k]];
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
    }
    cursor_ += static_cast<uint32_t>(n);
    column_ += n;
    rows.last = row_ + 1;
    if (column_ == width_) {
      column_ = 0;
      ++row_;
    }
  }
  return rows;
}
