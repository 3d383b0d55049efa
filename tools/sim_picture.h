#pragma once

// Pictures as the simulated instrument sends them: an RGB picture is turned
// into the raster of one of the three layouts and framed as a dump. Plain C++,
// no toolkit: image files are read by the caller.

#include <cstdint>
#include <string>
#include <vector>

#include "dump/raster_decoder.h"  // the three-plane layout's fixed size

// An RGB picture, 3 bytes per pixel, rows from the top.
struct RgbPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;

  RgbPicture() = default;
  // A picture of the given size filled with one colour.
  RgbPicture(int32_t w, int32_t h, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255);

  uint8_t* At(int32_t x, int32_t y) { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
  const uint8_t* At(int32_t x, int32_t y) const {
    return &pixels[(static_cast<size_t>(y) * width + x) * 3];
  }

  // Drawing helpers for the built-in screens; everything outside the picture
  // is clipped.
  void Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
  void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b);
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t r, uint8_t g, uint8_t b);
  // Upper-case letters, digits and . : / - = in a 5 x 7 font, each dot
  // `scale` pixels wide; lower case is drawn as upper case, other characters
  // as blanks. Returns the x just behind the text.
  int32_t Text(int32_t x, int32_t y, int32_t scale, const std::string& text, uint8_t r, uint8_t g,
               uint8_t b);
};

// One dump ready to send: its header values and raster bytes.
struct SimDump {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  std::vector<uint8_t> raster;
};

// Quantises `picture` into the raster of layout `bitsPerPixel` (1, 3 or 8).
//
// - 1: black where the luminance (299 R + 587 G + 114 B) / 1000 is below 128,
//   else white; with `dither`, Floyd-Steinberg error diffusion on the
//   luminance.
// - 3: each channel on at 128 and above; with `dither`, error diffusion per
//   channel. The picture must be kPlanesWidth x kPlanesHeight (the layout's
//   fixed size).
// - 8: the nearest of the layout's 256 colours (squared RGB distance, ties
//   to the lowest byte value); with `dither`, error diffusion in RGB.
//
// Layouts 1 and 8 send the picture at its own size, with the width padded
// with white to a multiple of 8 (a row of layout 1 holds whole bytes, and the
// receiver sizes its buffer from width x height / 8) and a height of 819
// padded to 820 (the receiver reads 819 as 820). The result's width and
// height are those of the padded picture.
SimDump QuantisePicture(const RgbPicture& picture, int bitsPerPixel, bool dither);

// The bytes on the line for `dump`: "@BMP", the header keys x=, y=, b= on
// lines of their own, "DATA", the raster as upper-case hex digits, "@END".
std::string DumpStream(const SimDump& dump);
