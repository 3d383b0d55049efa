// The network port against real peers on 127.0.0.1: ser2net (fetched, never
// installed) in front of pseudo-terminals that play the instrument,
// pyserial's RFC 2217 server, a listener that never answers, and ports
// nothing listens on. The line settings are read back from the
// pseudo-terminal, an independent view of what the server made of them.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "serial/network_port.h"
#include "serial/port_device.h"
#include "tests/common/dump_frames.h"
#include "tests/common/pty.h"
#include "tests/serial/network_peers.h"
#include "tests/serial/port_test_support.h"

namespace {

using netpeers::Accepter;
using Clock = std::chrono::steady_clock;

// Reads until `count` bytes came, Read failed or `ms` passed.
std::string ReadFrom(wxIOBase& port, size_t count, int ms = 5000) {
  std::string got;
  char buf[65536];
  WaitFor(
      [&] {
        const int n = port.Read(buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        return got.size() >= count || n < 0;
      },
      ms);
  return got;
}

// Bytes that a Telnet layer must not touch: every value, long 0xFF runs,
// IAC commands spelled out, CR NUL and CR LF.
std::string AwkwardBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  s += std::string(5000, '\xff');
  s += "\xff\xfa\x2c\x01\xff\xf0\xff\xfb\x00\r\n\r\x00\r";
  const std::vector<uint8_t> noise = dumpframes::RandomBytes(60000, 28);
  s.append(noise.begin(), noise.end());
  return s + std::string(3, '\xff');
}

std::string Instrument640x480() {
  return dumpframes::Frame(640, 480, 8,
                           dumpframes::RandomBytes(dumpframes::RasterSize(640, 480, 8), 640));
}

TEST(NetworkPortName, TakenApartOrRefused) {
  struct Case {
    const char* name;
    bool network;  // IsNetworkPortName
    bool valid;
    NetworkPortName::Scheme scheme;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"rfc2217://127.0.0.1:2000", true, true, NetworkPortName::kRfc2217, "127.0.0.1", 2000},
      {"RFC2217://lab-server.example:7001", true, true, NetworkPortName::kRfc2217,
       "lab-server.example", 7001},
      {"socket://[::1]:65535", true, true, NetworkPortName::kSocket, "::1", 65535},
      {"Socket://[fe80::1%eth0]:1", true, true, NetworkPortName::kSocket, "fe80::1%eth0", 1},
      {"socket://host:0", true, false, NetworkPortName::kSocket, "", 0},
      {"socket://host:65536", true, false, NetworkPortName::kSocket, "", 0},
      {"socket://host:08", true, false, NetworkPortName::kSocket, "", 0},
      {"socket://host:2000/", true, false, NetworkPortName::kSocket, "", 0},
      {"rfc2217://host", true, false, NetworkPortName::kRfc2217, "", 0},
      {"rfc2217://:2000", true, false, NetworkPortName::kRfc2217, "", 0},
      {"rfc2217://::1:2000", true, false, NetworkPortName::kRfc2217, "", 0},
      {"rfc2217://[::1:2000", true, false, NetworkPortName::kRfc2217, "", 0},
      {"rfc2217://[127.0.0.1]:2000", true, false, NetworkPortName::kRfc2217, "", 0},
      {"rfc2217://user@host:2000", true, false, NetworkPortName::kRfc2217, "", 0},
      {"rfc2217://", true, false, NetworkPortName::kRfc2217, "", 0},
      {"/dev/ttyUSB0", false, false, NetworkPortName::kNotNetwork, "", 0},
      {"COM3", false, false, NetworkPortName::kNotNetwork, "", 0},
      {"rfc2217:/host:1", false, false, NetworkPortName::kNotNetwork, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.network, IsNetworkPortName(c.name));
    EXPECT_STREQ(c.network ? "wxNetworkPort" : "wxSerialPort", MakePortDevice(c.name)->GetTypeName());
    NetworkPortName parsed;
    EXPECT_EQ(c.valid, wxNetworkPort::ParseName(c.name, &parsed));
    if (!c.network) {
      EXPECT_EQ(NetworkPortName::kNotNetwork, parsed.scheme);
    }
    if (c.valid) {
      EXPECT_EQ(c.scheme, parsed.scheme);
      EXPECT_EQ(c.host, parsed.host);
      EXPECT_EQ(c.port, parsed.port);
    }
  }
}

