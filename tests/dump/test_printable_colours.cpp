// The printable colours against tables worked out from the rule alone (HLS
// lightness turned round, then darkened to at most luma 140), for the colours
// of the packed layout on its usual dark grey background and for the
// three-plane colours on black.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "dump/printable_colours.h"
#include "tests/common/layout8_colours.h"
#include "tests/common/printable_table.h"

namespace testcolours {
// Found by the argument's namespace, for the failure messages.
std::ostream& operator<<(std::ostream& os, const Colour& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}
}  // namespace testcolours

using testcolours::Colour;

namespace {

Colour Of(Rgb c) { return Colour{c.r, c.g, c.b}; }
Rgb ToRgb(const Colour& c) {
  return Rgb{static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)};
}

TEST(PrintableColours, Layout8ColoursOnTheirBackground) {
  const Rgb background = ToRgb(testcolours::Layout8ByRule(0x00));
  for (const testcolours::PrintedColour& c : testcolours::kLayout8Printed) {
    SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << int(c.v));
    const Colour shown = testcolours::Layout8ByRule(c.v);
    EXPECT_EQ(Of(PrintableColour(ToRgb(shown), background)), c.printed);
  }
}

TEST(PrintableColours, PlaneColoursOnBlack) {
  const struct {
    Colour shown, printed;
  } cases[] = {
      {{0, 0, 0}, {255, 255, 255}}, {{255, 255, 255}, {0, 0, 0}},   {{255, 0, 0}, {255, 0, 0}},
      {{0, 255, 0}, {0, 239, 0}},   {{0, 0, 255}, {0, 0, 255}},     {{255, 255, 0}, {158, 158, 0}},
      {{0, 255, 255}, {0, 200, 200}}, {{255, 0, 255}, {255, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.shown);
    EXPECT_EQ(Of(PrintableColour(ToRgb(c.shown), Rgb{0, 0, 0})), c.printed);
  }
}

// Over every colour of the packed layout: only the background turns white,
// nothing prints lighter than the limit, and the hue stays (the channels keep
// their order).
TEST(PrintableColours, EveryLayout8ColourKeepsItsHueAndShowsOnPaper) {
  const Rgb background = ToRgb(testcolours::Layout8ByRule(0x00));
  for (int v = 0; v < 256; ++v) {
    const Colour shown = testcolours::Layout8ByRule(static_cast<uint8_t>(v));
    if (shown == Of(background)) continue;
    SCOPED_TRACE(::testing::Message() << "byte " << v << " " << shown);
    const Colour p = Of(PrintableColour(ToRgb(shown), background));
    EXPECT_LE(0.299 * p.r + 0.587 * p.g + 0.114 * p.b, kMaxInkLuma + 0.5);
    auto order = [](int a, int b) { return (a > b) - (a < b); };
    if (!(shown.r == shown.g && shown.g == shown.b)) {
      // Rounding may make two near channels equal, never swap them.
      EXPECT_GE(order(p.r, p.g) * order(shown.r, shown.g), 0);
      EXPECT_GE(order(p.g, p.b) * order(shown.g, shown.b), 0);
      EXPECT_GE(order(p.r, p.b) * order(shown.r, shown.b), 0);
    }
  }
}

TEST(PrintableColours, PictureTakesItsBackgroundFromTheMostFrequentColour) {
  // Dark grey background with a white line and a yellow trace.
  std::vector<uint8_t> rgb;
  auto add = [&rgb](Colour c, int n) {
    for (int i = 0; i < n; ++i) rgb.insert(rgb.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
  };
  add({255, 255, 255}, 5);
  add({63, 63, 63}, 7);
  add({255, 255, 128}, 3);
  add({63, 63, 63}, 2);
  const size_t n = rgb.size() / 3;
  EXPECT_EQ(Of(MostFrequentColour(rgb.data(), n)), (Colour{63, 63, 63}));
  EXPECT_EQ(Of(MakePrintable(rgb.data(), n)), (Colour{63, 63, 63}));
  const Colour want[] = {{0, 0, 0}, {255, 255, 255}, {127, 127, 0}, {255, 255, 255}};
  const int counts[] = {5, 7, 3, 2};
  size_t at = 0;
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < counts[k]; ++i, ++at)
      EXPECT_EQ((Colour{rgb[at * 3], rgb[at * 3 + 1], rgb[at * 3 + 2]}), want[k]) << "pixel " << at;
  }

  // A picture that is light already keeps its colours; only the background
  // becomes white.
  std::vector<uint8_t> light = {230, 230, 230, 230, 230, 230, 0, 0, 0, 200, 0, 0};
  MakePrintable(light.data(), 4);
  EXPECT_EQ(light, (std::vector<uint8_t>{255, 255, 255, 255, 255, 255, 0, 0, 0, 200, 0, 0}));
  EXPECT_EQ(Of(MostFrequentColour(nullptr, 0)), (Colour{255, 255, 255}));
}

}  // namespace
