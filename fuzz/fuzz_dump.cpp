// libFuzzer harness: an arbitrary byte stream through the dump receiver (fed
// block by block with FeedDumpBlock) and the raster decoder, the way the
// receive loop and trvdecode drive them.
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
  DumpReceiver::FeedResult end;  // kComplete or kFrameError
  int64_t offset;                // stream offset of the byte that ended it
  std::vector<uint8_t> data;
  std::vector<uint8_t> pixels;

  bool operator==(const Frame& o) const {
    return end == o.end && offset == o.offset && data == o.data && pixels == o.pixels;
  }
};

std::vector<Frame> Scan(const uint8_t* data, size_t size, size_t block) {
  DumpReceiver receiver;
  std::unique_ptr<RasterDecoder> decoder;
  std::vector<Frame> frames;

  // The buffer against the header it was sized from, and the decoder caught
  // up with it.
  auto checkRaster = [&] {
    uint32_t length = 0;
    const uint8_t* raster = receiver.GetData(length);
    Check(raster != nullptr || length == 0);
    if (raster == nullptr) return;
    const DumpHeader& h = receiver.header;
    // A buffer exists only for a header within the limits.
    Check(h.width >= 1 && h.width <= kMaxDumpDimension);
    Check(h.height >= 1 && h.height <= kMaxDumpDimension);
    Check(h.bitsPerPixel >= 1);
    Check(h.byteSize >= 0 && h.byteSize <= kMaxDumpByteSize);
    Check(length <= static_cast<uint32_t>(h.byteSize));
    // Once a frame has ended and the receiver was reset, the buffer is that
    // frame's until the next byte: nothing more to decode.
    if (receiver.State() == DumpReceiver::kStateHunting) return;
    if (!decoder && int64_t(h.width) * h.height <= kMaxDecodedPixels) {
      decoder = std::make_unique<RasterDecoder>(h.width, h.height, h.bitsPerPixel);
      Check(decoder->Width() == h.width && decoder->Height() == h.height);
    }
    if (decoder) {
      const RasterDecoder::Rows rows = decoder->Decode(raster, length);
      Check(rows.empty() || (rows.first >= 0 && rows.last <= decoder->Height()));
      Check(decoder->Cursor() <= length);
    }
  };

  for (size_t pos = 0; pos < size; pos += block) {
    const uint8_t* p = data + pos;
    const int32_t count = static_cast<int32_t>(size - pos < block ? size - pos : block);
    int64_t lastEnd = -1;  // block offset of the previous frame end
    const bool fed = FeedDumpBlock(
        receiver, p, count, [&](DumpReceiver::FeedResult event, int32_t offset) {
          Check(offset >= 0 && offset < count);
          Check(event == DumpReceiver::kInData || event == DumpReceiver::kComplete ||
                event == DumpReceiver::kFrameError);
          Check(event != DumpReceiver::kFrameError ||
                receiver.State() == DumpReceiver::kStateError);
          Check(event != DumpReceiver::kInData ||
                (receiver.State() == DumpReceiver::kStateData && offset == count - 1));
          Check(event != DumpReceiver::kComplete ||
                receiver.State() == DumpReceiver::kStateComplete);
          uint32_t length = 0;
          const uint8_t* raster = receiver.GetData(length);
          Check(raster != nullptr || event == DumpReceiver::kFrameError);
          checkRaster();
          if (event == DumpReceiver::kInData) return true;
          // A frame ends only at a byte examined after the previous end.
          Check(offset > lastEnd);
          lastEnd = offset;
          Frame f{event, int64_t(pos) + offset, {}, {}};
          if (raster != nullptr) f.data.assign(raster, raster + length);
          if (decoder) {
            f.pixels.assign(decoder->Pixels(), decoder->Pixels() + size_t(decoder->Width()) *
                                                                   size_t(decoder->Height()) * 3);
          }
          frames.push_back(std::move(f));
          decoder.reset();
          return true;
        });
    Check(fed);
    // Never left finished: the next block starts a new frame or goes on.
    Check(receiver.State() != DumpReceiver::kStateError &&
          receiver.State() != DumpReceiver::kStateComplete);
    checkRaster();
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
