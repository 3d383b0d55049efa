// libFuzzer harness: an arbitrary byte stream through the dump receiver (fed
// block by block with FeedDumpBlock) and the raster decoder, the way the
// receive loop and trvdecode drive them.
//
// Input: the first byte picks a block size (1 to 256), the rest is the stream.
// The stream is scanned twice, in one block and in blocks of that size; both
// scans must find the same frames with the same bytes and decode them to the
// same pixels. Each frame must begin at the first "@" after the previous
// frame's end, which is that end's byte itself when an "@" broke the frame (it
// opens the next one), and a complete frame must be exactly "@BMP", its header
// text, "DATA" LF, hex digits, LF "@END" LF. Besides the sanitizers'
// findings, a broken invariant traps.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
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

bool IsHexDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Stream offset of the first "@" in [from, to), or `to` when there is none.
size_t FirstAt(const uint8_t* data, size_t from, size_t to) {
  if (from >= to) return to;
  const void* at = std::memchr(data + from, '@', to - from);
  return at == nullptr ? to : static_cast<size_t>(static_cast<const uint8_t*>(at) - data);
}

// Where the frame that ends with the final LF at `end` began, read backwards
// from the wire format; `size` when the bytes are not such a frame.
size_t CompleteFrameStart(const uint8_t* data, size_t size, size_t end, const std::string& header) {
  static const char kTrailer[] = "\n@END\n";
  if (end < 5 || std::memcmp(data + end - 5, kTrailer, 6) != 0) return size;
  size_t lf = end - 5;  // the LF after the data; the LF after DATA is sought
  do {
    if (lf == 0) return size;
    --lf;
  } while (IsHexDigit(data[lf]));
  const size_t headerBytes = 4 + header.size() + 4;  // "@BMP", header, "DATA"
  if (data[lf] != '\n' || lf < headerBytes) return size;
  const size_t start = lf - headerBytes;
  if (std::memcmp(data + start, "@BMP", 4) != 0 ||
      std::memcmp(data + start + 4, header.data(), header.size()) != 0 ||
      std::memcmp(data + lf - 4, "DATA", 4) != 0)
    return size;
  return start;
}

std::vector<Frame> Scan(const uint8_t* data, size_t size, size_t block) {
  DumpReceiver receiver;
  std::unique_ptr<RasterDecoder> decoder;
  std::vector<Frame> frames;
  size_t resume = 0;  // stream offset where the receiver hunts again

  // The buffer against the header it was sized from, and the decoder caught
  // up with it.
  auto checkRaster = [&] {
    uint32_t length = 0;
    const uint8_t* raster = receiver.GetData(length);
    Check(raster != nullptr || length == 0);
    if (raster == nullptr) return;
    const DumpHeader& h = receiver.Header();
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
          const size_t end = pos + size_t(offset);
          const size_t start = FirstAt(data, resume, end);
          Check(start < end);
          if (event == DumpReceiver::kComplete) {
            Check(CompleteFrameStart(data, size, end, receiver.Header().headerText) == start);
          }
          // An "@" that broke a frame opens the next one; any other byte
          // that ended a frame is gone with it.
          resume = event == DumpReceiver::kFrameError && data[end] == '@' ? end : end + 1;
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
  // An "@" behind the last frame's end opened a frame that is still going on.
  Check(receiver.InsideDump() == (FirstAt(data, resume, size) < size));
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
