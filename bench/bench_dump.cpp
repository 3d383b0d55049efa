// Parser + decoder throughput on the hot path of reception: a 640 x 480 dump
// with 8 bits per pixel, fed in 1024-byte blocks as the receive loop reads
// them, with the decoder catching up after every block. Like the picture
// window, the loop keeps a copy of the received bytes that grows by each
// block's new bytes only and decodes from that copy; the window's own code
// (and drawing) is not linked here, bench_receive measures the whole path.
//
// Figures: bytes_per_second (wire bytes, hex text included) and
// x_line_rate, the ratio to the line rate of 921600 baud (92160 bytes/s);
// the library prints that ratio with a "/s" suffix (seconds of line time per
// second), "9.5k/s" meaning 9500 times the line rate. The target is at least
// 1000. Run with --benchmark_repetitions=5 on an idle machine for a stable
// figure.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dump/dump_receiver.h"
#include "dump/raster_decoder.h"
#include "tests/common/dump_frames.h"

namespace {

constexpr double kLineRate = 92160.0;  // bytes/s at 921600 baud, 10 bits per byte
constexpr int32_t kBlock = 1024;

std::string MakeDump(int width, int height) {
  return dumpframes::Frame(width, height, 8,
                           dumpframes::RandomBytes(static_cast<size_t>(width) * height, 1));
}

void BM_ReceiveAndDecode640x480x8(benchmark::State& state) {
  const std::string dump = MakeDump(640, 480);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(dump.data());
  const int32_t size = static_cast<int32_t>(dump.size());
  DumpReceiver receiver;
  std::vector<uint8_t> copy;
  for (auto _ : state) {
    std::unique_ptr<RasterDecoder> decoder;
    uint32_t copied = 0;
    DumpReceiver::FeedResult code = DumpReceiver::kOutsideData;
    for (int32_t pos = 0; pos < size; pos += kBlock) {
      int32_t remaining = 0;
      code = receiver.Feed(bytes + pos, std::min(kBlock, size - pos), remaining);
      if (code == DumpReceiver::kInData || code == DumpReceiver::kComplete) {
        if (!decoder) {
          decoder = std::make_unique<RasterDecoder>(
              receiver.Header().width, receiver.Header().height, receiver.Header().bitsPerPixel);
          copy.assign(static_cast<size_t>(receiver.Header().byteSize), 0);
          copied = 0;
        }
        uint32_t length = 0;
        const uint8_t* data = receiver.GetData(length);
        length = std::min<uint32_t>(length, static_cast<uint32_t>(copy.size()));
        if (length > copied) std::memcpy(copy.data() + copied, data + copied, length - copied);
        copied = length;
        benchmark::DoNotOptimize(decoder->Decode(copy.data(), length));
      }
    }
    if (code != DumpReceiver::kComplete || !decoder || decoder->Row() != 480) {
      state.SkipWithError("the dump did not decode completely");
      break;
    }
    benchmark::DoNotOptimize(decoder->Pixels());
    receiver.Reset();
  }
  const double total = static_cast<double>(state.iterations()) * size;
  state.SetBytesProcessed(static_cast<int64_t>(total));
  state.counters["x_line_rate"] =
      benchmark::Counter(total / kLineRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveAndDecode640x480x8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
