#include "tools/sim_screens.h"

#include <cmath>

#include "dump/raster_decoder.h"

namespace {

// The three-plane layout's size, so that layout sends the screens unscaled.
constexpr int32_t kW = kPlanesWidth;
constexpr int32_t kH = kPlanesHeight;

void FillPacked(RgbPicture& p, int32_t x, int32_t y, int32_t w, int32_t h, int v) {
  const Rgb c = Layout8Colour(static_cast<uint8_t>(v));
  p.FillRect(x, y, w, h, c.r, c.g, c.b);
}

// Classic bars on top, then the 64 plain colours, then the 64 colours moved
// toward yellow and toward blue: every colour of the packed layout appears.
RgbPicture ColourBars() {
  RgbPicture p(kW, kH);
  FillPacked(p, 0, 0, kW, 28, 0x00);
  p.Text(10, 7, 2, "TRV COLOUR BARS  8 BIT", 255, 255, 255);
  const int bars[8] = {0x3F, 0x3C, 0x0F, 0x0C, 0x33, 0x30, 0x03, 0x00};
  for (int i = 0; i < 8; ++i) FillPacked(p, i * 40, 28, 40, 100, bars[i]);
  for (int v = 0; v < 64; ++v) FillPacked(p, (v % 32) * 10, 128 + (v / 32) * 28, 10, 28, v);
  for (int v = 0; v < 64; ++v) {
    FillPacked(p, v * 5, 184, 5, 28, 0x40 | v);
    FillPacked(p, v * 5, 212, 5, 28, 0x80 | v);
  }
  return p;
}

// Black on white: a frame, a dotted 32-pixel grid, text in three sizes, an
// inverted label and a one-pixel checkerboard that shows any bit-order slip.
RgbPicture MonochromeGrid() {
  RgbPicture p(kW, kH);
  for (int32_t x = 0; x < kW; x += 32) {
    for (int32_t y = 0; y < kH; y += 2) p.Set(x, y, 0, 0, 0);
  }
  for (int32_t y = 0; y < kH; y += 32) {
    for (int32_t x = 0; x < kW; x += 2) p.Set(x, y, 0, 0, 0);
  }
  p.FillRect(0, 0, kW, 2, 0, 0, 0);
  p.FillRect(0, kH - 2, kW, 2, 0, 0, 0);
  p.FillRect(0, 0, 2, kH, 0, 0, 0);
  p.FillRect(kW - 2, 0, 2, kH, 0, 0, 0);

  p.FillRect(20, 40, 280, 40, 255, 255, 255);
  p.Text(25, 47, 3, "TRV SCREEN DUMP", 0, 0, 0);
  p.FillRect(20, 96, 280, 56, 255, 255, 255);
  p.Text(28, 100, 2, "MONOCHROME  1 BIT", 0, 0, 0);
  p.Text(28, 120, 2, "320 X 240 PIXELS", 0, 0, 0);
  p.Text(28, 140, 1, "GRID 32 PX   BYTES MSB FIRST", 0, 0, 0);

  p.FillRect(20, 168, 120, 40, 0, 0, 0);
  p.Text(32, 182, 2, "INVERSE", 255, 255, 255);
  for (int32_t y = 168; y < 208; ++y) {
    for (int32_t x = 160; x < 224; ++x) {
      if ((x + y) % 2 == 0) p.Set(x, y, 0, 0, 0); else p.Set(x, y, 255, 255, 255);
    }
  }
  p.Line(240, 168, 299, 207, 0, 0, 0);
  p.Line(240, 207, 299, 168, 0, 0, 0);
  return p;
}

// An oscilloscope-like screen in the eight colours of the plane layout:
// graticule, two traces, trigger mark, cursor and readouts.
RgbPicture Waveform() {
  RgbPicture p(kW, kH, 0, 0, 0);
  constexpr int32_t gx = 10, gy = 24, gw = 300, gh = 200;  // 10 x 8 divisions
  p.Text(gx, 6, 1, "CH1 2.00V", 255, 255, 0);
  p.Text(gx + 70, 6, 1, "CH2 1.00V", 0, 255, 255);
  p.Text(gx + 150, 6, 1, "10MS/DIV", 255, 255, 255);
  p.Text(gx + 220, 6, 1, "TRIG 1.2V", 255, 0, 0);
  for (int32_t i = 0; i <= 10; ++i) {
    for (int32_t y = gy; y <= gy + gh; y += 4) p.Set(gx + i * gw / 10, y, 0, 0, 255);
  }
  for (int32_t j = 0; j <= 8; ++j) {
    for (int32_t x = gx; x <= gx + gw; x += 4) p.Set(x, gy + j * gh / 8, 0, 0, 255);
  }
  const int32_t cx = gx + gw / 2, cy = gy + gh / 2;
  for (int32_t x = gx; x <= gx + gw; x += 6) p.Line(x, cy - 2, x, cy + 2, 255, 0, 255);
  for (int32_t y = gy; y <= gy + gh; y += 5) p.Line(cx - 2, y, cx + 2, y, 255, 0, 255);

  auto trace = [&](double (*f)(double), int32_t offset, double amplitude, uint8_t r, uint8_t g,
                   uint8_t b) {
    int32_t lastY = 0;
    for (int32_t x = 0; x <= gw; ++x) {
      const int32_t y = offset - static_cast<int32_t>(std::lround(amplitude * f(x / 30.0)));
      if (x > 0) {
        p.Line(gx + x - 1, lastY, gx + x, y, r, g, b);
        p.Line(gx + x - 1, lastY + 1, gx + x, y + 1, r, g, b);
      }
      lastY = y;
    }
  };
  trace([](double t) { return std::sin(t * 2.0 * M_PI / 5.0); }, cy - 40, 45, 255, 255, 0);
  trace([](double t) { return std::fmod(t, 2.5) < 1.25 ? std::exp(-std::fmod(t, 1.25) * 2.0) : -0.2; },
        cy + 60, 30, 0, 255, 255);

  p.Line(gx - 8, cy - 40, gx - 2, cy - 40, 255, 0, 0);
  p.Line(gx - 5, cy - 43, gx - 2, cy - 40, 255, 0, 0);
  p.Line(gx - 5, cy - 37, gx - 2, cy - 40, 255, 0, 0);
  for (int32_t y = gy; y <= gy + gh; y += 6) p.Line(gx + 100, y, gx + 100, y + 2, 0, 255, 0);
  p.Text(gx, gy + gh + 6, 1, "CURSOR DX=3.3MS", 0, 255, 0);
  p.Text(gx + 170, gy + gh + 6, 1, "RUN  AUTO", 255, 255, 255);
  return p;
}

}  // namespace

std::vector<TestScreen> BuiltInScreens() {
  std::vector<TestScreen> screens;
  screens.push_back({8, ColourBars()});
  screens.push_back({1, MonochromeGrid()});
  screens.push_back({3, Waveform()});
  return screens;
}
