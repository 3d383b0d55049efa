// wxSerialPort on real pseudo-terminals: the slave path is the port, the
// master plays the instrument. What only a real UART has (modem lines, a
// break on the wire, line error counters) is tested as far as a pty goes:
// the results a pty produces, and the note where it stops.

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

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.ok()) << "openpty failed"; }
  void OpenInstrumentLine() {
    SerialSettings s = Instrument();
    ASSERT_EQ(SERIAL_OPEN_OK, port.Open(pty.path().c_str(), &s)) << "errno " << errno;
  }

  // The line settings as the driver holds them, read through the pair's own
  // descriptor: an independent second view.
  termios LineSettings() const {
    termios t{};
    EXPECT_TRUE(pty.Settings(t)) << "tcgetattr on the slave failed";
    return t;
  }

  testpty::PtyPair pty;
  wxSerialPort port;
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

TEST_F(SerialPortTest, SettingsLandInTheDriver) {
  const struct {
    SerialSettings s;
    speed_t speed;
    tcflag_t size;
    bool twoStop;
    const char* text;
  } cases[] = {
      {Line(115200, PARITY_NONE, 8, 1, true, false), B115200, CS8, false, "8N1 115200 "},
      {Line(38400, PARITY_NONE, 8, 2, false, true), B38400, CS8, true, "8N2 38400 "},
      // Mark and space are shown but the line runs without parity.
      {Line(19200, PARITY_MARK, 8, 1), B19200, CS8, false, "8M1 19200 "},
      {Line(9600, PARITY_SPACE, 8, 2, true, true), B9600, CS8, true, "8S2 9600 "},
      // Any stop-bit value other than 2 means one stop bit.
      {Line(921600, PARITY_NONE, 8, 3), B921600, CS8, false, "8N3 921600 "},
      {Line(300, PARITY_NONE, 8, 0), B300, CS8, false, "8N0 300 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SerialSettings s = c.s;
    ASSERT_EQ(SERIAL_OPEN_OK, port.Open(pty.path().c_str(), &s)) << "errno " << errno;
    termios t = LineSettings();
    EXPECT_EQ(c.speed, cfgetospeed(&t));
    EXPECT_EQ(c.speed, cfgetispeed(&t));
    EXPECT_EQ(c.size, t.c_cflag & CSIZE);
    EXPECT_EQ(0u, t.c_cflag & (PARENB | CMSPAR));
    EXPECT_EQ(c.twoStop, (t.c_cflag & CSTOPB) != 0);
    EXPECT_EQ(c.s.rtsCts != 0, (t.c_cflag & CRTSCTS) != 0);
    EXPECT_EQ(c.s.xonXoff ? (IXON | IXOFF) : 0u, t.c_iflag & (IXON | IXOFF | IXANY));
    if (c.s.xonXoff) {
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
    EXPECT_EQ(std::string(c.text) + pty.path(), SettingsText(port));
    EXPECT_EQ(0, port.Close());
  }
}

TEST_F(SerialPortTest, SettingsTheDriverDoesNotTakeAreRefused) {
  // The pty driver forces eight data bits without parity and silently drops
  // the rest of such a request; the port reads the settings back and refuses
  // the line (SERIAL_OPEN_SETTINGS_ERROR) instead of running it differently
  // from what was asked. That odd and even parity and 5 to 7 data bits land
  // on a UART is beyond a pty.
  const struct {
    SerialSettings s;
    const char* text;
  } cases[] = {
      {Line(9600, PARITY_ODD, 8, 1), "8O1 9600 "},
      {Line(38400, PARITY_EVEN, 8, 2), "8E2 38400 "},
      {Line(38400, PARITY_NONE, 7, 1), "7N1 38400 "},
      {Line(115200, PARITY_NONE, 5, 1), "5N1 115200 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SerialSettings s = c.s;
    errno = 0;
    EXPECT_EQ(SERIAL_OPEN_SETTINGS_ERROR, port.Open(pty.path().c_str(), &s));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(std::string(c.text) + pty.path(), SettingsText(port)) << "the text shows the request";
  }
}

TEST_F(SerialPortTest, IndependentReaderSeesTheInstrumentLine) {
  OpenInstrumentLine();
  // stty reads through the pair's own descriptor, which it inherits: opening
  // the device would be refused by the exclusive mark (for anyone but root),
  // and Close gives the device its former settings back.
  std::string command = "stty -a <&" + std::to_string(pty.slave());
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

TEST_F(SerialPortTest, RefusedLineSettingsFailAsSettingsErrorAndLeaveThePortClosed) {
  // 0x200 is no parity of the port's (it is <windows.h>'s PARITY_ODD macro).
  for (SerialSettings s : {Line(12345), Line(115200, PARITY_NONE, 9), Line(115200, 0, 4),
                           Line(115200, 0x200), Line(115200, -1)}) {
    SCOPED_TRACE(testing::Message() << s.baudRate << " baud, " << int(s.wordLength)
                                    << " bits, parity " << s.parity);
    errno = 0;
    EXPECT_EQ(SERIAL_OPEN_SETTINGS_ERROR, port.Open(pty.path().c_str(), &s));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_FALSE(port.IsOpen());
    // The refused open let go of the device and of its exclusive mark.
    int exclusive = -1;
    ASSERT_EQ(0, ioctl(pty.slave(), TIOCGEXCL, &exclusive));
    EXPECT_EQ(0, exclusive);
    wxSerialPort other;
    SerialSettings good = Instrument();
    EXPECT_EQ(SERIAL_OPEN_OK, other.Open(pty.path().c_str(), &good));
  }
}

TEST_F(SerialPortTest, IdleReadReturnsZeroAtOnce) {
  OpenInstrumentLine();
  char buf[1024];
  auto start = Clock::now();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(0, port.Read(buf, sizeof buf));
  EXPECT_LT(ElapsedMs(start), 500) << "100 idle reads must not wait";
  EXPECT_EQ(0, port.Read(buf, 0));
  EXPECT_FALSE(port.IsDeviceGone());
}

TEST_F(SerialPortTest, EveryByteValueTravelsUnchangedBothWays) {
  OpenInstrumentLine();
  // All 256 values, twice: CR, LF, ^C, ^D, ^Q/^S, DEL and 0xFF must pass raw.
  std::string all;
  for (int round = 0; round < 2; ++round)
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);

  ASSERT_TRUE(pty.Send(all));
  EXPECT_EQ(all, ReadPort(port, all.size()));

  EXPECT_EQ(static_cast<int>(all.size()), port.Write(all.data(), all.size()));
  EXPECT_EQ(all, pty.Receive(all.size()));
  EXPECT_EQ(0, port.Write(all.data(), 0));
}

TEST_F(SerialPortTest, LargeWriteReturnsAfterEverythingWasHandedOver) {
  OpenInstrumentLine();
  // Far more than the pty buffers hold: Write has to wait for the reader.
  std::string data(300000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  std::string received;
  std::thread reader([&] { received = pty.Receive(data.size(), 10000); });
  EXPECT_EQ(static_cast<int>(data.size()), port.Write(data.data(), data.size()));
  reader.join();
  EXPECT_TRUE(received == data) << "received " << received.size() << " bytes";
}

TEST_F(SerialPortTest, WriteToAStalledLineGivesUpAfterTheStallTime) {
  OpenInstrumentLine();
  port.SetWriteStallTimeout(300);
  // The instrument reads nothing: the pty fills up and takes no more.
  std::string data(1 << 20, 'x');
  auto start = Clock::now();
  int first = port.Write(data.data(), data.size());
  EXPECT_GT(first, 0);
  EXPECT_LT(first, static_cast<int>(data.size()));
  EXPECT_LT(ElapsedMs(start), 3000);

  start = Clock::now();
  errno = 0;
  EXPECT_EQ(-1, port.Write(data.data(), data.size()));
  EXPECT_EQ(ETIMEDOUT, errno);
  EXPECT_GE(ElapsedMs(start), 290);
  EXPECT_LT(ElapsedMs(start), 3000);
  EXPECT_FALSE(port.IsDeviceGone()) << "a full line is not a lost device";

  // Once the instrument reads again, so does the port.
  EXPECT_EQ(static_cast<size_t>(first), pty.Receive(first).size());
  EXPECT_EQ(5, port.Write("hello", 5));
  EXPECT_EQ("hello", pty.Receive(5));
}

TEST_F(SerialPortTest, ReadUntilCollectsUpToTheEndString) {
  OpenInstrumentLine();
  // Bytes that match the end string are not stored, even with other bytes in
  // between: a CR b LF against CR LF gives "ab".
  ASSERT_TRUE(pty.Send("a\rb\nrest"));
  char* result = nullptr;
  int n = port.ReadUntil(&result, "\r\n", 2000);
  ASSERT_NE(nullptr, result);
  EXPECT_EQ("ab", std::string(result, n > 0 ? n : 0));
  delete[] result;
  // The bytes after the end string stay in the port.
  EXPECT_EQ("rest", ReadPort(port, 4));

  // More than 512 bytes: the buffer grows and keeps every byte in order.
  std::string big;
  for (int i = 0; i < 1500; ++i) big += static_cast<char>('A' + i % 26);
  ASSERT_TRUE(pty.Send(big + "@END"));
  n = port.ReadUntil(&result, "@END", 3000);
  ASSERT_NE(nullptr, result);
  EXPECT_EQ(big, std::string(result, n > 0 ? n : 0));
  delete[] result;
}

TEST_F(SerialPortTest, ReadUntilTimeOutReturnsWhatArrived) {
  OpenInstrumentLine();
  ASSERT_TRUE(pty.Send("partial"));
  char* result = nullptr;
  auto start = Clock::now();
  int n = port.ReadUntil(&result, "\n", 300);
  long took = ElapsedMs(start);
  ASSERT_NE(nullptr, result);
  EXPECT_EQ("partial", std::string(result, n > 0 ? n : 0));
  EXPECT_GE(took, 290);
  EXPECT_LT(took, 3000);
  delete[] result;

  // A time-out of 0 runs with 1 ms.
  start = Clock::now();
  n = port.ReadUntil(&result, "\n", 0);
  EXPECT_EQ(0, n);
  EXPECT_LT(ElapsedMs(start), 1000);
  delete[] result;

  // An empty end string returns at once with a new, empty buffer.
  ASSERT_TRUE(pty.Send("unread"));
  result = nullptr;
  EXPECT_EQ(0, port.ReadUntil(&result, "", 5000));
  EXPECT_NE(nullptr, result);
  delete[] result;
  EXPECT_EQ("unread", ReadPort(port, 6));

  EXPECT_EQ(-1, port.ReadUntil(nullptr, "\n", 10));
}

TEST_F(SerialPortTest, ReadAllAndWriteAllMoveWholeBuffers) {
  OpenInstrumentLine();
  // The instrument sends in dribs and drabs; ReadAll collects all of it.
  std::string data;
  for (int i = 0; i < 5000; ++i) data += static_cast<char>(i % 253);
  std::thread writer([&] {
    for (size_t at = 0; at < data.size(); at += 700) {
      pty.Send(data.substr(at, 700));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::string got(data.size(), '\0');
  EXPECT_EQ(static_cast<int>(data.size()), port.ReadAll(&got[0], got.size(), nullptr, true));
  writer.join();
  EXPECT_TRUE(got == data);

  // With a time-out flag: fewer bytes than asked for come, the timer ends it.
  ASSERT_TRUE(pty.Send("12345"));
  int timedOut = 0;
  TimeoutTimer timer(200, &timedOut, nullptr);
  timer.Start();
  char buf[64];
  EXPECT_EQ(5, port.ReadAll(buf, sizeof buf, &timedOut, true));
  EXPECT_EQ("12345", std::string(buf, 5));

  // A flag that is already raised, or nothing to read: 0 without reading.
  ASSERT_TRUE(pty.Send("z"));
  ASSERT_TRUE(WaitFor([&] {
    int queued = 0;
    return port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued) == 0 && queued == 1;
  }));
  int raised = 1;
  EXPECT_EQ(0, port.ReadAll(buf, sizeof buf, &raised, false));
  EXPECT_EQ(0, port.ReadAll(buf, 0, nullptr, false));
  EXPECT_EQ("z", ReadPort(port, 1));

  std::string out(20000, 'w');
  std::string received;
  std::thread reader([&] { received = pty.Receive(out.size(), 5000); });
  EXPECT_EQ(static_cast<int>(out.size()), port.WriteAll(out.data(), out.size(), nullptr, true));
  reader.join();
  EXPECT_EQ(out.size(), received.size());
}

TEST_F(SerialPortTest, InputCountFollowsTheQueue) {
  OpenInstrumentLine();
  int queued = -1;
  EXPECT_EQ(0, port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued));
  EXPECT_EQ(0, queued);

  ASSERT_TRUE(pty.Send(std::string(37, 'q')));
  EXPECT_TRUE(WaitFor([&] {
    return port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued) == 0 && queued == 37;
  })) << "queued " << queued;
  char buf[16];
  EXPECT_EQ(16, port.Read(buf, sizeof buf));
  EXPECT_EQ(0, port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued));
  EXPECT_EQ(21, queued);

  EXPECT_EQ(-1, port.Ioctl(SER_REQ_GET_INPUT_COUNT, nullptr));
  for (int request : {1, 255, 262, -1}) {
    SCOPED_TRACE(request);
    EXPECT_EQ(-1, port.Ioctl(request, &queued));
  }
  port.Close();
  EXPECT_EQ(-1, port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued));
}

TEST_F(SerialPortTest, LineErrorQueriesNeedTheDriversCountersWhichAPtyLacks) {
  // A pty keeps no line error counters (no TIOCGICOUNT): every error query is
  // a failed driver query, -1. Counting real breaks and framing, overrun and
  // parity errors needs a UART and is not reached here.
  OpenInstrumentLine();
  SerialErrorCounts counts;
  counts.breaks = 77;
  EXPECT_EQ(-1, port.Ioctl(SER_REQ_GET_ERROR_COUNTS, &counts));
  EXPECT_EQ(77, counts.breaks) << "a failed query writes nothing";
  for (int request : {SER_REQ_GET_BREAK, SER_REQ_GET_FRAMING, SER_REQ_GET_OVERRUN,
                      SER_REQ_GET_PARITY}) {
    SCOPED_TRACE(request);
    int value = 5;
    EXPECT_EQ(-1, port.Ioctl(request, &value));
    EXPECT_EQ(5, value);
  }
  // The failed queries did not disturb the line.
  ASSERT_TRUE(pty.Send("ok"));
  EXPECT_EQ("ok", ReadPort(port, 2));
}

TEST_F(SerialPortTest, BreakHoldsForItsUnits) {
  // A pty accepts the break requests but has no wire to hold low: the
  // instrument side cannot observe the break; only the result and the time
  // held are checked.
  OpenInstrumentLine();
  const struct {
    int units;
    long minMs;
  } cases[] = {{0, 250}, {-3, 250}, {1, 250}, {2, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    auto start = Clock::now();
    EXPECT_EQ(0, port.SendBreak(c.units));
    EXPECT_GE(ElapsedMs(start), c.minMs);
    EXPECT_LT(ElapsedMs(start), c.minMs + 2000);
  }
  auto start = Clock::now();
  EXPECT_EQ(0, port.Ioctl(SER_REQ_SEND_BREAK, nullptr));
  EXPECT_GE(ElapsedMs(start), 250);
  // The line still works after a break.
  EXPECT_EQ(2, port.Write("ok", 2));
  EXPECT_EQ("ok", pty.Receive(2));

  port.Close();
  EXPECT_EQ(-1, port.SendBreak(1));
}

TEST_F(SerialPortTest, ModemLinesFailOnAPtyAndEmptyMasksTouchNothing) {
  // A pty has no modem lines (ENOTTY for every modem-control request); the
  // results are what can be checked, not the levels of DTR, RTS, CTS or DCD.
  OpenInstrumentLine();
  int state = 12345;
  errno = 0;
  EXPECT_EQ(-1, port.GetLines(&state));
  EXPECT_EQ(0, state);
  EXPECT_EQ(ENOTTY, errno);
  errno = 0;
  EXPECT_EQ(-1, port.SetLines(LINE_DTR | LINE_RTS));
  EXPECT_EQ(ENOTTY, errno);
  errno = 0;
  EXPECT_EQ(-1, port.ClearLines(LINE_RTS));
  EXPECT_EQ(ENOTTY, errno);
  errno = 0;
  EXPECT_EQ(-1, port.ChangeLines(LINE_DTR));
  EXPECT_EQ(ENOTTY, errno);

  // A mask naming neither output line is refused before any request is made
  // (EINVAL, not the pty's ENOTTY); the input bits alone name no output.
  for (int mask : {0, LINE_CTS | LINE_DSR | LINE_RI | LINE_DCD}) {
    SCOPED_TRACE(mask);
    errno = 0;
    EXPECT_EQ(-1, port.ClearLines(mask));
    EXPECT_EQ(EINVAL, errno);
    errno = 0;
    EXPECT_EQ(-1, port.SetLines(mask));
    EXPECT_EQ(EINVAL, errno);
  }

  port.Close();
  state = 99;
  EXPECT_EQ(-1, port.GetLines(&state));
  EXPECT_EQ(0, state);
  EXPECT_EQ(-1, port.SetLines(LINE_DTR));
}

TEST_F(SerialPortTest, PortIsExclusive) {
  int exclusive = -1;
  ASSERT_EQ(0, ioctl(pty.slave(), TIOCGEXCL, &exclusive));
  EXPECT_EQ(0, exclusive);
  OpenInstrumentLine();
  // The terminal refuses other openers (root excepted) while the port has it.
  ASSERT_EQ(0, ioctl(pty.slave(), TIOCGEXCL, &exclusive));
  EXPECT_EQ(1, exclusive);
  // We may be root, whom TIOCEXCL does not stop: the lock must.
  wxSerialPort second;
  SerialSettings s = Instrument();
  errno = 0;
  EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, second.Open(pty.path().c_str(), &s));
  EXPECT_EQ(EBUSY, errno);
  EXPECT_FALSE(second.IsOpen());

  // The same port object refuses a second Open and keeps working.
  EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, port.Open(pty.path().c_str(), &s));
  EXPECT_TRUE(port.IsOpen());
  ASSERT_TRUE(pty.Send("still"));
  EXPECT_EQ("still", ReadPort(port, 5));

  port.Close();
  // Closing gives the terminal free although the pair still holds it open.
  ASSERT_EQ(0, ioctl(pty.slave(), TIOCGEXCL, &exclusive));
  EXPECT_EQ(0, exclusive);
  EXPECT_EQ(SERIAL_OPEN_OK, second.Open(pty.path().c_str(), &s));
}

TEST_F(SerialPortTest, LostDeviceIsReportedAndNothingHangs) {
  OpenInstrumentLine();
  ASSERT_TRUE(pty.Send(std::string(100, 'd')));
  std::string first = ReadPort(port, 10);
  ASSERT_GE(first.size(), 10u);

  // The instrument goes away in the middle of the transfer.
  pty.CloseMaster();
  char buf[1024];
  int n = 0;
  auto start = Clock::now();
  ASSERT_TRUE(WaitFor([&] { return (n = port.Read(buf, sizeof buf)) < 0; }))
      << "Read never reported the lost device";
  EXPECT_LT(ElapsedMs(start), 2000);
  EXPECT_EQ(EIO, errno);
  EXPECT_TRUE(port.IsDeviceGone());
  EXPECT_TRUE(port.IsOpen()) << "the port stays open until closed";
  EXPECT_EQ(-1, port.Read(buf, sizeof buf)) << "lost stays lost";

  start = Clock::now();
  EXPECT_EQ(-1, port.Write("x", 1));
  EXPECT_LT(ElapsedMs(start), 1000);
  int queued = 0;
  EXPECT_EQ(-1, port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued));

  char* result = nullptr;
  start = Clock::now();
  EXPECT_EQ(0, port.ReadUntil(&result, "\n", 5000));
  EXPECT_LT(ElapsedMs(start), 1000) << "ReadUntil ends on the failing Read, not the time-out";
  delete[] result;

  EXPECT_EQ(0, port.Close());
  EXPECT_FALSE(port.IsDeviceGone());
}

