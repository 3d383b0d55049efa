// wxSerialPort on real pseudo-terminals: the slave path is the port, the
// master plays the instrument. The serial contract (serial_line_contract.h)
// runs on such a line; the tests here are those of this system alone. What
// only a real UART has (modem lines, a break on the wire, line error
// counters) is tested as far as a pty goes: the results a pty produces, and
// the note where it stops.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include "serial/serialport.h"
#include "tests/common/pty.h"
#include "tests/serial/port_test_support.h"
#include "tests/serial/serial_line_contract.h"

namespace {

using Clock = std::chrono::steady_clock;

int OpenFdCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

// The pseudo-terminal as the line under test of the serial contract: the
// master is the far side, and the pair's own slave descriptor reads the
// driver's settings.
class PtyLine : public SerialLine {
 public:
  void SetUp() override { ASSERT_TRUE(pty_->ok()) << "openpty failed"; }
  std::string Name() const override { return pty_->path(); }

  std::string DriverSettings(wxSerialPort&) override {
    termios t{};
    if (!pty_->Settings(t)) return "<tcgetattr on the slave failed>";
    std::string words = SpeedName(cfgetospeed(&t));
    if (cfgetispeed(&t) != cfgetospeed(&t)) words += "/" + SpeedName(cfgetispeed(&t));
    const tcflag_t size = t.c_cflag & CSIZE;
    words += size == CS5 ? " cs5" : size == CS6 ? " cs6" : size == CS7 ? " cs7" : " cs8";
    const struct {
      const char* name;
      tcflag_t flags;
      tcflag_t bit;
    } flags[] = {{"parenb", t.c_cflag, PARENB}, {"parodd", t.c_cflag, PARODD},
                 {"cstopb", t.c_cflag, CSTOPB}, {"crtscts", t.c_cflag, CRTSCTS},
                 {"ixon", t.c_iflag, IXON},     {"ixoff", t.c_iflag, IXOFF},
                 {"icanon", t.c_lflag, ICANON}, {"echo", t.c_lflag, ECHO},
                 {"isig", t.c_lflag, ISIG},     {"opost", t.c_oflag, OPOST}};
    for (const auto& f : flags) words += std::string(f.flags & f.bit ? " " : " -") + f.name;
    return words;
  }

