#pragma once

// What wxSerialPort promises on every system, as one suite over "a line under
// test": the port under test on one side, something on the far side that
// sends to it, reads from it, tells the driver's settings and goes away. Each
// system's test file gives its line and instantiates the suite:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Pty, SerialLineContract, PtyLine);
//
// A line is a class derived from SerialLine, constructible without
// arguments, that makes its line in SetUp (where it may skip the test or fail
// it with the test framework's macros).

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "serial/iobase.h"
#include "serial/serialport.h"
#include "tests/serial/port_test_support.h"

class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // Makes the line; may skip or fail the test.
  virtual void SetUp() = 0;
  // The name the port under test opens; after HangUp, the fresh line's.
  virtual std::string Name() const = 0;
  // Other spellings of the same port, which an open port keeps from others.
  virtual std::vector<std::string> OtherNames() const { return {}; }

  // The settings the driver holds for the line, read on the far side, in
  // stty's words: "115200 cs8 -parenb -parodd -cstopb crtscts -ixon -ixoff
  // -icanon -echo -isig -opost". `port` is the port under test, open.
  virtual std::string DriverSettings(wxSerialPort& port) = 0;
  // Checks what more of the driver's settings for `s` this line can see.
  virtual void ExpectMoreDriverSettings(const SerialSettings& s) { (void)s; }
  // Checks the driver's mark that keeps other openers out, where the line
  // can see it.
  virtual void ExpectExclusiveMark(bool marked) { (void)marked; }

  // The far side sends `bytes` to the port; false when it could not.
  virtual bool SendToPort(wxSerialPort& port, const std::string& bytes) = 0;
  // What the far side received from the port: `count` bytes, or fewer when
  // `ms` passed first.
  virtual std::string ReceivedFromPort(wxSerialPort& port, size_t count, int ms) = 0;
  // The far side stops reading for a while (two seconds at least), so the
  // line fills up; ReceivedFromPort reads again. False when it could not.
  virtual bool StopReading(wxSerialPort& port) = 0;
  // The far side goes away: the port's device is gone. A fresh line then
  // stands under Name(). False when it could not.
  virtual bool HangUp(wxSerialPort& port) = 0;

  // Descriptors the process holds (an open port holds one), or -1 where they
  // cannot be counted.
  virtual int OpenHandles() const { return -1; }
  // How long a write to a stalled line may take here, at most, when its
  // stall time is 300 ms.
  virtual long StalledWriteMs() const = 0;
};

template <typename LineType>
class SerialLineContract : public ::testing::Test {
 protected:
  void SetUp() override { line_.SetUp(); }

  void OpenInstrumentLine() {
    SerialSettings s = Instrument();
    ASSERT_EQ(SERIAL_OPEN_OK, port_.Open(line_.Name().c_str(), &s)) << "errno " << errno;
  }

  LineType line_;
  wxSerialPort port_;
};

TYPED_TEST_SUITE_P(SerialLineContract);

namespace serialcontract {

using Clock = std::chrono::steady_clock;

// The driver's words for the raw line every open port runs.
constexpr const char* kRaw = " -icanon -echo -isig -opost";

}  // namespace serialcontract

TYPED_TEST_P(SerialLineContract, SettingsLandInTheDriver) {
  const struct {
    SerialSettings s;
    const char* text;
    const char* driver;
  } cases[] = {
      {Line(115200, PARITY_NONE, 8, 1, true, false), "8N1 115200 ",
       "115200 cs8 -parenb -parodd -cstopb crtscts -ixon -ixoff"},
      {Line(38400, PARITY_NONE, 8, 2, false, true), "8N2 38400 ",
       "38400 cs8 -parenb -parodd cstopb -crtscts ixon ixoff"},
      // Mark and space are shown but the line runs without parity.
      {Line(19200, PARITY_MARK, 8, 1), "8M1 19200 ",
       "19200 cs8 -parenb -parodd -cstopb -crtscts -ixon -ixoff"},
      {Line(9600, PARITY_SPACE, 8, 2, true, true), "8S2 9600 ",
       "9600 cs8 -parenb -parodd cstopb crtscts ixon ixoff"},
      // Any stop-bit value other than 2 means one stop bit.
      {Line(921600, PARITY_NONE, 8, 3), "8N3 921600 ",
       "921600 cs8 -parenb -parodd -cstopb -crtscts -ixon -ixoff"},
      {Line(300, PARITY_NONE, 8, 0), "8N0 300 ",
       "300 cs8 -parenb -parodd -cstopb -crtscts -ixon -ixoff"},
  };
  const std::string name = this->line_.Name();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SerialSettings s = c.s;
    ASSERT_EQ(SERIAL_OPEN_OK, this->port_.Open(name.c_str(), &s)) << "errno " << errno;
    // Raw: no line editing, echo, signals or output processing.
    EXPECT_EQ(std::string(c.driver) + serialcontract::kRaw,
              this->line_.DriverSettings(this->port_));
    this->line_.ExpectMoreDriverSettings(c.s);
    EXPECT_EQ(std::string(c.text) + name, SettingsText(this->port_));
    EXPECT_EQ(c.s.baudRate, this->port_.GetSettings().baudRate);
    EXPECT_EQ(0, this->port_.Close());
  }
}

