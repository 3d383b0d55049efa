// How fast the serial port's Read drains incoming bytes in 1024-byte blocks,
// the way the receive loop does, compared with the fastest line the port
// offers: 921600 baud, 8N1 = 92,160 bytes/s. The receive path needs to be
// far faster than the line (target: at least 100 x).
//
// A pseudo-terminal stands in for the UART. It cannot hold a whole dump of
// some 300 KB: its slave input queue holds 4095 bytes and the master takes
// about 20 KiB in all before a write blocks. So:
//
//   BM_DrainDumpThroughPty  a writer thread on the master sends the whole
//     dump as fast as the pty takes it while the port reads it in 1024-byte
//     blocks (a Read that finds nothing is retried at once). This measures
//     the end-to-end rate of the read side including the kernel's pty
//     transfer; the writer and the pty, not Read alone, may set the pace.
//     "idle_reads" counts the Reads that found nothing.
//
//   BM_ReadQueuedInput  the pty's input queue is filled (4095 bytes) with
//     the clock stopped, then drained through Read in 1024-byte blocks with
//     the clock running: the cost of Read itself on bytes already waiting,
//     as when the receive tick finds a backlog.
//
// Counters: bytes_per_second (from the measured time), and x_921600_baud =
// bytes_per_second / 92160.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

#include "serial/serialport.h"
#include "tests/common/dump_frames.h"
#include "tests/common/pty.h"

namespace {

const size_t kDumpBytes = 307200;  // hex digits of the dump
const size_t kBlock = 1024;
const double kLineRate = 92160.0;  // 921600 baud, 10 bits per byte

// The port on the slave side of a pseudo-terminal pair, at the fastest rate.
struct BenchPty {
  testpty::PtyPair pair;
  wxSerialPort port;

  bool Open() {
    if (!pair.ok()) return false;
    SerialSettings s;
    s.baudRate = 921600;
    s.rtsCts = 1;
    return port.Open(pair.path().c_str(), &s) == SERIAL_OPEN_OK;
  }
  ~BenchPty() { port.Close(); }
};

// A screen dump as the instrument sends it: 320 x 480 pixels of 8 bits are
// kDumpBytes hex digits, plus the header and the trailer.
std::string MakeDump() {
  return dumpframes::Frame(320, 480, 8, dumpframes::RandomBytes(kDumpBytes / 2, 12345));
}

void ReportRate(benchmark::State& state, double bytes, double seconds) {
  if (seconds <= 0) return;
  state.counters["x_921600_baud"] = benchmark::Counter(bytes / seconds / kLineRate);
}

void WriteAllTo(int fd, const char* data, size_t len) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = write(fd, data + done, len - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

void BM_DrainDumpThroughPty(benchmark::State& state) {
  BenchPty pty;
  if (!pty.Open()) {
    state.SkipWithError("cannot open a pseudo-terminal pair");
    return;
  }
  const std::string dump = MakeDump();
  char buf[kBlock];
  size_t idleReads = 0;
  size_t reads = 0;
  bool failed = false;
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::thread writer(WriteAllTo, pty.pair.master(), dump.data(), dump.size());
    size_t got = 0;
    while (got < dump.size()) {
      int n = pty.port.Read(buf, sizeof buf);
      ++reads;
      if (n < 0) {
        failed = true;
        break;
      }
      if (n == 0) ++idleReads;
      got += static_cast<size_t>(n);
      benchmark::DoNotOptimize(buf);
    }
    writer.join();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (failed) break;
  }
  if (failed) {
    state.SkipWithError("Read failed");
    return;
  }
  const double bytes = static_cast<double>(state.iterations()) * dump.size();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  ReportRate(state, bytes, seconds);
  state.counters["reads_per_dump"] =
      benchmark::Counter(static_cast<double>(reads) / state.iterations());
  state.counters["idle_reads"] =
      benchmark::Counter(static_cast<double>(idleReads) / state.iterations());
}
BENCHMARK(BM_DrainDumpThroughPty)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadQueuedInput(benchmark::State& state) {
  BenchPty pty;
  if (!pty.Open()) {
    state.SkipWithError("cannot open a pseudo-terminal pair");
    return;
  }
  const std::string chunk(4095, 'A');  // what the slave's input queue holds
  char buf[kBlock];
  double bytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    WriteAllTo(pty.pair.master(), chunk.data(), chunk.size());
    // The pty moves bytes to the slave asynchronously: wait, unclocked,
    // until all of them are queued.
    int queued = 0;
    while (pty.port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued) == 0 &&
           queued < static_cast<int>(chunk.size()))
      std::this_thread::yield();
    auto start = std::chrono::steady_clock::now();
    size_t got = 0;
    while (got < chunk.size()) {
      int n = pty.port.Read(buf, sizeof buf);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(buf);
    if (got != chunk.size()) {
      state.SkipWithError("queued bytes went missing");
      return;
    }
    const double took = std::chrono::duration<double>(stop - start).count();
    state.SetIterationTime(took);
    seconds += took;
    bytes += static_cast<double>(got);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  ReportRate(state, bytes, seconds);
}
BENCHMARK(BM_ReadQueuedInput)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
