// RasterDecoder: pixel rules of the three layouts, clipping, and incremental
// decoding that gives the same picture for any split of the data.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dump/raster_decoder.h"
#include "tests/common/layout8_colours.h"

namespace {

bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
bool Same(Rgb a, testcolours::Colour b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The channels go through std::to_string, which prints them as numbers; streamed directly as
// uint8_t they would come out as characters.
std::string Str(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Also the colour of a pixel that was never drawn, so the tests below read white as "no data
// reached this pixel" wherever their data would draw something else.
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// The standard fixes the output of std::mt19937, so a seed gives the same bytes on every platform
// and a failure can be repeated.
std::vector<uint8_t> Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

using testcolours::WorkedColour;
// Layout8DrawsTheWorkedColours depends on the length and order of this table: 13 entries, with
// (255, 255, 128) at index 7.
const auto& kWorked = testcolours::kLayout8Worked;

TEST(Layout8Colour, WorkedTable) {
  for (const WorkedColour& w : kWorked) {
    SCOPED_TRACE("v = " + std::to_string(w.v));
    EXPECT_TRUE(Same(Layout8Colour(w.v), w.colour)) << Str(Layout8Colour(w.v));
  }
}

// Tint rules over all 256 values: channel levels, halfway toward yellow or blue.
TEST(Layout8Colour, AllValuesFollowTheChannelAndTintRules) {
  // Plain levels are 64 * (n + 1) - 1. The tinted tables are the midpoints to 255 and to 0, halves
  // rounded up: for n = 0, (63 + 255) / 2 = 159 and 63 / 2 = 31.5, which gives 32.
  const int level[4] = {63, 127, 191, 255};
  const int towardFull[4] = {159, 191, 223, 255};
  const int towardZero[4] = {32, 64, 96, 128};
  for (int v = 0; v < 256; ++v) {
    // Two bits per field, from the top: m, red, green, blue. For example 0x7D is 01 11 11 01, so m
    // = 1, r = 3, g = 3, b = 1, and the wanted colour is (255, 255, 64).
    const int r = (v >> 4) & 3, g = (v >> 2) & 3, b = v & 3, m = v >> 6;
    Rgb want{};
    if (m == 1) {
      want = Rgb{uint8_t(towardFull[r]), uint8_t(towardFull[g]), uint8_t(towardZero[b])};
    } else if (m == 2) {
      want = Rgb{uint8_t(towardZero[r]), uint8_t(towardZero[g]), uint8_t(towardFull[b])};
    } else {
      // Both m = 0 and m = 3 land here, so 0x00 and 0xC0 give the same (63, 63, 63).
      want = Rgb{uint8_t(level[r]), uint8_t(level[g]), uint8_t(level[b])};
    }
    EXPECT_TRUE(Same(Layout8Colour(uint8_t(v)), want)) << "v = " << v << " got "
                                                      << Str(Layout8Colour(uint8_t(v)));
  }
}

TEST(RasterDecoder, Layout8DrawsTheWorkedColours) {
  std::vector<uint8_t> data;
  for (const WorkedColour& w : kWorked) data.push_back(w.v);
  RasterDecoder d(5, 3, 8);  // 13 bytes: rows 0 and 1 full, row 2 three pixels
  const RasterDecoder::Rows rows = d.Decode(data.data(), uint32_t(data.size()));
  EXPECT_EQ(rows.first, 0);
  // The end is exclusive, and row 2 counts although only three of its five pixels were drawn.
  EXPECT_EQ(rows.last, 3);
  for (size_t i = 0; i < data.size(); ++i) {
    const int x = int(i % 5), y = int(i / 5);
    EXPECT_TRUE(Same(d.Pixel(x, y), kWorked[i].colour)) << "pixel " << x << "," << y;
  }
  // No byte has arrived for these two pixels, so they keep the initial white even though their row
  // was reported.
  EXPECT_TRUE(Same(d.Pixel(3, 2), kWhite));
  EXPECT_TRUE(Same(d.Pixel(4, 2), kWhite));
  // The pixel buffer is RGB, row after row.
  const uint8_t* p = d.Pixels() + (1 * 5 + 2) * 3;
  // Pixel (2, 1) is entry 1 * 5 + 2 = 7 of the table and starts at byte 21 of the buffer.
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 128);
}

TEST(RasterDecoder, Layout1BitOrderAndColours) {
  // The highest bit is the leftmost pixel and a set bit is black: 0x80 blackens x = 0, 0x01
  // blackens x = 15. 0xF0 starts row 1, whose second byte never comes.
  const uint8_t data[] = {0x80, 0x01, 0xF0};
  RasterDecoder d(16, 2, 1);
  d.Decode(data, 3);
  EXPECT_TRUE(Same(d.Pixel(0, 0), kBlack));
  for (int x = 1; x < 8; ++x) EXPECT_TRUE(Same(d.Pixel(x, 0), kWhite)) << x;
  for (int x = 8; x < 15; ++x) EXPECT_TRUE(Same(d.Pixel(x, 0), kWhite)) << x;
  EXPECT_TRUE(Same(d.Pixel(15, 0), kBlack));
  for (int x = 0; x < 4; ++x) EXPECT_TRUE(Same(d.Pixel(x, 1), kBlack)) << x;
  // White for two reasons: x = 4..7 are clear bits of 0xF0, x = 8..15 have no data.
  for (int x = 4; x < 16; ++x) EXPECT_TRUE(Same(d.Pixel(x, 1), kWhite)) << x;
}

TEST(RasterDecoder, Layout1PixelsBeyondAMultipleOf8AreNeverDrawn) {
  // Width 12: one byte per row; pixels 8..11 stay white.
  const std::vector<uint8_t> data(3, 0xFF);
  // 12 / 8 = 1 byte per row, so three bytes reach all three rows. Rounding up to two bytes per row
  // would leave row 2 empty.
  RasterDecoder d(12, 3, 1);
  d.Decode(data.data(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_TRUE(Same(d.Pixel(x, y), kBlack)) << x << "," << y;
    for (int x = 8; x < 12; ++x) EXPECT_TRUE(Same(d.Pixel(x, y), kWhite)) << x << "," << y;
  }
  // Narrower than one byte: no whole byte per row, nothing is drawn.
  RasterDecoder narrow(5, 3, 1);
  // 5 / 8 gives a row length of 0 bytes, a case in which the decoder must neither divide by that
  // length nor loop for ever.
  EXPECT_TRUE(narrow.Decode(data.data(), 3).empty());
  EXPECT_TRUE(Same(narrow.Pixel(0, 0), kWhite));
}

TEST(RasterDecoder, Layout3PlanesMakeEightColours) {
  // One row of 320 pixels: 40 bytes of red, then 40 of green, then 40 of blue. Byte i of each
  // plane covers pixels 8 * i to 8 * i + 7.
  std::vector<uint8_t> data(120, 0);
  // Pixel x of the first 8 takes its red, green and blue bits from x's bits.
  data[0] = 0x0F;   // red: x = 4..7
  data[40] = 0x33;  // green: x = 2, 3, 6, 7
  data[80] = 0x55;  // blue: x = 1, 3, 5, 7
  data[1] = 0xFF;   // x = 8..15 red
  data[81] = 0xFF;  //            and blue: magenta
  RasterDecoder d(320, 240, 3);
  d.Decode(data.data(), 120);
  // Indexed by x, whose bits 4, 2 and 1 stand for red, green and blue: x = 5 is red and blue, so
  // (255, 0, 255).
  const Rgb want[8] = {{0, 0, 0},     {0, 0, 255},   {0, 255, 0},     {0, 255, 255},
                       {255, 0, 0},   {255, 0, 255}, {255, 255, 0},   {255, 255, 255}};
  for (int x = 0; x < 8; ++x) EXPECT_TRUE(Same(d.Pixel(x, 0), want[x])) << x << Str(d.Pixel(x, 0));
  for (int x = 8; x < 16; ++x) EXPECT_TRUE(Same(d.Pixel(x, 0), Rgb{255, 0, 255})) << x;
  // Zero bits in all three planes are drawn as black; row 1, which has no data, stays white.
  EXPECT_TRUE(Same(d.Pixel(16, 0), kBlack));
  EXPECT_TRUE(Same(d.Pixel(319, 0), kBlack));
  EXPECT_TRUE(Same(d.Pixel(0, 1), kWhite));
}

TEST(RasterDecoder, Layout3DrawsAByteOnlyWhenAllThreePlanesArrived) {
  std::vector<uint8_t> data(240, 0);
  data[0] = 0xFF;
  data[80] = 0xFF;
  RasterDecoder d(320, 240, 3);
  // 80 bytes hold the red and green planes of row 0 but no blue byte, so no pixel is complete.
  EXPECT_TRUE(d.Decode(data.data(), 80).empty());
  EXPECT_TRUE(Same(d.Pixel(0, 0), kWhite));
  // The second argument is the total filled so far, not the number of new bytes. The byte at index
  // 80 completes the first eight pixels.
  const RasterDecoder::Rows rows = d.Decode(data.data(), 81);
  EXPECT_EQ(rows.first, 0);
  EXPECT_EQ(rows.last, 1);
  for (int x = 0; x < 8; ++x) EXPECT_TRUE(Same(d.Pixel(x, 0), Rgb{255, 0, 255})) << x;
  EXPECT_TRUE(Same(d.Pixel(8, 0), kWhite));
  // The rest of row 0, then row 1 up to its blue plane.
  d.Decode(data.data(), 200);
  // 200 = 120 + 80: row 0 is complete and row 1 has red and green only, so the position waits at
  // the start of row 1.
  EXPECT_EQ(d.Row(), 1);
  EXPECT_EQ(d.Column(), 0);
  EXPECT_EQ(d.Cursor(), 120u);  // the next row's red plane
  EXPECT_TRUE(Same(d.Pixel(319, 0), kBlack));
  EXPECT_TRUE(Same(d.Pixel(0, 1), kWhite));
  d.Decode(data.data(), 203);
  // The column counts bytes, not pixels: three blue bytes of row 1 complete pixels 0..23. The
  // cursor follows the red plane, 120 + 3.
  EXPECT_EQ(d.Column(), 3);
  EXPECT_EQ(d.Cursor(), 123u);
  EXPECT_TRUE(Same(d.Pixel(23, 1), kBlack));
  EXPECT_TRUE(Same(d.Pixel(24, 1), kWhite));
}

TEST(RasterDecoder, Layout3IgnoresTheHeaderSize) {
  // A 640 x 480 announcement: only the first 28800 bytes draw, as 320 x 240.
  const std::vector<uint8_t> data(640 * 480 / 8 * 3, 0x00);
  RasterDecoder d(640, 480, 3);
  const RasterDecoder::Rows rows = d.Decode(data.data(), uint32_t(data.size()));
  EXPECT_EQ(rows.first, 0);
  EXPECT_EQ(rows.last, 240);
  EXPECT_EQ(d.Cursor(), 28800u);
  EXPECT_TRUE(Same(d.Pixel(319, 239), kBlack));
  EXPECT_TRUE(Same(d.Pixel(320, 0), kWhite));
  EXPECT_TRUE(Same(d.Pixel(0, 240), kWhite));
  // The unused bytes are still there on a second call and must not be drawn then either.
  EXPECT_TRUE(d.Decode(data.data(), uint32_t(data.size())).empty());
}

TEST(RasterDecoder, Layout3InsideASmallerPictureSkipsOutsidePixels) {
  const std::vector<uint8_t> data = Random(28800, 5);
  // The data keeps its 120 bytes per row whatever the width. Byte 12 of a plane covers x =
  // 96..103, of which only 96..99 lie inside, and the reported rows end at 50, not 240.
  RasterDecoder small(100, 50, 3);
  const RasterDecoder::Rows rows = small.Decode(data.data(), uint32_t(data.size()));
  EXPECT_EQ(rows.first, 0);
  EXPECT_EQ(rows.last, 50);
  RasterDecoder full(320, 240, 3);
  full.Decode(data.data(), uint32_t(data.size()));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x)
      ASSERT_TRUE(Same(small.Pixel(x, y), full.Pixel(x, y))) << x << "," << y;
}

TEST(RasterDecoder, BytesBeyondTheLastRowDrawNothing) {
  const std::vector<uint8_t> data(64, 0x00);
  for (int bpp : {1, 8}) {
    SCOPED_TRACE("bits per pixel " + std::to_string(bpp));
    RasterDecoder d(8, 2, bpp);
    // At 8 bits these 16 bytes fill the picture exactly; at 1 bit two bytes do, so this call
    // already carries surplus.
    d.Decode(data.data(), 16);
    EXPECT_TRUE(d.Decode(data.data(), 64).empty());
    // A finished picture leaves the row at the height, one past the last valid row.
    EXPECT_EQ(d.Row(), 2);
  }
}

TEST(RasterDecoder, OtherBitsPerPixelAndBadSizesDrawNothing) {
  const std::vector<uint8_t> data = Random(1000, 1);
  for (int bpp : {0, 2, 4, 16, 24, -1}) {
    RasterDecoder d(16, 16, bpp);
    EXPECT_TRUE(d.Decode(data.data(), 1000).empty()) << bpp;
    for (int i = 0; i < 16 * 16 * 3; ++i) ASSERT_EQ(d.Pixels()[i], 255) << bpp;
  }
  // One bad side empties both dimensions. INT32_MAX * 2 would overflow 32-bit arithmetic, so the
  // size must be refused before it is multiplied.
  const int32_t bad[][2] = {{0, 10}, {10, 0}, {-5, 10}, {8193, 1}, {1, 8193}, {INT32_MAX, 2}};
  for (const auto& wh : bad) {
    RasterDecoder d(wh[0], wh[1], 8);
    EXPECT_EQ(d.Width(), 0);
    EXPECT_EQ(d.Height(), 0);
    EXPECT_TRUE(d.Decode(data.data(), 1000).empty());
  }
  RasterDecoder d(16, 16, 8);
  EXPECT_TRUE(d.Decode(nullptr, 100).empty());
}

// Pixel of the picture straight from the layout rules, one pixel at a time.
Rgb Expected(const std::vector<uint8_t>& data, int bpp, int width, int x, int y) {
  if (bpp == 8) {
    const size_t i = size_t(y) * width + x;
    return i < data.size() ? Layout8Colour(data[i]) : kWhite;
  }
  if (bpp == 1) {
    const int bytesPerRow = width / 8;
    // The last width % 8 pixels have no bits in the data.
    if (x >= bytesPerRow * 8) return kWhite;
    const size_t i = size_t(y) * bytesPerRow + x / 8;
    if (i >= data.size()) return kWhite;
    return (data[i] >> (7 - x % 8)) & 1 ? kBlack : kWhite;
  }
  // bpp 3
  if (x >= 320 || y >= 240) return kWhite;
  const size_t red = size_t(y) * 120 + x / 8;
  // Blue comes last of the three planes, so once its byte is there, red and green are too. For x =
  // 9, y = 2 the bytes are 241, 281 and 321, and the bit is 6.
  if (red + 80 >= data.size()) return kWhite;
  const int bit = 7 - x % 8;
  return Rgb{uint8_t((data[red] >> bit) & 1 ? 255 : 0), uint8_t((data[red + 40] >> bit) & 1 ? 255 : 0),
             uint8_t((data[red + 80] >> bit) & 1 ? 255 : 0)};
}

// Decodes `data` growing by the given steps and returns the picture. With
// `checkRows`, checks that each call reports every row whose pixels it changed
// (a full comparison per call, so not for thousands of one-byte steps).
std::vector<uint8_t> DecodeInSteps(RasterDecoder& d, const std::vector<uint8_t>& data,
                                   const std::vector<uint32_t>& steps, bool checkRows = true) {
  std::vector<uint8_t> before(d.Pixels(), d.Pixels() + size_t(d.Width()) * d.Height() * 3);
  uint32_t filled = 0;
  for (uint32_t step : steps) {
    // Steps may add up to more than the data, so the fill level is capped at its size.
    filled = std::min<uint32_t>(uint32_t(data.size()), filled + step);
    const RasterDecoder::Rows rows = d.Decode(data.data(), filled);
    if (!checkRows) continue;
    const uint8_t* now = d.Pixels();
    for (int y = 0; y < d.Height(); ++y) {
      // Reported rows may change freely; only a change outside the range [first, last) is an
      // error, so a row reported without a change passes.
      if (y >= rows.first && y < rows.last) continue;
      const size_t at = size_t(y) * d.Width() * 3;
      EXPECT_TRUE(std::equal(now + at, now + at + size_t(d.Width()) * 3, before.begin() + at))
          << "row " << y << " changed but was not reported (" << rows.first << ", " << rows.last
          << ") at " << filled << " bytes";
    }
    // The next call is compared with this state, not with the blank picture, so each call has to
    // report its own changes.
    before.assign(now, now + before.size());
  }
  return std::vector<uint8_t>(d.Pixels(), d.Pixels() + size_t(d.Width()) * d.Height() * 3);
}

// `bytes` may be less or more than the picture needs: 37 x 11 at 8 bits with 300 bytes stops four
// pixels into row 8, and 16 x 4 at 1 bit uses only 8 of its 100.
struct SplitCase {
  int width, height, bpp;
  size_t bytes;
};

TEST(RasterDecoder, AnySplitGivesThePictureOfTheRules) {
  const SplitCase cases[] = {
      {320, 240, 3, 28800},  {200, 100, 3, 12000}, {640, 480, 3, 30000}, {64, 20, 1, 160},
      {61, 20, 1, 150},      {37, 11, 8, 407},     {37, 11, 8, 300},     {320, 240, 8, 76800},
      {16, 4, 1, 100},
  };
  for (const SplitCase& c : cases) {
    const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                             std::to_string(c.bpp) + ", " + std::to_string(c.bytes) + " bytes";
    SCOPED_TRACE(what);
    const std::vector<uint8_t> data = Random(c.bytes, unsigned(c.bytes));

    // The picture from a single call is checked against Expected first; after that it is the
    // reference for every split below.
    RasterDecoder whole(c.width, c.height, c.bpp);
    const std::vector<uint8_t> wholePixels = DecodeInSteps(whole, data, {uint32_t(c.bytes)});
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_TRUE(Same(whole.Pixel(x, y), Expected(data, c.bpp, c.width, x, y)))
            << "pixel " << x << "," << y << " " << Str(whole.Pixel(x, y));

    {
      SCOPED_TRACE("one byte per call");
      RasterDecoder d(c.width, c.height, c.bpp);
      // Above the 2000 byte limit the row check is off: for 320 x 240 each call would compare and
      // copy 230400 bytes, 28800 times or more.
      EXPECT_TRUE(DecodeInSteps(d, data, std::vector<uint32_t>(c.bytes, 1), c.bytes < 2000) ==
                  wholePixels);
    }
    for (unsigned seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE("random splits, seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      std::vector<uint32_t> steps;
      for (size_t total = 0; total < c.bytes;) {
        // Empty steps too: a render without new data must change nothing.
        const uint32_t s = rng() % 4 == 0 ? rng() % 700 : rng() % 9;
        // About a quarter of the steps are 0..699 bytes and can cross several rows; the rest are
        // 0..8 and stop within a row or between planes.
        steps.push_back(s);
        total += s;
      }
      // A decoder keeps its position between calls, so every split needs a fresh one.
      RasterDecoder d(c.width, c.height, c.bpp);
      EXPECT_TRUE(DecodeInSteps(d, data, steps) == wholePixels);
    }
  }
}

}  // namespace