TYPED_TEST_P(SerialLineContract, SettingsTheDriverDoesNotTakeAreRefused) {
  // The drivers of these lines run eight data bits without parity only, and
  // take a rate they do not know without applying it, or refuse such a
  // request, or take it and read back something else. The port reads the
  // settings back and refuses the line (SERIAL_OPEN_SETTINGS_ERROR) instead of
  // running it differently from what was asked. That odd and even parity and
  // 5 to 7 data bits land on a UART is beyond these lines.
  const struct {
    SerialSettings s;
    const char* text;
  } cases[] = {
      {Line(9600, PARITY_ODD, 8, 1), "8O1 9600 "},
      {Line(38400, PARITY_EVEN, 8, 2), "8E2 38400 "},
      {Line(38400, PARITY_NONE, 7, 1), "7N1 38400 "},
      {Line(115200, PARITY_NONE, 5, 1), "5N1 115200 "},
      {Line(12345), "8N1 12345 "},
      {Line(115200, PARITY_NONE, 9), "9N1 115200 "},
      {Line(115200, PARITY_NONE, 4), "4N1 115200 "},
      {Line(0), "8N1 0 "},
      // <windows.h>'s PARITY_ODD macro (0x200) is no parity of the port's.
      {Line(9600, 0x200), "8?1 9600 "},
      {Line(115200, 0x200), "8?1 115200 "},
      {Line(115200, -1), "8?1 115200 "},
  };
  const std::string name = this->line_.Name();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SerialSettings s = c.s;
    errno = 0;
    EXPECT_EQ(SERIAL_OPEN_SETTINGS_ERROR, this->port_.Open(name.c_str(), &s));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_FALSE(this->port_.IsOpen());
    EXPECT_EQ(std::string(c.text) + name, SettingsText(this->port_))
        << "the text shows the request";
    // The refused open let go of the device and of its exclusive mark.
    this->line_.ExpectExclusiveMark(false);
    wxSerialPort other;
    SerialSettings good = Instrument();
    EXPECT_EQ(SERIAL_OPEN_OK, other.Open(name.c_str(), &good)) << "errno " << errno;
  }
}

TYPED_TEST_P(SerialLineContract, PortIsExclusive) {
  this->line_.ExpectExclusiveMark(false);
  this->OpenInstrumentLine();
  this->line_.ExpectExclusiveMark(true);
  const std::string name = this->line_.Name();
  wxSerialPort second;
  SerialSettings s = Instrument();
  // Every spelling of the port is the same port. (A root process is not
  // stopped by a pty's exclusive mark: the port's own lock must do it.)
  std::vector<std::string> names = this->line_.OtherNames();
  names.insert(names.begin(), name);
  for (const std::string& other : names) {
    SCOPED_TRACE(other);
    errno = 0;
    EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, second.Open(other.c_str(), &s));
    EXPECT_EQ(EBUSY, errno);
    EXPECT_FALSE(second.IsOpen());
  }

  // The same port object refuses a second Open and keeps working.
  errno = 0;
  EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, this->port_.Open(name.c_str(), &s));
  EXPECT_EQ(EBUSY, errno);
  EXPECT_TRUE(this->port_.IsOpen());
  ASSERT_TRUE(this->line_.SendToPort(this->port_, "still"));
  EXPECT_EQ("still", ReadPort(this->port_, 5));

  this->port_.Close();
  // Closing gives the device free, also while the far side holds it open.
  this->line_.ExpectExclusiveMark(false);
  EXPECT_EQ(SERIAL_OPEN_OK, second.Open(name.c_str(), &s)) << "errno " << errno;
}

TYPED_TEST_P(SerialLineContract, CloseIsHarmlessWhenRepeatedAndDestructionCloses) {
  EXPECT_EQ(0, this->port_.Close()) << "never opened";
  this->OpenInstrumentLine();
  EXPECT_NE(0, this->port_.IsOpen());
  EXPECT_EQ(0, this->port_.Close());
  EXPECT_EQ(0, this->port_.IsOpen());
  EXPECT_EQ(0, this->port_.Close());
  const std::string name = this->line_.Name();
  EXPECT_EQ("8N1 115200 " + name, SettingsText(this->port_)) << "settings survive Close";

  const int before = this->line_.OpenHandles();
  {
    auto temporary = std::make_unique<wxSerialPort>();
    SerialSettings s = Instrument();
    ASSERT_EQ(SERIAL_OPEN_OK, temporary->Open(name.c_str(), &s));
    if (before >= 0) {
      EXPECT_EQ(before + 1, this->line_.OpenHandles());
    }
  }
  if (before >= 0) {
    EXPECT_EQ(before, this->line_.OpenHandles()) << "the destroyed port still holds its device";
  }
  SerialSettings s = Instrument();
  EXPECT_EQ(SERIAL_OPEN_OK, this->port_.Open(name.c_str(), &s))
      << "the destroyed port still holds its lock";
}