// Each way an open fails without a working server names its reason, within
// the open time-out.
TEST(NetworkPortOpen, FailuresNameTheirReasonInTime) {
  netpeers::SilentListener silent;
  ASSERT_GT(silent.port(), 0);
  const std::string unused = std::to_string(netpeers::FreeTcpPort());
  struct Case {
    std::string name;
    NetworkOpenRefusal::Reason reason;
    int error;
    long minMs, maxMs;
  };
  const Case cases[] = {
      {"rfc2217://127.0.0.1:" + unused, NetworkOpenRefusal::kConnectionRefused, ECONNREFUSED, 0,
       1000},
      {"socket://localhost:" + unused, NetworkOpenRefusal::kConnectionRefused, ECONNREFUSED, 0,
       1000},
      {"rfc2217://no-such-host.invalid:2000", NetworkOpenRefusal::kHostNotFound, ENOENT, 0, 5500},
      {"rfc2217://127.0.0.1:" + std::to_string(silent.port()), NetworkOpenRefusal::kNoAnswer,
       ETIMEDOUT, 4900, 5600},
      {"rfc2217://127.0.0.1", NetworkOpenRefusal::kBadName, EINVAL, 0, 50},
      {"socket://[::1:80", NetworkOpenRefusal::kBadName, EINVAL, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wxNetworkPort port;
    SerialSettings line = Instrument();
    errno = 0;
    const auto start = Clock::now();
    EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, port.Open(c.name.c_str(), &line));
    const long ms = ElapsedMs(start);
    EXPECT_EQ(c.error, errno) << std::strerror(errno);
    EXPECT_EQ(c.reason, port.GetOpenRefusal().reason);
    EXPECT_GE(ms, c.minMs);
    EXPECT_LE(ms, c.maxMs);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.IsOpening());
    EXPECT_EQ(c.reason == NetworkOpenRefusal::kNoAnswer, port.GetOpenRefusal().connected);
    if (c.reason == NetworkOpenRefusal::kHostNotFound) {
      EXPECT_FALSE(port.GetOpenRefusal().detail.empty()) << "the resolver's words";
    }
  }
}

// Opening in steps: no step waits longer than it was allowed, and the open
// still ends at its time-out.
TEST(NetworkPortOpen, StepsAreBoundedAndTheOpenEndsAtItsLimit) {
  netpeers::SilentListener silent;
  wxNetworkPort port;
  port.SetOpenTimeout(1500);
  SerialSettings line = Instrument();
  const std::string name = "rfc2217://127.0.0.1:" + std::to_string(silent.port());
  const auto start = Clock::now();
  ASSERT_EQ(0, port.BeginOpen(name.c_str(), &line));
  EXPECT_LT(ElapsedMs(start), 200);
  int result = NETWORK_OPEN_IN_PROGRESS;
  long longestStep = 0;
  int steps = 0;
  while (result == NETWORK_OPEN_IN_PROGRESS && ElapsedMs(start) < 10000) {
    const auto stepStart = Clock::now();
    result = port.ContinueOpen(20);
    longestStep = std::max(longestStep, ElapsedMs(stepStart));
    ++steps;
  }
  EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, result);
  EXPECT_EQ(NetworkOpenRefusal::kNoAnswer, port.GetOpenRefusal().reason);
  EXPECT_LE(longestStep, 150);
  EXPECT_GT(steps, 10);
  EXPECT_GE(ElapsedMs(start), 1450);
  EXPECT_LE(ElapsedMs(start), 2000);
}

