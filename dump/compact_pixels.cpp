#include "dump/compact_pixels.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 10;
constexpr size_t kMaxColours = 256;
// A run is worth its two bytes from three equal indices on; shorter ones go
// into the literal stretch around them.
constexpr size_t kShortestRun = 3;
// Control bytes: 0-127 a literal stretch of 1-128 indices; 128-254 a run of
// 2-128 equal ones; 255 and a 16-bit length a long run (129-65664: a flat
// background spans rows).
constexpr size_t kLongestShortRun = 128;
constexpr uint8_t kLongRun = 255;
constexpr size_t kLongestRun = kLongestShortRun + 1 + 0xFFFF;
constexpr size_t kLongestLiteral = 128;

// Appends the code of a run of `count` (2..kLongestRun) times `index`.
void PutRun(std::vector<uint8_t>& out, size_t count, uint8_t index) {
  if (count <= kLongestShortRun) {
    out.push_back(static_cast<uint8_t>(count - 2 + 128));
  } else {
    const size_t extra = count - kLongestShortRun - 1;
    out.push_back(kLongRun);
    out.push_back(static_cast<uint8_t>(extra));
    out.push_back(static_cast<uint8_t>(extra >> 8));
  }
  out.push_back(index);
}

void PutInt(uint8_t* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetInt(const uint8_t* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{at[i]} << (8 * i);
  return static_cast<int32_t>(v);
}

size_t PixelCount(int32_t width, int32_t height) {
  return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

std::vector<uint8_t> Header(CompactPixels::Form form, int32_t width, int32_t height,
                            size_t colours) {
  std::vector<uint8_t> bytes(kHeaderBytes, 0);
  bytes[0] = form;
  PutInt(&bytes[1], width);
  PutInt(&bytes[5], height);
  bytes[9] = static_cast<uint8_t>(colours == 0 ? 0 : colours - 1);
  return bytes;
}

// The indices as runs and literal stretches, appended to `out`; false (and
// `out` as long as it was) as soon as they would take more than the indices
// themselves.
bool AppendRuns(const uint8_t* indices, size_t n, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  const size_t most = start + n;
  size_t i = 0;
  bool looked = false;
  while (i < n) {
    // A quarter of the way, runs that have saved nothing yet (random
    // pixels) will not: the plain indices are taken without the rest of
    // the pass.
    if (!looked && i >= n / 4) {
      looked = true;
      if (out.size() - start >= i) {
        out.resize(start);
        return false;
      }
    }
    // The literal stretch up to the next run worth coding as one.
    size_t literal = i;
    size_t run = 0;
    while (literal < n) {
      run = 1;
      while (literal + run < n && run < kLongestRun && indices[literal + run] == indices[literal])
        ++run;
      if (run >= kShortestRun) break;
      literal += run;
    }
    if (literal >= n) run = 0;
    while (i < literal) {
      const size_t count = std::min(kLongestLiteral, literal - i);
      if (out.size() + 1 + count > most) {
        out.resize(start);
        return false;
      }
      out.push_back(static_cast<uint8_t>(count - 1));
      out.insert(out.end(), indices + i, indices + i + count);
      i += count;
    }
    if (run > 0) {
      if (out.size() + 4 > most) {
        out.resize(start);
        return false;
      }
      PutRun(out, run, indices[i]);
      i += run;
    }
  }
  return true;
}

// Undoes AppendRuns into exactly `n` indices; false when the runs do not
// make exactly that many.
bool ExpandRuns(const uint8_t* runs, size_t size, uint8_t* indices, size_t n) {
  size_t at = 0, out = 0;
  while (at < size) {
    const uint8_t control = runs[at++];
    if (control < 128) {
      const size_t count = size_t{control} + 1;
      if (at + count > size || out + count > n) return false;
      std::memcpy(indices + out, runs + at, count);
      at += count;
      out += count;
    } else {
      size_t count = size_t{control} - 128 + 2;
      if (control == kLongRun) {
        if (at + 2 > size) return false;
        count = kLongestShortRun + 1 + (size_t{runs[at]} | size_t{runs[at + 1]} << 8);
        at += 2;
      }
      if (at >= size || out + count > n) return false;
      std::memset(indices + out, runs[at++], count);
      out += count;
    }
  }
  return out == n;
}

}  // namespace

CompactPixels CompactPixels::FromRgb(const uint8_t* rgb, int32_t width, int32_t height) {
  CompactPixels copy;
  const size_t n = PixelCount(width, height);
  if (n == 0 || !rgb) return copy;

  // Colours to indices through an open-addressed table kept nearly empty
  // (at most 256 of its slots taken), so that a pixel costs one look in the
  // common case, whatever the picture.
  constexpr size_t kSlots = 4096;
  std::vector<uint32_t> slotKey(kSlots, 0);  // the colour + 1; 0 is a free slot
  uint8_t slotIndex[kSlots];
  uint32_t palette[kMaxColours];
  size_t colours = 0;
  std::vector<uint8_t> indices(n);
  for (size_t p = 0; p < n; ++p) {
    const uint8_t* px = rgb + 3 * p;
    const uint32_t key = (uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2]) + 1;
    size_t slot = (key * 2654435761u) >> 20;
    while (slotKey[slot] != key) {
      if (slotKey[slot] == 0) {
        if (colours == kMaxColours) {
          // More colours than indices can name: the RGB bytes as they are.
          copy.bytes_ = Header(kRgb, width, height, 0);
          copy.bytes_.insert(copy.bytes_.end(), rgb, rgb + 3 * n);
          return copy;
        }
        slotKey[slot] = key;
        slotIndex[slot] = static_cast<uint8_t>(colours);
        palette[colours++] = key - 1;
        break;
      }
      slot = (slot + 1) & (kSlots - 1);
    }
    indices[p] = slotIndex[slot];
  }

  std::vector<uint8_t> bytes = Header(kRunsOfIndices, width, height, colours);
  for (size_t c = 0; c < colours; ++c) {
    bytes.push_back(static_cast<uint8_t>(palette[c] >> 16));
    bytes.push_back(static_cast<uint8_t>(palette[c] >> 8));
    bytes.push_back(static_cast<uint8_t>(palette[c]));
  }
  bytes.reserve(bytes.size() + n / 8);
  if (!AppendRuns(indices.data(), n, bytes)) {
    bytes[0] = kIndices;
    bytes.insert(bytes.end(), indices.begin(), indices.end());
  }
  bytes.shrink_to_fit();
  copy.bytes_ = std::move(bytes);
  return copy;
}