TYPED_TEST_P(SerialLineContract, InputCountFollowsTheQueue) {
  this->OpenInstrumentLine();
  wxSerialPort& port = this->port_;
  int queued = -1;
  EXPECT_EQ(0, port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued));
  EXPECT_EQ(0, queued);

  ASSERT_TRUE(this->line_.SendToPort(port, std::string(37, 'q')));
  EXPECT_TRUE(WaitFor([&] {
    return port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued) == 0 && queued == 37;
  })) << "queued " << queued;
  char buf[16];
  EXPECT_EQ(16, port.Read(buf, sizeof buf));
  EXPECT_EQ(0, port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued));
  EXPECT_EQ(21, queued);
  EXPECT_EQ(std::string(21, 'q'), ReadPort(port, 21));

  EXPECT_EQ(-1, port.Ioctl(SER_REQ_GET_INPUT_COUNT, nullptr));
  for (int request : {1, 255, 262, -1}) {
    SCOPED_TRACE(request);
    EXPECT_EQ(-1, port.Ioctl(request, &queued));
  }
  port.Close();
  EXPECT_EQ(-1, port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued));
}

TYPED_TEST_P(SerialLineContract, WriteToAStalledLineGivesUpAfterTheStallTime) {
  using serialcontract::Clock;
  this->OpenInstrumentLine();
  wxSerialPort& port = this->port_;
  port.SetWriteStallTimeout(300);
  // The far side reads nothing: the line fills up and takes no more.
  ASSERT_TRUE(this->line_.StopReading(port));
  const long most = this->line_.StalledWriteMs();
  std::string data(1 << 20, 'x');
  auto start = Clock::now();
  const int first = port.Write(data.data(), data.size());
  EXPECT_GT(first, 0);
  EXPECT_LT(first, static_cast<int>(data.size()));
  EXPECT_GE(ElapsedMs(start), 290);
  EXPECT_LT(ElapsedMs(start), most);

  start = Clock::now();
  errno = 0;
  EXPECT_EQ(-1, port.Write(data.data(), data.size()));
  EXPECT_EQ(ETIMEDOUT, errno);
  EXPECT_GE(ElapsedMs(start), 290);
  EXPECT_LT(ElapsedMs(start), most);
  EXPECT_FALSE(port.IsDeviceGone()) << "a full line is not a lost device";

  // Once the far side reads again it gets exactly what Write reported.
  std::string got = this->line_.ReceivedFromPort(port, static_cast<size_t>(first), 6000);
  got += this->line_.ReceivedFromPort(port, data.size(), 200);
  EXPECT_EQ(static_cast<size_t>(first), got.size());
  EXPECT_EQ(std::string(got.size(), 'x'), got);
  EXPECT_EQ(5, port.Write("hello", 5));
  EXPECT_EQ("hello", this->line_.ReceivedFromPort(port, 5, 2000));
}

TYPED_TEST_P(SerialLineContract, SetBaudRateTakesTheListedRatesOnly) {
  this->OpenInstrumentLine();
  wxSerialPort& port = this->port_;
  SerialLine& line = this->line_;
  const std::string rest =
      std::string(" cs8 -parenb -parodd -cstopb crtscts -ixon -ixoff") + serialcontract::kRaw;
  for (int baud : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600}) {
    SCOPED_TRACE(baud);
    EXPECT_EQ(0, port.SetBaudRate(baud));
    EXPECT_EQ(baud, port.GetSettings().baudRate);
    EXPECT_EQ(std::to_string(baud) + rest, line.DriverSettings(port)) << "only the speed changes";
  }
  ASSERT_EQ(0, port.SetBaudRate(38400));
  for (int refused : {300, 14400, 0, -1, 115201, 4000000}) {
    SCOPED_TRACE(refused);
    errno = 0;
    EXPECT_EQ(-1, port.SetBaudRate(refused));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(38400, port.GetSettings().baudRate);
    EXPECT_EQ("38400" + rest, line.DriverSettings(port));
  }

  // An Open without settings uses the changed rate.
  port.Close();
  EXPECT_EQ(-1, port.SetBaudRate(9600)) << "a closed port";
  EXPECT_EQ(38400, port.GetSettings().baudRate);
  ASSERT_EQ(SERIAL_OPEN_OK, port.Open(line.Name().c_str(), nullptr));
  EXPECT_EQ("38400" + rest, line.DriverSettings(port));
  EXPECT_EQ("8N1 38400 " + line.Name(), SettingsText(port));
}

