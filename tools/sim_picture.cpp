/*
 * Draws into RGB pictures and turns them into the text of a dump. QuantisePicture chooses the
 * layout, pads the picture where that layout has no fixed size, and hands it to one of three
 * layout functions. Each of these fills its raster through Quantise, which walks the pixels in
 * order and calls back to choose every output value. DumpStream then frames the raster as hex. A
 * layout number or plane size that does not fit yields an empty SimDump instead of an error, and
 * DumpStream would still frame that as a dump of zero size.
 */
#include "tools/sim_picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dump/raster_decoder.h"

// The cast makes the whole product size_t, so a large picture does not overflow int32_t. A
// negative width or height would turn into a huge size.
RgbPicture::RgbPicture(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3) {
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = r;
    pixels[i + 1] = g;
    pixels[i + 2] = b;
  }
}

void RgbPicture::Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  // Must come before At, which indexes the pixels without a check. Text and Line rely on this test
  // for their clipping.
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = At(x, y);
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

void RgbPicture::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g,
                          uint8_t b) {
  // Clamping first keeps the loops short for rectangles that lie mostly outside: x = -3 with w = 5
  // gives columns 0 and 1. A zero or negative size draws nothing.
  const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int32_t x1 = std::min(x + w, width), y1 = std::min(y + h, height);
  for (int32_t yy = y0; yy < y1; ++yy) {
    for (int32_t xx = x0; xx < x1; ++xx) Set(xx, yy, r, g, b);
  }
}

void RgbPicture::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t r, uint8_t g,
                      uint8_t b) {
  // Bresenham's algorithm for all directions: dx is kept positive and dy negative, so one error
  // term serves both axes. Both ends are drawn, and equal ends give one dot. From (0,0) to (2,1),
  // err starts at 1 and the dots are (0,0), (1,1) and (2,1).
  const int32_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int32_t dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy;
  for (;;) {
    Set(x0, y0, r, g, b);
    if (x0 == x1 && y0 == y1) break;
    // Taken once before either step, because the x step changes err and the y test needs the old
    // value. When both tests hold, the move is diagonal.
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

namespace {

// Rows run from the top, and the low five bits of each are the dots: 0x11 lights the two outer
// columns, 0x04 the middle one.
struct Glyph {
  char c;
  uint8_t rows[7];  // bit 4 is the leftmost dot
};

const Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
};

const Glyph* FindGlyph(char c) {
  // The table holds capitals only, so lower case is folded before the search.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kFont) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

}  // namespace

int32_t RgbPicture::Text(int32_t x, int32_t y, int32_t scale, const std::string& text, uint8_t r,
                         uint8_t g, uint8_t b) {
  for (char c : text) {
    if (const Glyph* glyph = FindGlyph(c)) {
      for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
          if (glyph->rows[row] & (0x10 >> col)) {
            FillRect(x + col * scale, y + row * scale, scale, scale, r, g, b);
          }
        }
      }
    }
    // Five dots plus one blank column, so 12 pixels at scale 2. Characters without a glyph advance
    // too, which is how spaces work.
    x += 6 * scale;
  }
  return x;
}

namespace {

// Width padded with white to whole bytes and the height 819 made 820, so
// that the receiver's byte count and row geometry match the raster exactly.
RgbPicture PadForLayout(const RgbPicture& in) {
  // Rounds up to a multiple of 8: 313 becomes 320, and 320 stays.
  const int32_t w = (in.width + 7) / 8 * 8;
  const int32_t h = in.height == 819 ? 820 : in.height;
  if (w == in.width && h == in.height) return in;
  RgbPicture out(w, h);
  for (int32_t y = 0; y < in.height; ++y) {
    // Copied row by row because output rows may be longer; what is not covered keeps the
    // constructor's white.
    std::memcpy(out.At(0, y), in.At(0, y), static_cast<size_t>(in.width) * 3);
  }
  return out;
}

// Floyd-Steinberg over `values` (`channels` floats per pixel, rows from the
// top). For each pixel, choose(x, y, wanted, got) picks the output and writes
// its channel values to `got`; with `diffuse` the difference is spread to
// the neighbours not yet visited, otherwise every pixel is chosen on its own.
template <class Choose>
void Quantise(std::vector<float>& values, int32_t w, int32_t h, int channels, bool diffuse,
              Choose choose) {
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      float* p = &values[(static_cast<size_t>(y) * w + x) * channels];
      float wanted[3];
      // Diffused error can push a value outside 0 to 255. The error below is measured from the
      // clamped value, so the excess is dropped instead of piling up.
      for (int c = 0; c < channels; ++c) wanted[c] = std::min(255.0f, std::max(0.0f, p[c]));
      float got[3];
      choose(x, y, wanted, got);
      if (!diffuse) continue;
      for (int c = 0; c < channels; ++c) {
        const float err = wanted[c] - got[c];
        // The four shares add up to 1: wanted 100 and got 0 sends 43.75 right, 18.75 below left,
        // 31.25 below and 6.25 below right. Shares that fall outside the picture are lost.
        auto spread = [&](int32_t dx, int32_t dy, float share) {
          const int32_t nx = x + dx, ny = y + dy;
          if (nx < 0 || nx >= w || ny >= h) return;
          values[(static_cast<size_t>(ny) * w + nx) * channels + c] += err * share;
        };
        spread(1, 0, 7.0f / 16);
        spread(-1, 1, 3.0f / 16);
        spread(0, 1, 5.0f / 16);
        spread(1, 1, 1.0f / 16);
      }
    }
  }
}