CompactPixels CompactPixels::Filled(int32_t width, int32_t height, uint8_t r, uint8_t g,
                                    uint8_t b) {
  const size_t n = PixelCount(width, height);
  if (n == 0) return CompactPixels();
  const uint8_t rgb[3] = {r, g, b};
  // One colour: a run after a run, without the picture made first.
  std::vector<uint8_t> bytes = Header(kRunsOfIndices, width, height, 1);
  bytes.insert(bytes.end(), rgb, rgb + 3);
  for (size_t left = n; left > 0;) {
    const size_t count = std::min(left, kLongestRun);
    if (count >= 2) {
      PutRun(bytes, count, 0);
    } else {
      bytes.push_back(0);  // a literal stretch of one
      bytes.push_back(0);
    }
    left -= count;
  }
  CompactPixels copy;
  copy.bytes_ = std::move(bytes);
  return copy;
}

CompactPixels CompactPixels::FromBytes(std::vector<uint8_t> bytes) {
  CompactPixels copy;
  if (bytes.size() < kHeaderBytes || bytes[0] > kRgb) return copy;
  const size_t n = PixelCount(GetInt(&bytes[1]), GetInt(&bytes[5]));
  if (n == 0) return copy;
  const size_t palette = bytes[0] == kRgb ? 0 : 3 * (size_t{bytes[9]} + 1);
  if (bytes.size() < kHeaderBytes + palette) return copy;
  const size_t payload = bytes.size() - kHeaderBytes - palette;
  if ((bytes[0] == kIndices && payload != n) || (bytes[0] == kRgb && payload != 3 * n)) return copy;
  copy.bytes_ = std::move(bytes);
  return copy;
}

int32_t CompactPixels::Width() const { return bytes_.empty() ? 0 : GetInt(&bytes_[1]); }
int32_t CompactPixels::Height() const { return bytes_.empty() ? 0 : GetInt(&bytes_[5]); }

bool CompactPixels::ToRgb(uint8_t* rgb) const {
  if (bytes_.empty() || !rgb) return false;
  const size_t n = PixelCount(Width(), Height());
  const uint8_t* payload = bytes_.data() + kHeaderBytes;
  if (HeldAs() == kRgb) {
    std::memcpy(rgb, payload, 3 * n);
    return true;
  }
  const size_t colours = size_t{bytes_[9]} + 1;
  const uint8_t* palette = payload;
  payload += 3 * colours;
  const size_t size = bytes_.size() - (payload - bytes_.data());
  std::vector<uint8_t> expanded;
  const uint8_t* indices = payload;
  if (HeldAs() == kRunsOfIndices) {
    expanded.resize(n);
    if (!ExpandRuns(payload, size, expanded.data(), n)) return false;
    indices = expanded.data();
  }
  for (size_t p = 0; p < n; ++p) {
    const size_t index = indices[p];
    // An index beyond the palette would only come from a broken copy.
    const uint8_t* colour = palette + 3 * (index < colours ? index : 0);
    rgb[3 * p] = colour[0];
    rgb[3 * p + 1] = colour[1];
    rgb[3 * p + 2] = colour[2];
  }
  return true;
}
