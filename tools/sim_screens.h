#pragma once

// The test screens the simulator sends when it is given no picture files.

#include <vector>

#include "tools/sim_picture.h"

struct TestScreen {
  int bitsPerPixel;   // the layout the screen is made for; one screen per layout
  RgbPicture picture; // 320 x 240, only colours its layout shows exactly
};

// A colour-bar screen (8 bits: all 256 colours of the packed layout), a
// monochrome grid with text (1 bit) and a waveform-like screen (3 planes).
std::vector<TestScreen> BuiltInScreens();
