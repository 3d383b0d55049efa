#pragma once

// The ways the dump tests split a stream into blocks (whole, one byte per
// block, seeded random split points) and the readable form of an input for
// their failure messages.

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace streamsplits {

// Readable form of an input for failure messages; long runs are shortened.
inline std::string Printable(const std::string& in) {
  std::string s;
  for (unsigned char c : in) {
    if (c == '\n') {
      s += "\\n";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      s += hex;
    } else {
      s += static_cast<char>(c);
    }
  }
  if (s.size() > 300) s = s.substr(0, 200) + "...(" + std::to_string(in.size()) + " bytes)..." +
                          s.substr(s.size() - 60);
  return s;
}

// Block sizes; the last block takes the rest of the stream.
inline std::vector<size_t> Whole() { return {}; }
inline std::vector<size_t> Bytewise(size_t n) { return std::vector<size_t>(n, 1); }
inline std::vector<size_t> RandomSplits(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<size_t> len(1, 64);
  std::vector<size_t> blocks;
  for (size_t total = 0; total < n;) {
    // Mostly short blocks, now and then a long one, so splits land everywhere.
    size_t l = (rng() % 8 == 0) ? len(rng) * 37 : len(rng) % 9 + 1;
    blocks.push_back(l);
    total += l;
  }
  return blocks;
}

}  // namespace streamsplits
