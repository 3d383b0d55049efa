// libFuzzer harness: an arbitrary byte stream through the dump receiver and
// the raster decoder, the way the receive loop and trvdecode drive them.
//
// Input: the first byte picks a block size (1 to 256), the rest is the stream.
// The stream is scanned twice, in one block and in blocks of that size; both
// scans must find the same frames with the same bytes and decode them to the
// same pixels. Besides the sanitizers' findings, a broken invariant traps.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "dump/dump_receiver.h"
#include "dump/raster_decoder.h"

namespace {

// Pictures larger than this are parsed but not decoded: filling hundreds of
// megabytes of pixels per input would slow the search without reaching code
// that smaller pictures do not reach.
constexpr int64_t kMaxDecodedPixels = int64_t(1) << 17;  // 320 x 240 and more

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

struct Frame {
  int code;        // -1 or 2
  int64_t offset;  // stream offset of the byte that ended it
  std::vector<uint8_t> data;
  std::vector<uint8_t> pixels;

  bool operator==(const Frame& o) const {
    return code == o.code && offset == o.offset && data == o.data && pixels == o.pixels;
  }
};

std::vector<Frame> Scan(const uint8_t* data, size_t size, size_t block) {
  DumpReceiver receiver;
  std::unique_ptr<RasterDecoder> decoder;
  std::vector<Frame> frames;

  for (size_t pos = 0; pos < size; pos += block) {
    const uint8_t* p = data + pos;
    int32_t left = static_cast<int32_t>(size - pos < block ? size - pos : block);
    while (left > 0) {
      int32_t remaining = -1;
      const int code = receiver.Feed(p, left, remaining);
      Check(remaining >= 0 && remaining <= left);
      Check(code >= -1 && code <= 2);
      Check(code != -1 || receiver.State() == 0);
      Check(code != 1 || (receiver.State() == 11 && remaining == 0));
      Check(code != 2 || receiver.State() == 17);
      const int32_t examined = left - remaining;

      uint32_t length = 0;
      const uint8_t* raster = receiver.GetData(length);
      Check(raster != nullptr || length == 0);
      Check(raster != nullptr || (code != 1 && code != 2));
      const DumpHeader& h = receiver.header;
      if (raster != nullptr) {
        // A buffer exists only for a header within the limits.
        Check(h.width >= 1 && h.width <= kMaxDumpDimension);
        Check(h.height >= 1 && h.height <= kMaxDumpDimension);
        Check(h.bitsPerPixel >= 1);
        Check(h.byteSize >= 0 && h.byteSize <= kMaxDumpByteSize);
        Check(raster != nullptr && length <= static_cast<uint32_t>(h.byteSize));
        if (!decoder && int64_t(h.width) * h.height <= kMaxDecodedPixels) {
          decoder = std::make_unique<RasterDecoder>(h.width, h.height, h.bitsPerPixel);
          Check(decoder->Width() == h.width && decoder->Height() == h.height);
        }
        if (decoder) {
          const RasterDecoder::Rows rows = decoder->Decode(raster, length);
          Check(rows.empty() || (rows.first >= 0 && rows.last <= decoder->Height()));
          Check(decoder->Cursor() <= length);
        }
      }
      if (code == -1 || code == 2) {
        Check(examined > 0);
        Frame f{code, int64_t(p - data) + examined - 1, {}, {}};
        if (raster != nullptr) f.data.assign(raster, raster + length);
        if (decoder) {
          f.pixels.assign(decoder->Pixels(), decoder->Pixels() + size_t(decoder->Width()) *
                                                                 size_t(decoder->Height()) * 3);
        }
        frames.push_back(std::move(f));
        decoder.reset();
        receiver.Reset();
      }
      p += examined;
      left = remaining;
    }
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t block = size_t(data[0]) + 1;
  ++data;
  --size;
  const std::vector<Frame> whole = Scan(data, size, size == 0 ? 1 : size);
  const std::vector<Frame> split = Scan(data, size, block);
  Check(whole == split);
  return 0;
}
