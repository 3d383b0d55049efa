/*
 * Recolours an RGB raster in place so that a picture on a dark background prints as darker ink on
 * white. MakePrintable takes the commonest colour as the background, then sends each distinct
 * colour once through PrintableColour and writes the result over the pixels. On a light background
 * only the background colour itself changes.
 */
#include "dump/printable_colours.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

uint32_t Key(Rgb c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

uint8_t Channel(double v) {
  // Rounds to nearest, so 0.5 gives 128; the clamp keeps rounding overshoot within what the cast
  // can hold.
  return static_cast<uint8_t>(std::clamp(std::floor(v * 255.0 + 0.5), 0.0, 255.0));
}

// Hue (0..6), saturation and lightness (0..1) of HSL.
struct Hsl {
  double h, s, l;
};

Hsl ToHsl(Rgb c) {
  const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  const double chroma = max - min;
  Hsl out{0.0, 0.0, (max + min) / 2.0};
  if (chroma <= 0.0) return out;
  // The divisor cannot be zero: lightness reaches 0 or 1 only when all channels are equal, and
  // greys have already returned.
  out.s = chroma / (1.0 - std::fabs(2.0 * out.l - 1.0));
  if (max == r)
    out.h = std::fmod((g - b) / chroma + 6.0, 6.0);
  else if (max == g)
    out.h = (b - r) / chroma + 2.0;
  else
    out.h = (r - g) / chroma + 4.0;
  return out;
}

Rgb FromHsl(const Hsl& hsl) {
  const double chroma = (1.0 - std::fabs(2.0 * hsl.l - 1.0)) * hsl.s;
  const double x = chroma * (1.0 - std::fabs(std::fmod(hsl.h, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hsl.h) % 6) {
    case 0: r = chroma; g = x; break;
    case 1: r = x; g = chroma; break;
    case 2: g = chroma; b = x; break;
    case 3: g = x; b = chroma; break;
    case 4: r = x; b = chroma; break;
    default: r = chroma; b = x; break;
  }
  const double m = hsl.l - chroma / 2.0;
  return Rgb{Channel(r + m), Channel(g + m), Channel(b + m)};
}

}  // namespace

double Luma(Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

Rgb PrintableColour(Rgb c, Rgb background) {
  // Comes before the inversion, which would turn a background of 40, 40, 40 into a grey of at most
  // 215 instead of white.
  if (Key(c) == Key(background)) return Rgb{255, 255, 255};
  if (Luma(background) >= 128.0) return c;
  Hsl hsl = ToHsl(c);
  hsl.l = 1.0 - hsl.l;
  Rgb out = FromHsl(hsl);
  const double luma = Luma(out);
  // Luma is linear in the channels, so scaling all three by k brings it down to the limit, apart
  // from rounding.
  if (luma > kMaxInkLuma) {
    // Toward black: the same hue and saturation, less light.
    const double k = kMaxInkLuma / luma;
    out = Rgb{Channel(out.r * k / 255.0), Channel(out.g * k / 255.0), Channel(out.b * k / 255.0)};
  }
  return out;
}

Rgb MostFrequentColour(const uint8_t* rgb, size_t pixels) {
  if (rgb == nullptr || pixels == 0) return Rgb{255, 255, 255};
  // A screen holds few colours: count runs, not pixels, to keep it quick.
  std::unordered_map<uint32_t, size_t> counts;
  Rgb best{rgb[0], rgb[1], rgb[2]};
  size_t bestCount = 0;
  size_t i = 0;
  while (i < pixels) {
    const uint8_t* p = rgb + i * 3;
    size_t run = 1;
    while (i + run < pixels && p[run * 3] == p[0] && p[run * 3 + 1] == p[1] &&
           p[run * 3 + 2] == p[2])
      ++run;
    const Rgb c{p[0], p[1], p[2]};
    const size_t count = counts[Key(c)] += run;
    // On a tie, the colour that reached the count first stays.
    if (count > bestCount) {
      bestCount = count;
      best = c;
    }
    i += run;
  }
  return best;
}

Rgb MakePrintable(uint8_t* rgb, size_t pixels) {
  // Must precede the loop, which overwrites the pixels counted here; the caller gets this original
  // colour, not its white replacement.
  const Rgb background = MostFrequentColour(rgb, pixels);
  // Few distinct colours: map each once.
  std::unordered_map<uint32_t, Rgb> mapped;
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t* p = rgb + i * 3;
    const Rgb c{p[0], p[1], p[2]};
    auto found = mapped.find(Key(c));
    if (found == mapped.end()) found = mapped.emplace(Key(c), PrintableColour(c, background)).first;
    p[0] = found->second.r;
    p[1] = found->second.g;
    p[2] = found->second.b;
  }
  return background;
}
