#pragma once

// Test support for the receive path: screen dumps built from the wire-format
// and layout rules (independently of the program's parser and decoder), the
// colours those rules give, and an instrument on the master side of a
// pseudo-terminal whose slave is the program's port.

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testdump {

struct Colour {
  int r, g, b;
  bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline const Colour kWhite{255, 255, 255};

struct Dump {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  std::vector<uint8_t> raster;

  // The byte size the header announces: ((w * h) >> 3) * bpp.
  size_t ByteSize() const {
    return static_cast<size_t>((static_cast<int64_t>(width) * height) >> 3) * bitsPerPixel;
  }

  // "@BMP" LF x= LF y= LF b= LF "DATA" LF hex LF "@END" LF.
  std::string Header() const {
    return "@BMP\nx=" + std::to_string(width) + "\ny=" + std::to_string(height) +
           "\nb=" + std::to_string(bitsPerPixel) + "\nDATA\n";
  }
  std::string Hex() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(raster.size() * 2);
    for (uint8_t v : raster) {
      hex += digits[v >> 4];
      hex += digits[v & 15];
    }
    return hex;
  }
  static std::string Trailer() { return "\n@END\n"; }
  std::string Encode() const { return Header() + Hex() + Trailer(); }
};

// A dump whose raster is filled with seeded random bytes.
inline Dump RandomDump(int width, int height, int bitsPerPixel, uint32_t seed) {
  Dump d;
  d.width = width;
  d.height = height;
  d.bitsPerPixel = bitsPerPixel;
  d.raster.resize(d.ByteSize());
  std::mt19937 rng(seed);
  for (auto& v : d.raster) v = static_cast<uint8_t>(rng() & 0xFF);
  return d;
}

// Moving a channel halfway toward a target, in signed integers truncated
// toward zero.
inline int Halfway(int c, int target) { return c + (target - c) * 50 / 100; }

// The colour of one byte of the packed 8-bit layout.
inline Colour PackedColour(uint8_t v) {
  auto channel = [](int n) { return n * 64 + 63; };
  Colour c{channel((v >> 4) & 3), channel((v >> 2) & 3), channel(v & 3)};
  switch (v >> 6) {
    case 1:
      c = {Halfway(c.r, 255), Halfway(c.g, 255), Halfway(c.b, 0)};
      break;
    case 2:
      c = {Halfway(c.r, 0), Halfway(c.g, 0), Halfway(c.b, 255)};
      break;
    default:
      break;
  }
  return c;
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
      return PackedColour(d.raster[i]);
    }
    default:
      return kWhite;
  }
}

// The instrument: the master side of a pseudo-terminal. Its slave path is
// the port the program opens.
class PtyInstrument {
 public:
  PtyInstrument() {
    char name[256] = {0};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    path_ = name;
    // Raw from the start, so nothing is echoed or translated before the
    // program sets the line up itself.
    termios t;
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
  ~PtyInstrument() {
    Join();
    CloseMaster();
    if (slave_ >= 0) close(slave_);
  }
  PtyInstrument(const PtyInstrument&) = delete;
  PtyInstrument& operator=(const PtyInstrument&) = delete;

  const std::string& Path() const { return path_; }
  int MasterFd() const { return master_; }
  // The test's own descriptor of the port's device.
  int SlaveFd() const { return slave_; }

  // Writes everything (blocking while the line is full).
  bool Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  }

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
  int Pending() const {
    int n = 0;
    if (ioctl(slave_, FIONREAD, &n) != 0) return -1;
    return n;
  }

  // The instrument goes away: the port's side hangs up.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::thread writer_;
  std::atomic<bool> done_{true};
};

}  // namespace testdump
