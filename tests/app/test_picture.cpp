// The picture model without a window or display: the raster copy, the
// decoder's pixels while a dump arrives, the rows and version that tell the
// screen what changed, and the end of a dump.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/picture.h"
#include "tests/app/receive_test_support.h"

namespace {

using testdump::Dump;

// The first mismatch between the decoded pixels and the rules for the first
// `received` bytes.
::testing::AssertionResult PixelsMatch(const Picture& p, const Dump& d, size_t received) {
  const unsigned char* px = p.DecodedPixels();
  if (!px) return ::testing::AssertionFailure() << "no decoded pixels";
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x, px += 3) {
      const testdump::Colour want = testdump::ExpectedPixel(d, x, y, received);
      if (px[0] != want.r || px[1] != want.g || px[2] != want.b)
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " after " << received << " bytes";
    }
  }
  return ::testing::AssertionSuccess();
}

// Every layout fed whole, byte by byte and in seeded random pieces: the
// pixels follow what arrived after every piece; every piece that changed
// pixels names rows that cover them and moves the version on; at the end the
// same picture, whatever the split.
TEST(PictureTest, AnySplitGivesThePixelsRowsAndVersionOfWhatArrived) {
  struct Case {
    int width, height, bpp;
  };
  const Case cases[] = {{24, 10, 1}, {37, 23, 8}, {320, 240, 3}, {640, 480, 3}};
  enum Split { kWhole, kByteByByte, kRandom };
  for (const Case& c : cases) {
    const Dump d = testdump::RandomDump(c.width, c.height, c.bpp, 7u + c.bpp);
    std::vector<unsigned char> reference;
    for (Split split : {kWhole, kByteByByte, kRandom}) {
      SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bpp
                                        << " split " << split);
      Picture p(d.width, d.height, d.bitsPerPixel, static_cast<int32_t>(d.ByteSize()));
      ASSERT_TRUE(p.HoldsDecodedPixels());
      ASSERT_TRUE(PixelsMatch(p, d, 0));
      std::mt19937 rng(static_cast<unsigned>(c.bpp));
      size_t at = 0;
      int32_t covered = 0;  // rows [0, covered) reported so far
      while (at < d.raster.size()) {
        size_t step = split == kWhole ? d.raster.size() : split == kByteByByte ? 1 : 1 + rng() % 97;
        at = std::min(d.raster.size(), at + step);
        const uint64_t before = p.Version();
        EXPECT_TRUE(p.SetData(d.raster.data(), static_cast<uint32_t>(at)));
        const Picture::Rows rows = p.Decode();
        if (rows.empty()) {
          EXPECT_EQ(p.Version(), before);
        } else {
          EXPECT_GT(p.Version(), before);
          EXPECT_LE(rows.first, covered) << "a gap above the new rows";
          covered = std::max(covered, rows.last);
        }
        EXPECT_EQ(p.ArrivedRows(), covered);
        if (split != kByteByByte || at % 61 == 0 || at == d.raster.size()) {
          ASSERT_TRUE(PixelsMatch(p, d, at)) << "after " << at << " bytes";
        }
      }
      EXPECT_EQ(p.Filled(), d.raster.size());
      const unsigned char* px = p.DecodedPixels();
      std::vector<unsigned char> pixels(px, px + static_cast<size_t>(d.width) * d.height * 3);
      if (reference.empty()) {
        reference = pixels;
      } else {
        EXPECT_TRUE(pixels == reference) << "the split changed the picture";
      }
    }
  }
}

// The raster copy holds at most the announced size and says when it changed;
// at the end of the dump it goes, the pixels stay where asked for, and
// nothing more is taken.
TEST(PictureTest, CopyIsBoundedAndEndsWithTheDump) {
  const Dump d = testdump::RandomDump(16, 4, 8, 2);  // 64 bytes
  Picture p(d.width, d.height, d.bitsPerPixel, static_cast<int32_t>(d.ByteSize()));
  std::vector<uint8_t> more(d.raster);
  more.resize(100, 0x3F);
  EXPECT_TRUE(p.SetData(more.data(), static_cast<uint32_t>(more.size())));
  EXPECT_EQ(p.Filled(), 64u);
  EXPECT_FALSE(p.SetData(more.data(), 80)) << "the same 64 bytes again";
  EXPECT_EQ(p.Decode().last, 4);
  EXPECT_TRUE(PixelsMatch(p, d, 64));

  EXPECT_TRUE(p.IsReceiving());
  p.EndOfData(/*keepDecodedPixels=*/true);
  EXPECT_FALSE(p.IsReceiving());
  EXPECT_EQ(p.Filled(), 0u);
  EXPECT_TRUE(PixelsMatch(p, d, 64)) << "the pixels stay the picture";
  const uint64_t version = p.Version();
  EXPECT_FALSE(p.SetData(more.data(), 10));
  EXPECT_TRUE(p.Decode().empty());
  EXPECT_EQ(p.Version(), version);
}

// Headers without a picture size the decoder can hold: nothing is decoded.
TEST(PictureTest, PicturesTheDecoderCannotHoldDecodeNothing) {
  struct Case {
    int width, height, bpp;
  };
  const Case cases[] = {{0, 10, 8}, {10, -1, 1}, {8193, 2, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
    Picture p(c.width, c.height, c.bpp, 1000);
    EXPECT_FALSE(p.HoldsDecodedPixels());
    EXPECT_EQ(p.DecodedPixels(), nullptr);
    std::vector<uint8_t> bytes(1000, 0x55);
    p.SetData(bytes.data(), 1000);
    EXPECT_TRUE(p.Decode().empty());
    EXPECT_EQ(p.ArrivedRows(), 0);
  }
}

}  // namespace
