// How long a 640x480 dump (8 bits per pixel, as hex on the line: about
// 615 KB) takes from the instrument's side of a pseudo-terminal to the
// reader, read in 1024-byte blocks as the receive loop does:
//   BM_DumpLocalPty  the serial port on the pseudo-terminal itself;
//   BM_DumpRfc2217   the network port through ser2net's RFC 2217 accepter;
//   BM_DumpSocket    the network port through ser2net's raw accepter.
// ser2net is the one scripts/ser2net-fetch.sh unpacked into this build
// folder; it runs on 127.0.0.1. A writer thread sends the dump into the
// master as fast as it is taken. The time is that of one dump; the counter
// x_921600_baud = bytes per second / 92160 (the fastest line, 8N1).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "serial/network_port.h"
#include "serial/serialport.h"
#include "tests/common/dump_frames.h"
#include "tests/common/pty.h"
#include "tests/serial/network_peers.h"

namespace {

const std::string& Dump() {
  static const std::string dump = dumpframes::Frame(
      640, 480, 8, dumpframes::RandomBytes(dumpframes::RasterSize(640, 480, 8), 640));
  return dump;
}

void Run(benchmark::State& state, wxIOBase& port, testpty::PtyPair& line) {
  const std::string& dump = Dump();
  char buf[1024];
  for (auto _ : state) {
    std::thread writer([&] { line.Send(dump); });
    size_t got = 0;
    while (got < dump.size()) {
      const int n = port.Read(buf, sizeof buf);
      if (n < 0) {
        state.SkipWithError("read failed");
        break;
      }
      got += static_cast<size_t>(n);
    }
    writer.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(dump.size()));
  state.counters["x_921600_baud"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(dump.size()) / 92160.0,
      benchmark::Counter::kIsRate);
}

void BM_DumpLocalPty(benchmark::State& state) {
  testpty::PtyPair line(true);
  wxSerialPort port;
  SerialSettings s;
  s.baudRate = 115200;
  s.rtsCts = 1;
  if (port.Open(line.path().c_str(), &s) != 0) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  Run(state, port, line);
}

void Network(benchmark::State& state, bool rfc2217) {
  testpty::PtyPair line(true);
  setenv("GRABIX_BINARY_DIR", GRABIX_BUILD_DIR, 0);  // where the launcher looks
  const int serverPort = netpeers::FreeTcpPort();
  netpeers::Ser2net server({{rfc2217, serverPort, line.path()}});
  const std::string name = std::string(rfc2217 ? "rfc2217" : "socket") + "://127.0.0.1:" +
                           std::to_string(serverPort);
  wxNetworkPort port;
  SerialSettings s;
  s.baudRate = 115200;
  s.rtsCts = 1;
  if (!server.up() || port.Open(name.c_str(), &s) != 0) {
    state.SkipWithError("cannot open the network port (scripts/ser2net-fetch.sh build/ser2net)");
    return;
  }
  Run(state, port, line);
}

void BM_DumpRfc2217(benchmark::State& state) { Network(state, true); }
void BM_DumpSocket(benchmark::State& state) { Network(state, false); }

BENCHMARK(BM_DumpLocalPty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DumpRfc2217)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DumpSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
