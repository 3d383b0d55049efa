// CompactPixels: RGB pixels to indices and a palette and back, run-length
// coded only where that is smaller, more than 256 colours kept as RGB, and a
// copy taken apart and put together again as bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "dump/compact_pixels.h"

namespace {

// `w` x `h` pixels whose colour is palette[pick(x, y)], palette made of
// `colours` distinct colours.
template <typename Pick>
std::vector<uint8_t> Picture(int w, int h, int colours, Pick pick) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int c = pick(x, y) % colours;
      rgb.push_back(static_cast<uint8_t>(c * 7));
      rgb.push_back(static_cast<uint8_t>(c >> 3));
      rgb.push_back(static_cast<uint8_t>(255 - c));
    }
  }
  return rgb;
}

TEST(CompactPixelsTest, EveryKindOfPictureComesBackPixelForPixel) {
  std::mt19937 rng(5);
  struct Case {
    std::string name;
    int w, h;
    std::vector<uint8_t> rgb;
    CompactPixels::Form form;
    double mostBytesPerPixel;  // what the copy may take
  };
  const Case cases[] = {
      {"one pixel", 1, 1, Picture(1, 1, 1, [](int, int) { return 0; }), CompactPixels::kIndices, 20},
      {"flat", 640, 480, Picture(640, 480, 1, [](int, int) { return 0; }), CompactPixels::kRunsOfIndices, 0.01},
      {"screen-like bands", 320, 240,
       Picture(320, 240, 8, [](int x, int y) { return y / 20 + (x > 300 ? 3 : 0); }),
       CompactPixels::kRunsOfIndices, 0.05},
      // Runs of every length around the coded limits: 1, 2, 3, 128 to 131,
      // 65664 and beyond.
      {"runs of many lengths", 1031, 3,
       Picture(1031, 3, 5, [](int x, int y) { return (x * x / 97 + y) % 5; }),
       CompactPixels::kRunsOfIndices, 1.0},
      {"long runs", 1000, 200,
       Picture(1000, 200, 3, [](int x, int y) { int p = y * 1000 + x; return p < 65664 ? 0 : p < 65665 + 65664 ? 1 : 2; }),
       CompactPixels::kRunsOfIndices, 0.01},
      {"random, 256 colours", 97, 61, Picture(97, 61, 256, [&](int, int) { return int(rng() % 256); }),
       CompactPixels::kIndices, 1.2},
      {"257 colours", 257, 2, Picture(257, 2, 257, [](int x, int) { return x; }), CompactPixels::kRgb,
       3.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompactPixels copy = CompactPixels::FromRgb(c.rgb.data(), c.w, c.h);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.Width(), c.w);
    EXPECT_EQ(copy.Height(), c.h);
    EXPECT_EQ(copy.HeldAs(), c.form);
    EXPECT_LE(copy.Size(), c.mostBytesPerPixel * c.w * c.h + 10 + 3 * 256) << copy.Size();
    // Straight, and through its bytes.
    const CompactPixels again = CompactPixels::FromBytes(copy.Bytes());
    for (const CompactPixels* p : {&copy, &again}) {
      std::vector<uint8_t> back(c.rgb.size(), 0x5A);
      ASSERT_TRUE(p->ToRgb(back.data()));
      EXPECT_TRUE(back == c.rgb) << "pixels differ";
    }
  }
  const CompactPixels white = CompactPixels::Filled(300, 7, 255, 255, 255);
  std::vector<uint8_t> back(300 * 7 * 3, 0);
  ASSERT_TRUE(white.ToRgb(back.data()));
  EXPECT_EQ(back, std::vector<uint8_t>(back.size(), 255));
  EXPECT_LT(white.Size(), 64u);
}

// Bytes that are no copy give an empty one; a copy cut short expands to
// nothing.
TEST(CompactPixelsTest, BrokenBytesAreNoPicture) {
  const std::vector<uint8_t> rgb = Picture(50, 4, 3, [](int x, int) { return x / 10; });
  const CompactPixels copy = CompactPixels::FromRgb(rgb.data(), 50, 4);
  ASSERT_EQ(copy.HeldAs(), CompactPixels::kRunsOfIndices);
  std::vector<uint8_t> cut(copy.Bytes().begin(), copy.Bytes().end() - 2);
  const CompactPixels shorter = CompactPixels::FromBytes(cut);
  std::vector<uint8_t> out(rgb.size());
  EXPECT_FALSE(shorter.ToRgb(out.data()));
  EXPECT_TRUE(CompactPixels::FromBytes({}).empty());
  EXPECT_TRUE(CompactPixels::FromBytes({0, 1, 0, 0, 0, 1, 0, 0, 0, 0}).empty()) << "no pixels";
  EXPECT_TRUE(CompactPixels::FromBytes({7, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 0}).empty());
  EXPECT_TRUE(CompactPixels::FromRgb(rgb.data(), 0, 4).empty());
  EXPECT_FALSE(CompactPixels().ToRgb(out.data()));
}

}  // namespace
