#pragma once

#include <cstddef>
#include <cstdint>

#include "dump/raster_decoder.h"

// Colours for paper. An instrument's screen is light on a dark background,
// which prints as a slab of ink with faint lines in it. The printable form
// puts the picture on white and keeps every other colour's hue while turning
// its lightness round, so light lines come out dark and a yellow trace stays
// yellowish:
//   - the background (the most frequent colour) becomes white;
//   - when the background is dark (luma below 128), every other colour keeps
//     its hue and saturation and gets the lightness 1 - L (HSL); a result
//     whose luma is above kMaxInkLuma is darkened toward black, keeping its
//     hue, until its luma is kMaxInkLuma, so that nothing but the background
//     is white or hard to see on paper;
//   - on a light background (already printable, a monochrome picture for
//     example) every other colour stays as it is.
// Luma is 0.299 R + 0.587 G + 0.114 B (0..255).

// The lightest any colour but the background may print.
constexpr double kMaxInkLuma = 140.0;

// Luma of a colour, 0..255.
double Luma(Rgb c);

// The printable form of `c` in a picture whose background is `background`.
Rgb PrintableColour(Rgb c, Rgb background);

// The most frequent colour of `pixels` RGB pixels (3 bytes each); on a tie
// the one met first. White for no pixels.
Rgb MostFrequentColour(const uint8_t* rgb, size_t pixels);

// Turns `pixels` RGB pixels into their printable form in place, with the
// background taken from them. Returns the background.
Rgb MakePrintable(uint8_t* rgb, size_t pixels);