TYPED_TEST_P(SerialLineContract, BreakHoldsForItsUnits) {
  using serialcontract::Clock;
  // The far side cannot observe a break on these lines; the result and the
  // time held are checked (which also shows that the sleep really sleeps).
  auto start = Clock::now();
  SleepMilliseconds(120);
  EXPECT_GE(ElapsedMs(start), 120);
  EXPECT_LT(ElapsedMs(start), 1000);

  this->OpenInstrumentLine();
  wxSerialPort& port = this->port_;
  const struct {
    int units;
    long minMs;
  } cases[] = {{0, 250}, {-3, 250}, {1, 250}, {2, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    start = Clock::now();
    EXPECT_EQ(0, port.SendBreak(c.units));
    EXPECT_GE(ElapsedMs(start), c.minMs);
    EXPECT_LT(ElapsedMs(start), c.minMs + 2000);
  }
  start = Clock::now();
  EXPECT_EQ(0, port.Ioctl(SER_REQ_SEND_BREAK, nullptr));
  EXPECT_GE(ElapsedMs(start), 250);
  // The line still works after a break.
  EXPECT_EQ(2, port.Write("ok", 2));
  EXPECT_EQ("ok", this->line_.ReceivedFromPort(port, 2, 2000));

  port.Close();
  EXPECT_EQ(-1, port.SendBreak(1));
}

TYPED_TEST_P(SerialLineContract, LostDeviceIsReportedAndNothingHangs) {
  using serialcontract::Clock;
  this->OpenInstrumentLine();
  wxSerialPort& port = this->port_;
  ASSERT_TRUE(this->line_.SendToPort(port, std::string(100, 'd')));
  const std::string first = ReadPort(port, 10);
  ASSERT_GE(first.size(), 10u);
  EXPECT_EQ(std::string(first.size(), 'd'), first);

  // The far side goes away in the middle of the transfer. An empty read may
  // look like an idle line; the port must tell the difference.
  ASSERT_TRUE(this->line_.HangUp(port));
  char buf[1024];
  auto start = Clock::now();
  ASSERT_TRUE(WaitFor([&] { return port.Read(buf, sizeof buf) < 0; }))
      << "Read never reported the lost device";
  EXPECT_LT(ElapsedMs(start), 2000);
  EXPECT_EQ(EIO, errno);
  EXPECT_TRUE(port.IsDeviceGone());
  EXPECT_TRUE(port.IsOpen()) << "the port stays open until closed";
  errno = 0;
  EXPECT_EQ(-1, port.Read(buf, sizeof buf)) << "lost stays lost";
  EXPECT_EQ(EIO, errno);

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

  // A fresh line: the same port object opens and works again.
  this->OpenInstrumentLine();
  ASSERT_TRUE(this->line_.SendToPort(port, "again"));
  EXPECT_EQ("again", ReadPort(port, 5));
}

TYPED_TEST_P(SerialLineContract, InputFromBeforeTheOpenIsDiscardedInputAfterItIsKept) {
  // Bytes that arrived in an earlier session and were never read wait in
  // the driver while the port is closed.
  this->OpenInstrumentLine();
  wxSerialPort& port = this->port_;
  const std::string stale(40, 's');
  ASSERT_TRUE(this->line_.SendToPort(port, stale));
  int queued = -1;
  ASSERT_TRUE(WaitFor([&] {
    return port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued) == 0 && queued == 40;
  })) << "queued " << queued;
  ASSERT_EQ(0, port.Close());

  // The next open starts with an empty input queue, and the far side's
  // first bytes after it, sent at once, arrive whole.
  this->OpenInstrumentLine();
  ASSERT_TRUE(this->line_.SendToPort(port, "fresh"));
  EXPECT_EQ("fresh", ReadPort(port, 5));
  EXPECT_EQ("", ReadPort(port, 1, 300)) << "stale input came after";
}

REGISTER_TYPED_TEST_SUITE_P(SerialLineContract, SettingsLandInTheDriver,
                            SettingsTheDriverDoesNotTakeAreRefused, PortIsExclusive,
                            CloseIsHarmlessWhenRepeatedAndDestructionCloses,
                            InputCountFollowsTheQueue,
                            WriteToAStalledLineGivesUpAfterTheStallTime,
                            SetBaudRateTakesTheListedRatesOnly, BreakHoldsForItsUnits,
                            LostDeviceIsReportedAndNothingHangs,
                            InputFromBeforeTheOpenIsDiscardedInputAfterItIsKept);
