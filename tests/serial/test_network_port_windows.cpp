// The network port through Winsock, run under Wine against ser2net on the
// Linux side (scripts/ser2net-wine-test.sh sets it up): an RFC 2217 and a raw
// accepter, each in front of a pseudo-terminal whose master
// scripts/serial-peer.py holds. The peer sends every byte back and answers
// "\0STTY\n" with the line settings the kernel holds, an independent view of
// what the server made of the port's settings; "\0HANGUP\n" takes the line
// away.
//   GRABIX_TEST_RFC2217  rfc2217://127.0.0.1:PORT
//   GRABIX_TEST_SOCKET   socket://127.0.0.1:PORT
//   GRABIX_TEST_UNUSED   a port nothing listens on

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "serial/network_port.h"
#include "serial/port_device.h"
#include "tests/common/dump_frames.h"
#include "tests/serial/port_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string ReadFrom(wxIOBase& port, size_t count, int ms = 10000) {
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

std::string ReadLineFrom(wxIOBase& port, int ms = 5000) {
  std::string got;
  char byte;
  WaitFor(
      [&] {
        int n;
        while ((n = port.Read(&byte, 1)) == 1) {
          got += byte;
          if (byte == '\n') return true;
        }
        return n < 0;
      },
      ms);
  return got;
}

// Every byte value and 0xFF runs, without a zero byte that could start one
// of the peer's requests.
std::string AwkwardBytes() {
  std::string s;
  for (int i = 1; i < 256; ++i) s += static_cast<char>(i);
  s += std::string(3000, '\xff');
  s += "\xff\xfa\x2c\x01\xff\xf0\xff\xfb\x01\r\n\r";
  for (uint8_t b : dumpframes::RandomBytes(20000, 5)) s += static_cast<char>(b ? b : 0xff);
  return s;
}

class NetworkPortWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Env("GRABIX_TEST_RFC2217").empty()) << "run through scripts/ser2net-wine-test.sh";
  }
};

TEST_F(NetworkPortWindows, Rfc2217SetsTheLine) {
  struct Case {
    int baud;
    const char* stty;
  };
  for (const Case& c : {Case{115200, "STTY 115200 cs8 -parenb -parodd -cstopb crtscts"},
                        Case{38400, "STTY 38400 cs8 -parenb -parodd -cstopb crtscts"}}) {
    SCOPED_TRACE(c.baud);
    wxNetworkPort port;
    SerialSettings line = Line(c.baud, PARITY_NONE, 8, 1, true);
    ASSERT_EQ(0, port.Open(Env("GRABIX_TEST_RFC2217").c_str(), &line)) << std::strerror(errno);
    EXPECT_EQ(NETWORK_WARN_DTR_NOT_CONFIRMED | NETWORK_WARN_RTS_NOT_CONFIRMED, port.GetWarnings());
    ASSERT_EQ(6, port.Write("\0STTY\n", 6));
    EXPECT_EQ(0u, ReadLineFrom(port).find(c.stty));
  }
}

TEST_F(NetworkPortWindows, BytesComeBackExactly) {
  const std::string bytes = AwkwardBytes();
  // The raw accepter once more by host name, through the system's resolver.
  std::string byName = Env("GRABIX_TEST_SOCKET");
  byName.replace(byName.find("127.0.0.1"), 9, "localhost");
  for (const std::string& name : {Env("GRABIX_TEST_RFC2217"), Env("GRABIX_TEST_SOCKET"), byName}) {
    SCOPED_TRACE(name);
    std::unique_ptr<SerialPortBase> port = MakePortDevice(name.c_str());
    EXPECT_STREQ("wxNetworkPort", port->GetTypeName());
    SerialSettings line = Instrument();
    ASSERT_EQ(0, port->Open(name.c_str(), &line)) << std::strerror(errno);
    EXPECT_EQ(static_cast<int>(bytes.size()), port->Write(bytes.data(), bytes.size()));
    const std::string back = ReadFrom(*port, bytes.size());
    EXPECT_EQ(bytes.size(), back.size());
    EXPECT_TRUE(back == bytes);
  }
}

TEST_F(NetworkPortWindows, FailuresNameTheirReason) {
  struct Case {
    std::string name;
    NetworkOpenRefusal::Reason reason;
    int error;
  };
  const Case cases[] = {
      {"rfc2217://127.0.0.1:" + Env("GRABIX_TEST_UNUSED"), NetworkOpenRefusal::kConnectionRefused,
       ECONNREFUSED},
      {"socket://no-such-host.invalid:2000", NetworkOpenRefusal::kHostNotFound, ENOENT},
      {"socket://127.0.0.1:99999", NetworkOpenRefusal::kBadName, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wxNetworkPort port;
    const auto start = Clock::now();
    errno = 0;
    EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, port.Open(c.name.c_str(), nullptr));
    EXPECT_EQ(c.error, errno) << std::strerror(errno);
    EXPECT_EQ(c.reason, port.GetOpenRefusal().reason);
    EXPECT_LE(ElapsedMs(start), 5500);
  }
}

// The line taken away behind the server: the server ends the connection and
// the port is a device that went away. Last, as the line is gone then.
TEST_F(NetworkPortWindows, ZzLineGoneIsADeviceGone) {
  wxNetworkPort port;
  SerialSettings line = Instrument();
  ASSERT_EQ(0, port.Open(Env("GRABIX_TEST_RFC2217").c_str(), &line));
  ASSERT_EQ(8, port.Write("\0HANGUP\n", 8));
  char buf[256];
  EXPECT_TRUE(WaitFor([&] { return port.Read(buf, sizeof buf) < 0; }, 5000));
  EXPECT_EQ(EIO, errno);
  EXPECT_TRUE(port.IsDeviceGone());
}

}  // namespace