// A peer that takes nothing: Write hands over what the connection took and
// returns after the stall time, the next one fails with ETIMEDOUT.
TEST(NetworkPortOpen, WriteToAPeerThatReadsNothingStopsAtTheStallTime) {
  netpeers::SilentListener silent;
  wxNetworkPort port;
  port.SetWriteStallTimeout(300);
  const std::string name = "socket://127.0.0.1:" + std::to_string(silent.port());
  ASSERT_EQ(0, port.Open(name.c_str(), nullptr));
  const std::string block(64 << 20, 'x');
  auto start = Clock::now();
  const int n = port.Write(block.data(), block.size());
  EXPECT_GT(n, 0);
  EXPECT_LT(n, static_cast<int>(block.size()));
  EXPECT_GE(ElapsedMs(start), 290);
  EXPECT_LE(ElapsedMs(start), 2000);
  start = Clock::now();
  errno = 0;
  EXPECT_EQ(-1, port.Write(block.data(), 4096));
  EXPECT_EQ(ETIMEDOUT, errno);
  EXPECT_GE(ElapsedMs(start), 290);
  EXPECT_FALSE(port.IsDeviceGone()) << "a full line is no lost device";
  start = Clock::now();
  EXPECT_EQ(0, port.Close());
  EXPECT_LE(ElapsedMs(start), 1000);
}

// socket:// to an IPv6 address: the bytes both ways as they are.
TEST(NetworkPortOpen, SocketToIpv6Loopback) {
  const int listener = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  socklen_t len = sizeof a;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(listener);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  ASSERT_EQ(0, listen(listener, 1));
  ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len));
  // The far end sends back what it gets.
  std::thread echo([&] {
    const int c = accept(listener, nullptr, nullptr);
    char buf[4096];
    ssize_t n;
    while ((n = recv(c, buf, sizeof buf, 0)) > 0) send(c, buf, static_cast<size_t>(n), 0);
    close(c);
  });
  {
    wxNetworkPort port;
    const std::string name = "socket://[::1]:" + std::to_string(ntohs(a.sin6_port));
    ASSERT_EQ(0, port.Open(name.c_str(), nullptr));
    const std::string bytes = AwkwardBytes().substr(0, 6000);
    EXPECT_EQ(static_cast<int>(bytes.size()), port.Write(bytes.data(), bytes.size()));
    EXPECT_EQ(dumpframes::Hex(bytes), dumpframes::Hex(ReadFrom(port, bytes.size())));
  }
  echo.join();
  close(listener);
}