TEST_F(SerialPortTest, IdleLineIsNeverTakenForALostOne) {
  OpenInstrumentLine();
  char buf[64];
  auto start = Clock::now();
  while (ElapsedMs(start) < 300) {
    ASSERT_EQ(0, port.Read(buf, sizeof buf));
    ASSERT_FALSE(port.IsDeviceGone());
    SleepMilliseconds(5);
  }
}

TEST_F(SerialPortTest, WriteEndsWhenTheDeviceGoesAwayMidWrite) {
  OpenInstrumentLine();
  port.SetWriteStallTimeout(0);  // only the hang-up may end this write
  std::string data(4 << 20, 'm');
  std::atomic<int> result{1};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    result = port.Write(data.data(), data.size());
    done = true;
  });
  EXPECT_EQ(20000u, pty.Receive(20000).size());
  pty.CloseMaster();
  bool finished = WaitFor([&] { return done.load(); }, 3000);
  EXPECT_TRUE(finished) << "Write still blocked after the hang-up";
  if (!finished) {
    // Let the thread end so the test can report instead of hanging.
    port.SetWriteStallTimeout(1);
  }
  writer.join();
  EXPECT_EQ(-1, result.load());
  EXPECT_TRUE(port.IsDeviceGone());
}

TEST_F(SerialPortTest, SetBaudRateTakesTheListedRatesOnly) {
  OpenInstrumentLine();
  const struct {
    int baud;
    speed_t code;
  } accepted[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},    {9600, B9600},
                  {19200, B19200},   {38400, B38400},   {57600, B57600},  {115200, B115200},
                  {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.baud);
    EXPECT_EQ(0, port.SetBaudRate(c.baud));
    termios t = LineSettings();
    EXPECT_EQ(c.code, cfgetospeed(&t));
    EXPECT_EQ(c.code, cfgetispeed(&t));
    EXPECT_EQ(c.baud, port.GetSettings().baudRate);
    EXPECT_EQ(static_cast<tcflag_t>(CS8 | CRTSCTS), LineSettings().c_cflag & (CSIZE | CRTSCTS))
        << "only the speed changes";
  }
  ASSERT_EQ(0, port.SetBaudRate(38400));
  for (int refused : {300, 14400, 0, -1, 115201, 4000000}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(-1, port.SetBaudRate(refused));
    termios t = LineSettings();
    EXPECT_EQ(static_cast<speed_t>(B38400), cfgetospeed(&t));
    EXPECT_EQ(38400, port.GetSettings().baudRate);
  }

  // An Open without settings uses the changed rate.
  port.Close();
  EXPECT_EQ(-1, port.SetBaudRate(9600)) << "a closed port";
  EXPECT_EQ(38400, port.GetSettings().baudRate);
  ASSERT_EQ(SERIAL_OPEN_OK, port.Open(pty.path().c_str(), nullptr));
  termios t = LineSettings();
  EXPECT_EQ(static_cast<speed_t>(B38400), cfgetospeed(&t));
  EXPECT_EQ("8N1 38400 " + pty.path(), SettingsText(port));
}

