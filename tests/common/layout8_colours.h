#pragma once

// The colours of the packed 8-bit layout as the tests know them, written here
// from the layout's rules and never taken from the program's decoder: a fault
// in the decoder must not move the expectation with it.

#include <cstdint>

namespace testcolours {

struct Colour {
  int r, g, b;
  bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Colour& o) const { return !(*this == o); }
};

// Byte values with known colours: plain levels, both tints, and the tint
// code 3 that draws like no tint.
struct WorkedColour {
  uint8_t v;
  Colour colour;
};
inline constexpr WorkedColour kLayout8Worked[] = {
    {0x00, {63, 63, 63}},    {0x3F, {255, 255, 255}}, {0x30, {255, 63, 63}},
    {0x0C, {63, 255, 63}},   {0x03, {63, 63, 255}},   {0x40, {159, 159, 32}},
    {0x55, {191, 191, 64}},  {0x7F, {255, 255, 128}}, {0x80, {32, 32, 159}},
    {0xAA, {96, 96, 223}},   {0xBF, {128, 128, 255}}, {0xC0, {63, 63, 63}},
    {0xFF, {255, 255, 255}},
};

// The colour of any byte: two bits per channel (bits 5-4 red, 3-2 green, 1-0
// blue) at level n x 64 + 63, then bits 7-6 move every channel halfway toward
// yellow (1) or toward blue (2), in signed integers truncated toward zero.
inline Colour Layout8ByRule(uint8_t v) {
  const auto level = [](int n) { return n * 64 + 63; };
  const auto halfway = [](int c, int target) { return c + (target - c) * 50 / 100; };
  Colour c{level((v >> 4) & 3), level((v >> 2) & 3), level(v & 3)};
  switch (v >> 6) {
    case 1:
      c = {halfway(c.r, 255), halfway(c.g, 255), halfway(c.b, 0)};
      break;
    case 2:
      c = {halfway(c.r, 0), halfway(c.g, 0), halfway(c.b, 255)};
      break;
    default:
      break;
  }
  return c;
}

}  // namespace testcolours
