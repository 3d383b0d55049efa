#pragma once

// What the worked colours of the packed 8-bit layout print as in printable
// colours, on the layout's dark grey background (byte 0x00). Worked out from
// the rule alone (the background turns white; every other colour gets the
// HLS lightness 1 - L with its hue and saturation, then is darkened toward
// black until its luma is at most 140), never taken from the program.

#include <cstdint>

#include "tests/common/layout8_colours.h"

namespace testcolours {

struct PrintedColour {
  uint8_t v;
  Colour printed;
};
inline constexpr PrintedColour kLayout8Printed[] = {
    {0x00, {255, 255, 255}},  // the background itself
    {0x3F, {0, 0, 0}},        // white lines print black
    {0x30, {192, 0, 0}},      {0x0C, {0, 192, 0}},     {0x03, {0, 0, 192}},
    {0x40, {150, 150, 64}},   {0x55, {151, 151, 51}},  {0x7F, {127, 127, 0}},
    {0x80, {96, 96, 223}},    {0xAA, {32, 32, 159}},   {0xBF, {0, 0, 127}},
    {0xC0, {255, 255, 255}},  {0xFF, {0, 0, 0}},
};

// The printed colour of byte `v` when it is one of the worked ones; white
// (the background's) otherwise.
inline Colour Layout8PrintedWorked(uint8_t v) {
  for (const PrintedColour& c : kLayout8Printed) {
    if (c.v == v) return c.printed;
  }
  return Colour{255, 255, 255};
}

}  // namespace testcolours