  void ExpectMoreDriverSettings(const SerialSettings& s) override {
    termios t{};
    ASSERT_TRUE(pty_->Settings(t)) << "tcgetattr on the slave failed";
    EXPECT_EQ(SpeedCode(s.baudRate), cfgetospeed(&t));
    EXPECT_EQ(SpeedCode(s.baudRate), cfgetispeed(&t));
    EXPECT_EQ(static_cast<tcflag_t>(CS8), t.c_cflag & CSIZE);
    EXPECT_EQ(0u, t.c_cflag & (PARENB | CMSPAR));
    EXPECT_EQ(s.stopBits == 2, (t.c_cflag & CSTOPB) != 0);
    EXPECT_EQ(s.rtsCts != 0, (t.c_cflag & CRTSCTS) != 0);
    EXPECT_EQ(s.xonXoff ? (IXON | IXOFF) : 0u, t.c_iflag & (IXON | IXOFF | IXANY));
    if (s.xonXoff) {
      EXPECT_EQ(0x11, t.c_cc[VSTART]);
      EXPECT_EQ(0x13, t.c_cc[VSTOP]);
    }
    EXPECT_EQ(CLOCAL | CREAD, t.c_cflag & (CLOCAL | CREAD));
    // Raw: no line editing, echo, signals, translation or parity checking.
    EXPECT_EQ(0u, t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN));
    EXPECT_EQ(0u, t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | INPCK | BRKINT | PARMRK));
    EXPECT_EQ(0u, t.c_oflag & OPOST);
    EXPECT_EQ(1, t.c_cc[VMIN]);
    EXPECT_EQ(0, t.c_cc[VTIME]);
  }

  // TIOCEXCL: the terminal refuses other openers (root excepted).
  void ExpectExclusiveMark(bool marked) override {
    int exclusive = -1;
    ASSERT_EQ(0, ioctl(pty_->slave(), TIOCGEXCL, &exclusive));
    EXPECT_EQ(marked ? 1 : 0, exclusive);
  }

  bool SendToPort(wxSerialPort&, const std::string& bytes) override { return pty_->Send(bytes); }
  std::string ReceivedFromPort(wxSerialPort&, size_t count, int ms) override {
    return pty_->Receive(count, ms);
  }
  // The master is read only in ReceivedFromPort.
  bool StopReading(wxSerialPort&) override { return true; }
  bool HangUp(wxSerialPort&) override {
    pty_->CloseMaster();
    // The old pair keeps its slave descriptor, as a pair does, until the end.
    gone_.push_back(std::move(pty_));
    pty_ = std::make_unique<testpty::PtyPair>();
    return pty_->ok();
  }

  int OpenHandles() const override { return OpenFdCount(); }
  long StalledWriteMs() const override { return 3000; }

 private:
  static std::string SpeedName(speed_t speed) {
    for (const auto& r : kRates) {
      if (r.code == speed) return std::to_string(r.baud);
    }
    return "?";
  }
  static speed_t SpeedCode(int baud) {
    for (const auto& r : kRates) {
      if (r.baud == baud) return r.code;
    }
    return static_cast<speed_t>(-1);
  }
  struct Rate {
    int baud;
    speed_t code;
  };
  static constexpr Rate kRates[] = {
      {0, B0},           {50, B50},         {75, B75},         {110, B110},
      {134, B134},       {150, B150},       {200, B200},       {300, B300},
      {600, B600},       {1200, B1200},     {1800, B1800},     {2400, B2400},
      {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
      {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000}};

  std::unique_ptr<testpty::PtyPair> pty_ = std::make_unique<testpty::PtyPair>();
  std::vector<std::unique_ptr<testpty::PtyPair>> gone_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Pty, SerialLineContract, PtyLine);

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.ok()) << "openpty failed"; }
  void OpenInstrumentLine() {
    SerialSettings s = Instrument();
    ASSERT_EQ(SERIAL_OPEN_OK, port_.Open(pty_.path().c_str(), &s)) << "errno " << errno;
  }

  testpty::PtyPair pty_;
  wxSerialPort port_;
};

TEST(SerialDevicePath, ComNamesMapToSerialDevicesOtherNamesStayAsGiven) {
  // Only the mapping is checked: the test never opens /dev/ttyS*.
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"com1", "/dev/ttyS0"},     {"com9", "/dev/ttyS8"},           {"COM3", "/dev/ttyS2"},
      {"Com5", "/dev/ttyS4"},     {"com0", "com0"},                 {"com10", "com10"},
      {"com", "com"},             {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"/dev/pts/7", "/dev/pts/7"},
      {"com1x", "com1x"},         {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.path, wxSerialPort::DevicePath(c.name));
  }
  EXPECT_EQ("", wxSerialPort::DevicePath(nullptr));
}

TEST(SerialPortOpen, DevicesThatCannotBeOpenedLeaveThePortClosed) {
  char dir[] = "/tmp/serialtestXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string plainFile = std::string(dir) + "/not-a-tty";
  FILE* f = std::fopen(plainFile.c_str(), "w");
  ASSERT_NE(nullptr, f);
  std::fclose(f);

  const struct {
    std::string path;
    int code;
    int error;
  } cases[] = {
      {std::string(dir) + "/absent", SERIAL_OPEN_DEVICE_ERROR, ENOENT},
      {plainFile, SERIAL_OPEN_DEVICE_ERROR, ENOTTY},   // a file, not a terminal
      {"/dev/null", SERIAL_OPEN_DEVICE_ERROR, ENOTTY},  // a device, not a terminal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    wxSerialPort port;
    SerialSettings s = Instrument();
    errno = 0;
    EXPECT_EQ(c.code, port.Open(c.path.c_str(), &s));
    EXPECT_EQ(c.error, errno);
    EXPECT_FALSE(port.IsOpen());
    char buf[8];
    EXPECT_EQ(-1, port.Read(buf, sizeof buf));
    EXPECT_EQ(-1, port.Write("x", 1));
  }
  wxSerialPort port;
  errno = 0;
  EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, port.Open(nullptr, nullptr));
  EXPECT_EQ(EINVAL, errno);
  std::remove(plainFile.c_str());
  rmdir(dir);
}

