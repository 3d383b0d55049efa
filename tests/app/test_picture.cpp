// The picture model without a window or display: the raster copy, the
// decoder's pixels while a dump arrives, the rows and version that tell the
// screen what changed, and the end of a dump.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "app/picture.h"
#include "app/spill_store.h"
#include "dump/printable_colours.h"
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

// The RGB pixels `d` gives, row by row.
std::vector<unsigned char> ExpectedRgb(const Dump& d) {
  std::vector<unsigned char> rgb;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const testdump::Colour c = testdump::ExpectedPixel(d, x, y, d.raster.size());
      rgb.insert(rgb.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                             static_cast<unsigned char>(c.b)});
    }
  }
  return rgb;
}

std::vector<unsigned char> RgbOf(const wxImage& image) {
  if (!image.IsOk()) return {};
  return std::vector<unsigned char>(image.GetData(),
                                    image.GetData() + size_t{3} * image.GetWidth() * image.GetHeight());
}

// A finished picture of every layout, random pixels: its compact copy holds
// them as indices (one byte a pixel at most), and whatever is made again from
// it (RGB pixels, bitmap, shown image, printable colours), also after the view
// was dropped and the copy moved into a spill store, is pixel for pixel the
// picture. What it holds shrinks with each step.
TEST(PictureTest, CompactCopyGivesTheSamePixelsInEveryForm) {
  struct Case {
    int width, height, bpp;
  };
  const Case cases[] = {{64, 40, 1}, {320, 240, 3}, {37, 23, 8}, {640, 480, 8}};
  SpillStore store;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
    const Dump d = testdump::RandomDump(c.width, c.height, c.bpp, 40u + c.bpp);
    const std::vector<unsigned char> want = ExpectedRgb(d);
    std::vector<unsigned char> printable = want;
    MakePrintable(printable.data(), want.size() / 3);
    const uint64_t pixels = uint64_t{1} * c.width * c.height;

    Picture p(d.width, d.height, d.bitsPerPixel, static_cast<int32_t>(d.ByteSize()));
    p.SetData(d.raster.data(), static_cast<uint32_t>(d.raster.size()));
    p.Decode();
    p.EndOfData(/*keepDecodedPixels=*/true);
    const CompactPixels compact = p.Compact();
    ASSERT_FALSE(compact.empty());
    EXPECT_LE(compact.Size(), pixels + 10 + 3 * 256);
    ASSERT_TRUE(p.HoldsDecodedPixels());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), p.DecodedPixels())) << "the view as decoded";

    p.DropView();
    EXPECT_FALSE(p.HoldsDecodedPixels());
    EXPECT_EQ(p.HeldBytes(), compact.Size()) << "the compact copy alone";
    EXPECT_EQ(RgbOf(p.GetBitmap().ConvertToImage()), want) << "compact -> bitmap";
    p.DropView();
    ASSERT_TRUE(p.RestorePixels());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), p.DecodedPixels())) << "compact -> RGB";

    ASSERT_TRUE(p.GiveBack(store));
    p.DropView();
    EXPECT_EQ(p.HeldBytes(), 0u);
    EXPECT_EQ(RgbOf(p.GetShownImage()), want) << "spilled -> image";
    p.SetPrintable(true);
    EXPECT_EQ(RgbOf(p.GetShownImage()), printable) << "spilled -> printable image";
    EXPECT_EQ(RgbOf(p.GetShownBitmap().ConvertToImage()), printable) << "spilled -> printable bitmap";
    p.SetPrintable(false);
    p.DropView();
    EXPECT_EQ(RgbOf(p.GetBitmap().ConvertToImage()), want) << "spilled -> bitmap";
    p.TakeBack();
    EXPECT_FALSE(p.HasGivenBack());
    EXPECT_EQ(p.Compact().Bytes(), compact.Bytes());
  }
  EXPECT_EQ(store.InUse(), 0u) << "every picture took its copy back";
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