// A server that plays back ser2net's opening and answers as each case says:
// what the port makes of answers that a well-behaved server on a
// pseudo-terminal never gives.
TEST(NetworkPortOpen, TheServersAnswersDecideTheOpen) {
  const auto sb = netpeers::ComPortCommand;
  // ser2net's first bytes, as recorded on the wire, without DO COM-PORT.
  const std::string opening("\xff\xfb\x03\xff\xfd\x03\xff\xfb\x01\xff\xfe\x01\xff\xfd\x00\xff\xfb\x00", 18);
  const std::string doComPort("\xff\xfd\x2c", 3);
  const std::string taken = sb({101, 0, 1, 0xc2, 0}) + sb({102, 8}) + sb({103, 1}) + sb({104, 1});
  struct Case {
    const char* name;
    std::string script;  // sent once the port's settings came (or at once)
    bool waitForSettings;
    int result;
    NetworkOpenRefusal::Reason reason;
    TelnetEngine::Setting setting;
    uint32_t requested, answered;
    int warnings;
  };
  const Case cases[] = {
      {"another rate", sb({101, 0, 0, 0x25, 0x80}) + sb({102, 8}) + sb({103, 1}) + sb({104, 1}) + sb({105, 3}),
       true, SERIAL_OPEN_SETTINGS_ERROR, NetworkOpenRefusal::kSettingRefused,
       TelnetEngine::kBaudRate, 115200, 9600, 0},
      {"no handshake", taken + sb({105, 1}), true, SERIAL_OPEN_SETTINGS_ERROR,
       NetworkOpenRefusal::kSettingRefused, TelnetEngine::kFlowControl, 3, 1, 0},
      {"lines confirmed", taken + sb({105, 8}) + sb({105, 11}) + sb({105, 3}), true, 0,
       NetworkOpenRefusal::kNone, TelnetEngine::kBaudRate, 0, 0, 0},
      {"DTR refused", taken + sb({105, 9}) + sb({105, 11}) + sb({105, 3}), true, 0,
       NetworkOpenRefusal::kNone, TelnetEngine::kBaudRate, 0, 0, NETWORK_WARN_DTR_NOT_CONFIRMED},
      {"no COM-port option", std::string("\xff\xfe\x2c", 3), false, SERIAL_OPEN_DEVICE_ERROR,
       NetworkOpenRefusal::kNoComPortOption, TelnetEngine::kBaudRate, 0, 0, 0},
      {"closed after the settings", "", true, SERIAL_OPEN_DEVICE_ERROR,
       NetworkOpenRefusal::kClosedByServer, TelnetEngine::kBaudRate, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int listenPort = -1;
    const int listener = netpeers::LoopbackListener(1, &listenPort);
    ASSERT_GT(listenPort, 0);
    std::thread server([&] {
      const int s = accept(listener, nullptr, nullptr);
      std::string out = opening + (c.waitForSettings ? doComPort : c.script);
      send(s, out.data(), out.size(), MSG_NOSIGNAL);
      std::string got;
      char buf[4096];
      ssize_t n;
      const std::string lastSetting = sb({5, 3});
      while (c.waitForSettings && got.find(lastSetting) == std::string::npos &&
             (n = recv(s, buf, sizeof buf, 0)) > 0)
        got.append(buf, static_cast<size_t>(n));
      if (c.waitForSettings && !c.script.empty()) {
        send(s, c.script.data(), c.script.size(), MSG_NOSIGNAL);
      } else if (c.waitForSettings) {
        close(s);
        return;
      }
      while ((n = recv(s, buf, sizeof buf, 0)) > 0) {
      }
      close(s);
    });
    {
      wxNetworkPort port;
      SerialSettings line = Instrument();
      const std::string name = "rfc2217://127.0.0.1:" + std::to_string(listenPort);
      const auto start = Clock::now();
      EXPECT_EQ(c.result, port.Open(name.c_str(), &line));
      EXPECT_LT(ElapsedMs(start), 1500);
      const NetworkOpenRefusal& r = port.GetOpenRefusal();
      EXPECT_EQ(c.reason, r.reason);
      if (c.reason == NetworkOpenRefusal::kSettingRefused) {
        EXPECT_EQ(EINVAL, errno);
        EXPECT_EQ(c.setting, r.setting);
        EXPECT_EQ(c.requested, r.requested);
        EXPECT_EQ(c.answered, r.answered);
      }
      if (c.result == 0) {
        EXPECT_EQ(c.warnings, port.GetWarnings());
      }
      EXPECT_EQ(c.result == 0, port.IsOpen() != 0);
    }
    server.join();
    close(listener);
  }
}

// DTR and RTS switched on an open port reach the server as SET-CONTROL
// commands, each line on its own, in the order asked; a mask naming neither
// line is refused without a word on the wire.
TEST(NetworkPortOpen, LineSwitchesReachTheServer) {
  using netpeers::ComPortCommand;
  netpeers::ScriptedRfc2217Server server(
      ComPortCommand({101, 0, 1, 0xc2, 0}) + ComPortCommand({102, 8}) + ComPortCommand({103, 1}) +
      ComPortCommand({104, 1}) + ComPortCommand({105, 8}) + ComPortCommand({105, 11}) +
      ComPortCommand({105, 3}));
  {
    wxNetworkPort port;
    SerialSettings line = Instrument();
    ASSERT_EQ(0, port.Open(server.Name().c_str(), &line));
    EXPECT_EQ(0, port.ClearLines(LINE_RTS));
    EXPECT_EQ(0, port.SetLines(LINE_DTR | LINE_RTS));
    EXPECT_EQ(0, port.ClearLines(LINE_DTR));
    errno = 0;
    EXPECT_EQ(-1, port.SetLines(0));
    EXPECT_EQ(EINVAL, errno);
    port.Close();
  }
  EXPECT_EQ(ComPortCommand({5, 12}) + ComPortCommand({5, 8}) + ComPortCommand({5, 11}) +
                ComPortCommand({5, 9}),
            server.Finish());
}

// ser2net with an RFC 2217 and a raw accepter, each in front of a
// pseudo-terminal of its own.
class Ser2netTest : public ::testing::Test, protected netpeers::Ser2netPair {
 protected:
  void SetUp() override { ASSERT_TRUE(StartServer()) << ServerErr(); }
};

TEST_F(Ser2netTest, Rfc2217SetsTheInstrumentsLine) {
  struct Case {
    int baud;
    speed_t speed;
  };
  for (const Case& c : {Case{115200, B115200}, Case{38400, B38400}}) {
    SCOPED_TRACE(c.baud);
    wxNetworkPort port;
    SerialSettings line = Line(c.baud, PARITY_NONE, 8, 1, true);
    const auto start = Clock::now();
    ASSERT_EQ(0, port.Open(Telnet().c_str(), &line)) << std::strerror(errno);
    EXPECT_LT(ElapsedMs(start), 1500);
    termios t;
    ASSERT_TRUE(telnetLine_.Settings(t));
    EXPECT_EQ(c.speed, cfgetospeed(&t));
    EXPECT_EQ(c.speed, cfgetispeed(&t));
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_EQ(static_cast<tcflag_t>(CS8), t.c_cflag & CSIZE);
    EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB));
    // ser2net cannot switch the lines of a pseudo-terminal and never says
    // so: a warning, not a failure.
    EXPECT_EQ(NETWORK_WARN_DTR_NOT_CONFIRMED | NETWORK_WARN_RTS_NOT_CONFIRMED, port.GetWarnings());
    char text[64];
    const int n = port.GetSettingsString(text, sizeof text);
    EXPECT_EQ("8N1 " + std::to_string(c.baud) + " " + Telnet(), std::string(text, n > 0 ? n : 0));
  }
}