// Needs a width that is a multiple of 8, which PadForLayout provides; otherwise rowBytes would be
// too short for a row.
SimDump Layout1(const RgbPicture& in, bool dither) {
  SimDump dump;
  dump.width = in.width;
  dump.height = in.height;
  dump.bitsPerPixel = 1;
  const int32_t rowBytes = in.width / 8;
  dump.raster.assign(static_cast<size_t>(rowBytes) * in.height, 0);
  std::vector<float> lum(static_cast<size_t>(in.width) * in.height);
  for (size_t i = 0; i < lum.size(); ++i) {
    const uint8_t* p = &in.pixels[i * 3];
    // The weights add up to 1000, so the result stays within 0 to 255. Pure red gives 76.245 and
    // counts as black.
    lum[i] = static_cast<float>(299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000.0f;
  }
  Quantise(lum, in.width, in.height, 1, dither,
           [&](int32_t x, int32_t y, const float* wanted, float* got) {
             const bool black = wanted[0] < 128.0f;
             got[0] = black ? 0.0f : 255.0f;
             // A set bit is black, and the zeroed raster starts out white. The leftmost pixel is
             // the top bit: x = 10 sets 0x20 in byte 1 of the row.
             if (black) dump.raster[static_cast<size_t>(y) * rowBytes + x / 8] |= 0x80 >> (x % 8);
           });
  return dump;
}

SimDump Layout3(const RgbPicture& in, bool dither) {
  SimDump dump;
  dump.width = kPlanesWidth;
  dump.height = kPlanesHeight;
  dump.bitsPerPixel = 3;
  constexpr int32_t kPlaneBytes = kPlanesWidth / 8;
  dump.raster.assign(static_cast<size_t>(kPlaneBytes) * 3 * kPlanesHeight, 0);
  std::vector<float> values(in.pixels.begin(), in.pixels.end());
  Quantise(values, in.width, in.height, 3, dither,
           [&](int32_t x, int32_t y, const float* wanted, float* got) {
             for (int c = 0; c < 3; ++c) {
               const bool on = wanted[c] >= 128.0f;
               got[c] = on ? 255.0f : 0.0f;
               if (on) {
                 // Each picture row is stored as its red, green and blue plane rows in turn, and a
                 // set bit means the channel is on. With 40 bytes per plane row, x = 9, y = 1 in
                 // blue is bit 0x40 of byte 120 + 80 + 1 = 201.
                 dump.raster[static_cast<size_t>(y) * 3 * kPlaneBytes + c * kPlaneBytes + x / 8] |=
                     0x80 >> (x % 8);
               }
             }
           });
  return dump;
}

SimDump Layout8(const RgbPicture& in, bool dither) {
  SimDump dump;
  dump.width = in.width;
  dump.height = in.height;
  dump.bitsPerPixel = 8;
  dump.raster.assign(static_cast<size_t>(in.width) * in.height, 0);
  // Worked out once up front, since the search below reads all 256 entries for every pixel.
  float palette[256][3];
  for (int v = 0; v < 256; ++v) {
    const Rgb c = Layout8Colour(static_cast<uint8_t>(v));
    palette[v][0] = c.r;
    palette[v][1] = c.g;
    palette[v][2] = c.b;
  }
  std::vector<float> values(in.pixels.begin(), in.pixels.end());
  Quantise(values, in.width, in.height, 3, dither,
           [&](int32_t x, int32_t y, const float* wanted, float* got) {
             int best = 0;
             float bestDistance = 0;
             for (int v = 0; v < 256; ++v) {
               const float dr = wanted[0] - palette[v][0];
               const float dg = wanted[1] - palette[v][1];
               const float db = wanted[2] - palette[v][2];
               const float d = dr * dr + dg * dg + db * db;
               // Entry 0 seeds the search, and the strict comparison keeps the lowest value on a
               // tie.
               if (v == 0 || d < bestDistance) {
                 best = v;
                 bestDistance = d;
               }
             }
             dump.raster[static_cast<size_t>(y) * in.width + x] = static_cast<uint8_t>(best);
             for (int c = 0; c < 3; ++c) got[c] = palette[best][c];
           });
  return dump;
}

}  // namespace

SimDump QuantisePicture(const RgbPicture& picture, int bitsPerPixel, bool dither) {
  switch (bitsPerPixel) {
    case 1:
      return Layout1(PadForLayout(picture), dither);
    case 3:
      // Layout3 sizes its raster from the constants but walks the picture's own size, so a larger
      // picture would write past the end.
      if (picture.width != kPlanesWidth || picture.height != kPlanesHeight) return SimDump();
      return Layout3(picture, dither);
    case 8:
      return Layout8(PadForLayout(picture), dither);
    default:
      return SimDump();
  }
}

std::string DumpStream(const SimDump& dump) {
  char header[96];
  std::snprintf(header, sizeof header, "@BMP\nx=%d\ny=%d\nb=%d\nDATA\n", dump.width, dump.height,
                dump.bitsPerPixel);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = header;
  // Two digits per byte, plus room for the closing frame. The digits form one unbroken line, high
  // half first.
  out.reserve(out.size() + dump.raster.size() * 2 + 8);
  for (uint8_t byte : dump.raster) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  out += "\n@END\n";
  return out;
}
