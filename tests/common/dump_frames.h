#pragma once

// Screen dumps as the instrument frames them on the line, built from the wire
// format alone and never with the program's own parser: "@BMP", the header,
// "DATA" LF, the raster as hex digits, LF "@END" LF. No test framework here,
// so the benchmarks build their streams with it too.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace dumpframes {

// Two hex digits per byte, high nibble first; upper case unless `lower`.
inline std::string Hex(const uint8_t* bytes, size_t count, bool lower = false) {
  const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string hex;
  hex.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 15];
  }
  return hex;
}
inline std::string Hex(const std::vector<uint8_t>& bytes, bool lower = false) {
  return Hex(bytes.data(), bytes.size(), lower);
}
inline std::string Hex(const std::string& bytes, bool lower = false) {
  return Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), lower);
}

// The header keys as the instrument writes them: x=, y= and b= on lines of
// their own.
inline std::string HeaderKeys(int width, int height, int bitsPerPixel) {
  return "\nx=" + std::to_string(width) + "\ny=" + std::to_string(height) +
         "\nb=" + std::to_string(bitsPerPixel) + "\n";
}

// A frame up to the line feed after DATA; `header` stands between "@BMP" and
// "DATA" as it is.
inline std::string FrameStart(const std::string& header) { return "@BMP" + header + "DATA\n"; }

// What follows the hex digits of a frame.
inline std::string FrameEnd() { return "\n@END\n"; }

// A whole frame around `hex` (which need not be valid hex digits).
inline std::string Frame(const std::string& header, const std::string& hex) {
  return FrameStart(header) + hex + FrameEnd();
}

// A whole frame as the instrument sends `raster` for a picture of
// width x height in the layout `bitsPerPixel`.
inline std::string Frame(int width, int height, int bitsPerPixel,
                         const std::vector<uint8_t>& raster) {
  return Frame(HeaderKeys(width, height, bitsPerPixel), Hex(raster));
}

// The raster size a header announces: (width x height / 8) x bitsPerPixel.
inline size_t RasterSize(int width, int height, int bitsPerPixel) {
  return static_cast<size_t>((static_cast<int64_t>(width) * height) >> 3) *
         static_cast<size_t>(bitsPerPixel);
}

// `count` bytes from a seeded generator: the same bytes on every run.
inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng() & 0xFF);
  return bytes;
}

}  // namespace dumpframes