// The bytes both ways exactly, on both kinds of accepter.
TEST_F(Ser2netTest, BytesBothWaysExactly) {
  struct Case {
    std::string name;
    testpty::PtyPair* line;
  };
  const std::string awkward = AwkwardBytes();
  const std::string dump = Instrument640x480();
  for (const Case& c : {Case{Telnet(), &telnetLine_}, Case{Raw(), &rawLine_}}) {
    SCOPED_TRACE(c.name);
    wxNetworkPort port;
    SerialSettings line = Instrument();
    ASSERT_EQ(0, port.Open(c.name.c_str(), &line)) << std::strerror(errno);
    for (const std::string* bytes : {&awkward, &dump}) {
      std::thread instrument([&] { c.line->Send(*bytes); });
      const std::string got = ReadFrom(port, bytes->size(), 20000);
      instrument.join();
      ASSERT_EQ(bytes->size(), got.size());
      EXPECT_TRUE(got == *bytes) << "instrument to port: first difference at "
                                 << std::mismatch(got.begin(), got.end(), bytes->begin()).first -
                                        got.begin();
    }
    std::string received;
    std::thread instrument([&] { received = c.line->Receive(awkward.size(), 20000); });
    EXPECT_EQ(static_cast<int>(awkward.size()), port.Write(awkward.data(), awkward.size()));
    instrument.join();
    EXPECT_TRUE(received == awkward) << "port to instrument: " << received.size() << " of "
                                     << awkward.size() << " bytes";
  }
}