TEST_F(SerialPortTest, IndependentReaderSeesTheInstrumentLine) {
  OpenInstrumentLine();
  // stty reads through the pair's own descriptor, which it inherits: opening
  // the device would be refused by the exclusive mark (for anyone but root),
  // and Close gives the device its former settings back.
  std::string command = "stty -a <&" + std::to_string(pty_.slave());
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, p);
  std::string out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ASSERT_EQ(0, pclose(p)) << out;
  // Each flag stands as a word of its own, with or without a leading '-'.
  auto has = [&out](const std::string& word) {
    std::string padded = " " + out + " ";
    for (char& ch : padded)
      if (ch == '\n' || ch == ';') ch = ' ';
    return padded.find(" " + word + " ") != std::string::npos;
  };
  for (const char* word : {"115200", "cs8", "-parenb", "-cstopb", "crtscts", "clocal", "cread",
                           "-icanon", "-echo", "-isig", "-icrnl", "-ixon", "-ixoff", "-opost"}) {
    EXPECT_TRUE(has(word)) << word << " missing in:\n" << out;
  }
  EXPECT_NE(std::string::npos, out.find("min = 1")) << out;
  EXPECT_NE(std::string::npos, out.find("time = 0")) << out;
}

// What the instrument sent while no one had the port open (into a terminal
// left cooked, or raw) is stale: the open discards it, and what comes after
// the open is read whole.
TEST(SerialPortStaleInput, BytesSentBeforeTheOpenAreDiscarded) {
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "cooked");
    testpty::PtyPair pty(raw);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(pty.Send("stale\r\nhalf a line"));
    ASSERT_TRUE(WaitFor([&] { return pty.Pending() > 0; })) << "nothing queued";
    wxSerialPort port;
    SerialSettings s = Instrument();
    ASSERT_EQ(SERIAL_OPEN_OK, port.Open(pty.path().c_str(), &s)) << "errno " << errno;
    EXPECT_EQ(0, pty.Pending());
    ASSERT_TRUE(pty.Send("fresh"));
    EXPECT_EQ("fresh", ReadPort(port, 5));
    EXPECT_EQ("", ReadPort(port, 1, 200));
  }
}

TEST_F(SerialPortTest, IdleReadReturnsZeroAtOnce) {
  OpenInstrumentLine();
  char buf[1024];
  auto start = Clock::now();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(0, port_.Read(buf, sizeof buf));
  EXPECT_LT(ElapsedMs(start), 500) << "100 idle reads must not wait";
  EXPECT_EQ(0, port_.Read(buf, 0));
  EXPECT_FALSE(port_.IsDeviceGone());
}

TEST_F(SerialPortTest, EveryByteValueTravelsUnchangedBothWays) {
  OpenInstrumentLine();
  // All 256 values, twice: CR, LF, ^C, ^D, ^Q/^S, DEL and 0xFF must pass raw.
  std::string all;
  for (int round = 0; round < 2; ++round)
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);

  ASSERT_TRUE(pty_.Send(all));
  EXPECT_EQ(all, ReadPort(port_, all.size()));

  EXPECT_EQ(static_cast<int>(all.size()), port_.Write(all.data(), all.size()));
  EXPECT_EQ(all, pty_.Receive(all.size()));
  EXPECT_EQ(0, port_.Write(all.data(), 0));
}