TEST_F(SerialPortTest, LongDeviceNamesOpenInFullAndAreStoredCut) {
  char dir[] = "/tmp/serialtestXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string link = std::string(dir) + "/a-rather-long-name-for-the-instrument-port";
  ASSERT_EQ(0, symlink(pty.path().c_str(), link.c_str()));
  SerialSettings s = Instrument();
  EXPECT_EQ(SERIAL_OPEN_OK, port.Open(link.c_str(), &s));
  EXPECT_EQ(link.substr(0, 31), port.GetDeviceName());
  ASSERT_TRUE(pty.Send("via link"));
  EXPECT_EQ("via link", ReadPort(port, 8));
  EXPECT_EQ("8N1 115200 " + link.substr(0, 31), SettingsText(port));
  port.Close();
  unlink(link.c_str());
  rmdir(dir);
}

TEST_F(SerialPortTest, SettingsTextThatDoesNotFitIsRefused) {
  OpenInstrumentLine();
  std::string text = "8N1 115200 " + pty.path();
  std::vector<char> buf(text.size() + 1);
  EXPECT_EQ(static_cast<int>(text.size()), port.GetSettingsString(buf.data(), buf.size()));
  EXPECT_EQ(text, buf.data());
  EXPECT_LT(port.GetSettingsString(buf.data(), text.size()), 0) << "no room for the zero";
  EXPECT_LT(port.GetSettingsString(buf.data(), 0), 0);
  EXPECT_LT(port.GetSettingsString(nullptr, 10), 0);
}

TEST_F(SerialPortTest, CloseIsHarmlessWhenRepeatedAndDestructionCloses) {
  EXPECT_EQ(0, port.Close()) << "never opened";
  OpenInstrumentLine();
  EXPECT_NE(0, port.IsOpen());
  EXPECT_EQ(0, port.Close());
  EXPECT_EQ(0, port.IsOpen());
  EXPECT_EQ(0, port.Close());
  EXPECT_EQ("8N1 115200 " + pty.path(), SettingsText(port)) << "settings survive Close";

  int before = OpenFdCount();
  {
    auto temporary = std::make_unique<wxSerialPort>();
    SerialSettings s = Instrument();
    ASSERT_EQ(SERIAL_OPEN_OK, temporary->Open(pty.path().c_str(), &s));
    EXPECT_EQ(before + 1, OpenFdCount());
  }
  EXPECT_EQ(before, OpenFdCount()) << "the destroyed port still holds its device";
  SerialSettings s = Instrument();
  EXPECT_EQ(SERIAL_OPEN_OK, port.Open(pty.path().c_str(), &s))
      << "the destroyed port still holds its lock";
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