TEST_F(Ser2netTest, AServerThatGoesAwayIsADeviceGone) {
  for (const std::string& name : {Telnet(), Raw()}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(server_->up() || server_->Start());
    wxNetworkPort port;
    SerialSettings line = Instrument();
    ASSERT_EQ(0, port.Open(name.c_str(), &line));
    char buf[64];
    EXPECT_EQ(0, port.Read(buf, sizeof buf));
    server_->Kill();
    int n = 0;
    EXPECT_TRUE(WaitFor([&] { return (n = port.Read(buf, sizeof buf)) < 0; }, 3000));
    EXPECT_EQ(EIO, errno);
    EXPECT_TRUE(port.IsDeviceGone());
    EXPECT_EQ(-1, port.Write("x", 1));
    EXPECT_EQ(EIO, errno);
    EXPECT_EQ(0, port.Close());
    EXPECT_FALSE(port.IsDeviceGone());
    // Gone is gone until the server is back: then the same name opens again.
    errno = 0;
    EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, port.Open(name.c_str(), &line));
    EXPECT_EQ(ECONNREFUSED, errno);
    ASSERT_TRUE(server_->Start());
    EXPECT_EQ(0, port.Open(name.c_str(), &line));
  }
}

// Close while the instrument keeps sending lets go at once, and the drain a
// caller runs before it (reading what the input count says is waiting) ends.
TEST_F(Ser2netTest, CloseWhileDataFlows) {
  wxNetworkPort port;
  SerialSettings line = Instrument();
  ASSERT_EQ(0, port.Open(Telnet().c_str(), &line));
  std::atomic<bool> stop{false};
  std::thread instrument([&] {
    const std::string block(4096, 'A');
    while (!stop) {
      pollfd p = {telnetLine_.master(), POLLOUT, 0};
      if (poll(&p, 1, 10) > 0 && write(telnetLine_.master(), block.data(), block.size()) < 0) break;
    }
  });
  EXPECT_GT(ReadFrom(port, 100000).size(), 99999u);
  int waiting = 0;
  EXPECT_TRUE(WaitFor([&] { return port.Ioctl(SER_REQ_GET_INPUT_COUNT, &waiting) == 0 && waiting > 0; }));
  const auto start = Clock::now();
  EXPECT_EQ(0, port.Close());
  EXPECT_LT(ElapsedMs(start), 700);
  EXPECT_FALSE(port.IsOpen());
  stop = true;
  instrument.join();
  // The server lets the line go too, so the next client gets it.
  wxNetworkPort next;
  EXPECT_EQ(0, next.Open(Telnet().c_str(), &line));
}

// pyserial's server as the second peer: the same settings reach the line,
// the same bytes come through, and it confirms DTR and RTS.
TEST(PyserialRfc2217, NegotiationAndBytes) {
  testpty::PtyPair line(true);
  ASSERT_TRUE(line.ok());
  netpeers::PyserialServer server(line.path());
  ASSERT_GT(server.port(), 0) << server.Err();
  wxNetworkPort port;
  SerialSettings settings = Line(38400, PARITY_NONE, 8, 1, true);
  const std::string name = "rfc2217://127.0.0.1:" + std::to_string(server.port());
  ASSERT_EQ(0, port.Open(name.c_str(), &settings)) << std::strerror(errno) << " " << server.Err();
  EXPECT_EQ(0, port.GetWarnings()) << "pyserial confirms DTR and RTS";
  termios t;
  ASSERT_TRUE(line.Settings(t));
  EXPECT_EQ(static_cast<speed_t>(B38400), cfgetospeed(&t));
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  const std::string bytes = AwkwardBytes();
  std::thread instrument([&] { line.Send(bytes); });
  const std::string got = ReadFrom(port, bytes.size(), 20000);
  instrument.join();
  EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size() << " bytes";
  std::string received;
  std::thread reader([&] { received = line.Receive(bytes.size(), 20000); });
  EXPECT_EQ(static_cast<int>(bytes.size()), port.Write(bytes.data(), bytes.size()));
  reader.join();
  EXPECT_TRUE(received == bytes) << received.size() << " of " << bytes.size() << " bytes";
  EXPECT_EQ(0, port.SetBaudRate(115200));
  ASSERT_TRUE(line.Settings(t));
  EXPECT_EQ(static_cast<speed_t>(B115200), cfgetospeed(&t));
}

}  // namespace
