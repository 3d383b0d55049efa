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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "serial/network_port.h"
#include "serial/serialport.h"
#include "tests/common/dump_frames.h"
#include "tests/common/pty.h"

namespace {

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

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

// ser2net in front of a pseudo-terminal, for the life of one benchmark.
class Server {
 public:
  Server(const std::string& device, bool rfc2217) : port_(FreePort()) {
    char pattern[] = "/tmp/grabix-bench-ser2net-XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "/tmp";
    std::ofstream(dir_ + "/c.yaml") << "connection: &c\n  accepter: "
                                    << (rfc2217 ? "telnet(rfc2217),tcp" : "tcp") << ",127.0.0.1,"
                                    << port_ << "\n  connector: serialdev," << device
                                    << ",9600n81,local\n";
    const std::string launcher = std::string(GRABIX_BUILD_DIR) + "/ser2net/ser2net";
    const std::string config = dir_ + "/c.yaml", pidFile = dir_ + "/pid";
    pid_ = fork();
    if (pid_ == 0) {
      freopen("/dev/null", "w", stderr);
      execl(launcher.c_str(), "ser2net", "-n", "-u", "-c", config.c_str(), "-P", pidFile.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~Server() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::remove((dir_ + "/c.yaml").c_str());
    std::remove((dir_ + "/pid").c_str());
    rmdir(dir_.c_str());
  }
  std::string Name(bool rfc2217) const {
    return std::string(rfc2217 ? "rfc2217" : "socket") + "://127.0.0.1:" + std::to_string(port_);
  }

 private:
  int port_;
  pid_t pid_ = -1;
  std::string dir_;
};

void Network(benchmark::State& state, bool rfc2217) {
  testpty::PtyPair line(true);
  Server server(line.path(), rfc2217);
  wxNetworkPort port;
  SerialSettings s;
  s.baudRate = 115200;
  s.rtsCts = 1;
  if (port.Open(server.Name(rfc2217).c_str(), &s) != 0) {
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