TEST_F(SerialPortTest, LargeWriteReturnsAfterEverythingWasHandedOver) {
  OpenInstrumentLine();
  // Far more than the pty buffers hold: Write has to wait for the reader.
  std::string data(300000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  std::string received;
  std::thread reader([&] { received = pty_.Receive(data.size(), 10000); });
  EXPECT_EQ(static_cast<int>(data.size()), port_.Write(data.data(), data.size()));
  reader.join();
  EXPECT_TRUE(received == data) << "received " << received.size() << " bytes";
}

TEST_F(SerialPortTest, ReadUntilCollectsUpToTheEndString) {
  OpenInstrumentLine();
  // Bytes that match the end string are not stored, even with other bytes in
  // between: a CR b LF against CR LF gives "ab".
  ASSERT_TRUE(pty_.Send("a\rb\nrest"));
  char* result = nullptr;
  int n = port_.ReadUntil(&result, "\r\n", 2000);
  ASSERT_NE(nullptr, result);
  EXPECT_EQ("ab", std::string(result, n > 0 ? n : 0));
  delete[] result;
  // The bytes after the end string stay in the port.
  EXPECT_EQ("rest", ReadPort(port_, 4));

  // More than 512 bytes: the buffer grows and keeps every byte in order.
  std::string big;
  for (int i = 0; i < 1500; ++i) big += static_cast<char>('A' + i % 26);
  ASSERT_TRUE(pty_.Send(big + "@END"));
  n = port_.ReadUntil(&result, "@END", 3000);
  ASSERT_NE(nullptr, result);
  EXPECT_EQ(big, std::string(result, n > 0 ? n : 0));
  delete[] result;
}

TEST_F(SerialPortTest, ReadUntilTimeOutReturnsWhatArrived) {
  OpenInstrumentLine();
  ASSERT_TRUE(pty_.Send("partial"));
  char* result = nullptr;
  auto start = Clock::now();
  int n = port_.ReadUntil(&result, "\n", 300);
  long took = ElapsedMs(start);
  ASSERT_NE(nullptr, result);
  EXPECT_EQ("partial", std::string(result, n > 0 ? n : 0));
  EXPECT_GE(took, 290);
  EXPECT_LT(took, 3000);
  delete[] result;

  // A time-out of 0 runs with 1 ms.
  start = Clock::now();
  n = port_.ReadUntil(&result, "\n", 0);
  EXPECT_EQ(0, n);
  EXPECT_LT(ElapsedMs(start), 1000);
  delete[] result;

  // An empty end string returns at once with a new, empty buffer.
  ASSERT_TRUE(pty_.Send("unread"));
  result = nullptr;
  EXPECT_EQ(0, port_.ReadUntil(&result, "", 5000));
  EXPECT_NE(nullptr, result);
  delete[] result;
  EXPECT_EQ("unread", ReadPort(port_, 6));

  EXPECT_EQ(-1, port_.ReadUntil(nullptr, "\n", 10));
}

TEST_F(SerialPortTest, ReadAllAndWriteAllMoveWholeBuffers) {
  OpenInstrumentLine();
  // The instrument sends in dribs and drabs; ReadAll collects all of it.
  std::string data;
  for (int i = 0; i < 5000; ++i) data += static_cast<char>(i % 253);
  std::thread writer([&] {
    for (size_t at = 0; at < data.size(); at += 700) {
      pty_.Send(data.substr(at, 700));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::string got(data.size(), '\0');
  EXPECT_EQ(static_cast<int>(data.size()), port_.ReadAll(&got[0], got.size(), nullptr, true));
  writer.join();
  EXPECT_TRUE(got == data);

  // With a time-out flag: fewer bytes than asked for come, the timer ends it.
  ASSERT_TRUE(pty_.Send("12345"));
  int timedOut = 0;
  TimeoutTimer timer(200, &timedOut, nullptr);
  timer.Start();
  char buf[64];
  EXPECT_EQ(5, port_.ReadAll(buf, sizeof buf, &timedOut, true));
  EXPECT_EQ("12345", std::string(buf, 5));

  // A flag that is already raised, or nothing to read: 0 without reading.
  ASSERT_TRUE(pty_.Send("z"));
  ASSERT_TRUE(WaitFor([&] {
    int queued = 0;
    return port_.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued) == 0 && queued == 1;
  }));
  int raised = 1;
  EXPECT_EQ(0, port_.ReadAll(buf, sizeof buf, &raised, false));
  EXPECT_EQ(0, port_.ReadAll(buf, 0, nullptr, false));
  EXPECT_EQ("z", ReadPort(port_, 1));

  std::string out(20000, 'w');
  std::string received;
  std::thread reader([&] { received = pty_.Receive(out.size(), 5000); });
  EXPECT_EQ(static_cast<int>(out.size()), port_.WriteAll(out.data(), out.size(), nullptr, true));
  reader.join();
  EXPECT_EQ(out.size(), received.size());
}

TEST_F(SerialPortTest, LineErrorQueriesNeedTheDriversCountersWhichAPtyLacks) {
  // A pty keeps no line error counters (no TIOCGICOUNT): every error query is
  // a failed driver query, -1. Counting real breaks and framing, overrun and
  // parity errors needs a UART and is not reached here.
  OpenInstrumentLine();
  SerialErrorCounts counts;
  counts.breaks = 77;
  EXPECT_EQ(-1, port_.Ioctl(SER_REQ_GET_ERROR_COUNTS, &counts));
  EXPECT_EQ(77, counts.breaks) << "a failed query writes nothing";
  for (int request : {SER_REQ_GET_BREAK, SER_REQ_GET_FRAMING, SER_REQ_GET_OVERRUN,
                      SER_REQ_GET_PARITY}) {
    SCOPED_TRACE(request);
    int value = 5;
    EXPECT_EQ(-1, port_.Ioctl(request, &value));
    EXPECT_EQ(5, value);
  }
  // The failed queries did not disturb the line.
  ASSERT_TRUE(pty_.Send("ok"));
  EXPECT_EQ("ok", ReadPort(port_, 2));
}

TEST_F(SerialPortTest, ModemLinesFailOnAPtyAndEmptyMasksTouchNothing) {
  // A pty has no modem lines (ENOTTY for every modem-control request); the
  // results are what can be checked, not the levels of DTR, RTS, CTS or DCD.
  OpenInstrumentLine();
  int state = 12345;
  errno = 0;
  EXPECT_EQ(-1, port_.GetLines(&state));
  EXPECT_EQ(0, state);
  EXPECT_EQ(ENOTTY, errno);
  errno = 0;
  EXPECT_EQ(-1, port_.SetLines(LINE_DTR | LINE_RTS));
  EXPECT_EQ(ENOTTY, errno);
  errno = 0;
  EXPECT_EQ(-1, port_.ClearLines(LINE_RTS));
  EXPECT_EQ(ENOTTY, errno);
  errno = 0;
  EXPECT_EQ(-1, port_.ChangeLines(LINE_DTR));
  EXPECT_EQ(ENOTTY, errno);

  // A mask naming neither output line is refused before any request is made
  // (EINVAL, not the pty's ENOTTY); the input bits alone name no output.
  for (int mask : {0, LINE_CTS | LINE_DSR | LINE_RI | LINE_DCD}) {
    SCOPED_TRACE(mask);
    errno = 0;
    EXPECT_EQ(-1, port_.ClearLines(mask));
    EXPECT_EQ(EINVAL, errno);
    errno = 0;
    EXPECT_EQ(-1, port_.SetLines(mask));
    EXPECT_EQ(EINVAL, errno);
  }

  port_.Close();
  state = 99;
  EXPECT_EQ(-1, port_.GetLines(&state));
  EXPECT_EQ(0, state);
  EXPECT_EQ(-1, port_.SetLines(LINE_DTR));
}

TEST_F(SerialPortTest, IdleLineIsNeverTakenForALostOne) {
  OpenInstrumentLine();
  char buf[64];
  auto start = Clock::now();
  while (ElapsedMs(start) < 300) {
    ASSERT_EQ(0, port_.Read(buf, sizeof buf));
    ASSERT_FALSE(port_.IsDeviceGone());
    SleepMilliseconds(5);
  }
}

TEST_F(SerialPortTest, WriteEndsWhenTheDeviceGoesAwayMidWrite) {
  OpenInstrumentLine();
  port_.SetWriteStallTimeout(0);  // only the hang-up may end this write
  std::string data(4 << 20, 'm');
  std::atomic<int> result{1};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    result = port_.Write(data.data(), data.size());
    done = true;
  });
  EXPECT_EQ(20000u, pty_.Receive(20000).size());
  pty_.CloseMaster();
  bool finished = WaitFor([&] { return done.load(); }, 3000);
  EXPECT_TRUE(finished) << "Write still blocked after the hang-up";
  if (!finished) {
    // Let the thread end so the test can report instead of hanging.
    port_.SetWriteStallTimeout(1);
  }
  writer.join();
  EXPECT_EQ(-1, result.load());
  EXPECT_TRUE(port_.IsDeviceGone());
}

TEST_F(SerialPortTest, LongDeviceNamesOpenInFullAndAreStoredCut) {
  char dir[] = "/tmp/serialtestXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string link = std::string(dir) + "/a-rather-long-name-for-the-instrument-port";
  ASSERT_EQ(0, symlink(pty_.path().c_str(), link.c_str()));
  SerialSettings s = Instrument();
  EXPECT_EQ(SERIAL_OPEN_OK, port_.Open(link.c_str(), &s));
  EXPECT_EQ(link.substr(0, 31), port_.GetDeviceName());
  ASSERT_TRUE(pty_.Send("via link"));
  EXPECT_EQ("via link", ReadPort(port_, 8));
  EXPECT_EQ("8N1 115200 " + link.substr(0, 31), SettingsText(port_));
  port_.Close();
  unlink(link.c_str());
  rmdir(dir);
}

TEST_F(SerialPortTest, SettingsTextThatDoesNotFitIsRefused) {
  OpenInstrumentLine();
  std::string text = "8N1 115200 " + pty_.path();
  std::vector<char> buf(text.size() + 1);
  EXPECT_EQ(static_cast<int>(text.size()), port_.GetSettingsString(buf.data(), buf.size()));
  EXPECT_EQ(text, buf.data());
  EXPECT_LT(port_.GetSettingsString(buf.data(), text.size()), 0) << "no room for the zero";
  EXPECT_LT(port_.GetSettingsString(buf.data(), 0), 0);
  EXPECT_LT(port_.GetSettingsString(nullptr, 10), 0);
}

TEST(SerialPortTypes, TypeNames) {
  wxSerialPort port;
  wxIOBase& device = port;
  EXPECT_STREQ("wxSerialPort", device.GetTypeName());
  EXPECT_STREQ("", port.GetDeviceName());
  SerialSettings defaults;
  EXPECT_EQ(19200, defaults.baudRate);
  EXPECT_EQ(PARITY_NONE, defaults.parity);
  EXPECT_EQ(8, defaults.wordLength);
  EXPECT_EQ(1, defaults.stopBits);
  EXPECT_EQ(0, defaults.rtsCts);
  EXPECT_EQ(0, defaults.xonXoff);
  char buf[32];
  EXPECT_EQ(10, port.GetSettingsString(buf, sizeof buf));
  EXPECT_STREQ("8N1 19200 ", buf);
}

}  // namespace
