#pragma once

// Test support for the receive path: screen dumps built from the wire-format
// and layout rules (independently of the program's parser and decoder), the
// colours those rules give, and an instrument on the master side of a
// pseudo-terminal whose slave is the program's port. The pieces come from
// tests/common; this adds the dump record and the instrument's background
// writer that the frame tests and the receive benchmark need.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/common/dump_frames.h"
#include "tests/common/layout8_colours.h"
#include "tests/common/pty.h"

namespace testdump {

using Colour = testcolours::Colour;

inline const Colour kWhite{255, 255, 255};

struct Dump {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  std::vector<uint8_t> raster;

  // The byte size the header announces.
  size_t ByteSize() const { return dumpframes::RasterSize(width, height, bitsPerPixel); }

  // The frame up to its data: "@BMP" LF x= LF y= LF b= LF "DATA" LF.
  std::string Header() const {
    return dumpframes::FrameStart(dumpframes::HeaderKeys(width, height, bitsPerPixel));
  }
  std::string Hex() const { return dumpframes::Hex(raster); }
  static std::string Trailer() { return dumpframes::FrameEnd(); }
  std::string Encode() const { return Header() + Hex() + Trailer(); }
};

// A dump whose raster is filled with seeded random bytes.
inline Dump RandomDump(int width, int height, int bitsPerPixel, uint32_t seed) {
  Dump d;
  d.width = width;
  d.height = height;
  d.bitsPerPixel = bitsPerPixel;
  d.raster = dumpframes::RandomBytes(d.ByteSize(), seed);
  return d;
}

// The colour pixel (x, y) must have once the first `received` raster bytes
// of `d` have been decoded; pixels never drawn are white.
inline Colour ExpectedPixel(const Dump& d, int x, int y, size_t received) {
  const size_t have = std::min(received, d.raster.size());
  switch (d.bitsPerPixel) {
    case 1: {
      const int bytesPerRow = d.width / 8;
      if (x >= bytesPerRow * 8) return kWhite;
      const size_t i = static_cast<size_t>(y) * bytesPerRow + x / 8;
      if (i >= have) return kWhite;
      return (d.raster[i] >> (7 - x % 8)) & 1 ? Colour{0, 0, 0} : kWhite;
    }
    case 3: {
      // Fixed 320 x 240; a byte column shows once its blue byte is there.
      if (x >= 320 || y >= 240) return kWhite;
      const size_t red = static_cast<size_t>(y) * 120 + x / 8;
      if (red + 80 >= have) return kWhite;
      const int bit = 7 - x % 8;
      auto on = [&](size_t i) { return (d.raster[i] >> bit) & 1 ? 255 : 0; };
      return Colour{on(red), on(red + 40), on(red + 80)};
    }
    case 8: {
      const size_t i = static_cast<size_t>(y) * d.width + x;
      if (i >= have) return kWhite;
      return testcolours::Layout8ByRule(d.raster[i]);
    }
    default:
      return kWhite;
  }
}

// The instrument: the master side of a pseudo-terminal. Its slave path is
// the port the program opens.
class PtyInstrument {
 public:
  // Raw from the start, so nothing is echoed or translated before the
  // program sets the line up itself.
  PtyInstrument() : pty_(/*raw=*/true) {
    if (!pty_.ok()) throw std::runtime_error("openpty failed");
  }
  ~PtyInstrument() { Join(); }
  PtyInstrument(const PtyInstrument&) = delete;
  PtyInstrument& operator=(const PtyInstrument&) = delete;

  const std::string& Path() const { return pty_.path(); }
  int MasterFd() const { return pty_.master(); }
  // The test's own descriptor of the port's device.
  int SlaveFd() const { return pty_.slave(); }

  // Writes everything (blocking while the line is full).
  bool Write(const std::string& bytes) { return pty_.Send(bytes); }

  // Writes in the background, `chunk` bytes at a time with `pauseMs`
  // between chunks, so the GUI thread can keep draining the port.
  void WriteAsync(std::string bytes, size_t chunk, int pauseMs) {
    Join();
    done_ = false;
    writer_ = std::thread([this, bytes = std::move(bytes), chunk, pauseMs] {
      for (size_t at = 0; at < bytes.size(); at += chunk) {
        if (!Write(bytes.substr(at, chunk))) break;
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      }
      done_ = true;
    });
  }
  bool AsyncDone() const { return done_; }
  void Join() {
    if (writer_.joinable()) writer_.join();
  }

  // Bytes waiting in the slave's input queue (not yet read by the port).
  int Pending() const { return pty_.Pending(); }

  // The instrument goes away: the port's side hangs up.
  void CloseMaster() { pty_.CloseMaster(); }

 private:
  testpty::PtyPair pty_;
  std::thread writer_;
  std::atomic<bool> done_{true};
};

}  // namespace testdump
