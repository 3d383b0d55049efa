#pragma once

#include <cstdint>
#include <vector>

// The three-plane layout (3 bits per pixel) has a fixed picture size,
// whatever a header announces. The decoder draws it, and the simulated
// instrument sends nothing else in that layout.
constexpr int32_t kPlanesWidth = 320;
constexpr int32_t kPlanesHeight = 240;

struct Rgb {
  uint8_t r, g, b;
};

// Colour of one byte of the 8-bit packed layout (2 bits per channel plus the
// tint modifier in bits 7-6).
Rgb Layout8Colour(uint8_t v);

// Turns the raster bytes of one dump into RGB pixels, incrementally: each call
// decodes only the bytes that arrived since the previous one, from where it
// stopped, and never rewinds, so any split of the data gives the same picture.
// Layouts: 1 (monochrome), 3 (three planes, kPlanesWidth x kPlanesHeight), 8 (packed with
// tint). Any other bits-per-pixel draws nothing. Pixels outside the picture are
// skipped; pixels never drawn stay white.
class RasterDecoder {
 public:
  // A picture of width x height pixels, all white. Dimensions outside
  // 1..kMaxDumpDimension give an empty picture (Width() and Height() 0) that
  // never draws anything.
  RasterDecoder(int32_t width, int32_t height, int32_t bitsPerPixel);

  // Rows [first, last) that changed; empty when first >= last.
  struct Rows {
    int32_t first = 0;
    int32_t last = 0;
    bool empty() const { return first >= last; }
  };

  // `data` holds the first `filled` bytes of the dump's raster: the same bytes
  // as at earlier calls, possibly more of them. Returns the rows this call drew
  // (empty when nothing new could be drawn). Bytes beyond the picture's last
  // row are ignored.
  Rows Decode(const uint8_t* data, uint32_t filled);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t BitsPerPixel() const { return bitsPerPixel_; }

  // RGB pixels, 3 bytes each, Width() per row, rows from the top.
  const uint8_t* Pixels() const { return pixels_.data(); }
  // Hands the pixels over; the decoder holds none after it and draws no
  // more (Width() and Height() 0).
  std::vector<uint8_t> TakePixels();

  // Colour of pixel (x, y); white outside the picture.
  Rgb Pixel(int32_t x, int32_t y) const;

  // Decoder position: column (a byte column in layouts 1 and 3, a pixel column
  // in layout 8), row, and the offset of the next byte to decode (layout 3:
  // the next byte of the red plane).
  int32_t Column() const { return column_; }
  int32_t Row() const { return row_; }
  uint32_t Cursor() const { return cursor_; }

 private:
  Rows DecodeMonochrome(const uint8_t* data, uint32_t filled);
  Rows DecodePlanes(const uint8_t* data, uint32_t filled);
  Rows DecodePacked(const uint8_t* data, uint32_t filled);

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bitsPerPixel_ = 0;
  int32_t column_ = 0;
  int32_t row_ = 0;
  uint32_t cursor_ = 0;
  std::vector<uint8_t> pixels_;
};
