// wxSerialPort on a Windows COM port, run under Wine. The port named by
// GRABIX_TEST_COM (COM5) is a pseudo-terminal whose other end
// scripts/serial-peer.py holds (scripts/wine-serial-test.sh sets both up): it
// sends every byte back, and answers requests that start with a zero byte:
// the settings the kernel holds for the line (an independent view of what
// SetCommState did), a pause in reading, a hang-up. What a pseudo-terminal
// lacks (modem lines, line errors) is tested as far as the results go.

#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "serial/iobase.h"
#include "serial/port_candidates.h"
#include "serial/serialport.h"
#include "tests/serial/port_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string TestPort() {
  const char* name = std::getenv("GRABIX_TEST_COM");
  return name ? name : "";
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Reads until a line end arrived (kept) or `ms` passed.
std::string ReadLine(wxSerialPort& port, int ms = 2000) {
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

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name = TestPort();
    if (name.empty()) GTEST_SKIP() << "GRABIX_TEST_COM names no port (see scripts/wine-serial-test.sh)";
  }
  void OpenInstrumentLine() {
    SerialSettings s = Instrument();
    ASSERT_EQ(SERIAL_OPEN_OK, port.Open(name.c_str(), &s)) << name << " errno " << errno;
  }
  // The line settings as the peer reads them from the kernel.
  std::string PeerSettings() {
    const std::string request("\0STTY\n", 6);
    if (port.Write(request.data(), request.size()) != static_cast<int>(request.size()))
      return "<write failed>";
    return ReadLine(port);
  }

  std::string name;
  wxSerialPort port;
};

TEST(ComDevicePath, ComNamesTakeTheDeviceFormOtherNamesStayAsGiven) {
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"com1", "\\\\.\\COM1"},          {"COM9", "\\\\.\\COM9"},
      {"Com5", "\\\\.\\COM5"},          {"COM12", "\\\\.\\COM12"},
      {"com12", "\\\\.\\COM12"},        {"\\\\.\\COM12", "\\\\.\\COM12"},
      {"\\\\.\\com3", "\\\\.\\COM3"},   {"com9999", "\\\\.\\COM9999"},
      {"com0", "com0"},                 {"com01", "com01"},
      {"com", "com"},                   {"com1x", "com1x"},
      {"com10000", "com10000"},         {"\\\\.\\CNCA0", "\\\\.\\CNCA0"},
      {"C:\\ports\\com1", "C:\\ports\\com1"}, {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.path, wxSerialPort::DevicePath(c.name));
  }
  EXPECT_EQ("", wxSerialPort::DevicePath(nullptr));
}

TEST(ComPortOpen, DevicesThatCannotBeOpenedLeaveThePortClosed) {
  wchar_t tempDir[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, tempDir), 0u);
  wchar_t tempFile[MAX_PATH];
  ASSERT_NE(0u, GetTempFileNameW(tempDir, L"ser", 0, tempFile));  // creates the file
  char plainFile[MAX_PATH * 3];
  ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, tempFile, -1, plainFile, sizeof plainFile, nullptr,
                                nullptr),
            0);

  const struct {
    std::string device;
    int error;
  } cases[] = {
      {"COM77", ENOENT},     // no such port
      {"\\\\.\\COM77", ENOENT},
      {plainFile, ENOTTY},   // a file, not a port
      {"NUL", ENOTTY},       // a device, not a port
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    wxSerialPort port;
    SerialSettings s = Instrument();
    errno = 0;
    EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, port.Open(c.device.c_str(), &s));
    EXPECT_EQ(c.error, errno);
    EXPECT_FALSE(port.IsOpen());
    char buf[8];
    EXPECT_EQ(-1, port.Read(buf, sizeof buf));
    EXPECT_EQ(-1, port.Write("x", 1));
  }
  DeleteFileW(tempFile);
}

TEST_F(ComPortTest, SettingsLandInTheDriver) {
  // The peer reads the kernel's settings of the pseudo-terminal that Wine
  // configured from the DCB.
  const struct {
    SerialSettings s;
    const char* text;
    const char* kernel;
  } cases[] = {
      {Line(115200, PARITY_NONE, 8, 1, true, false), "8N1 115200 ",
       "STTY 115200 cs8 -parenb -parodd -cstopb crtscts -ixon -ixoff"},
      {Line(38400, PARITY_NONE, 8, 2, false, true), "8N2 38400 ",
       "STTY 38400 cs8 -parenb -parodd cstopb -crtscts ixon ixoff"},
      // Mark and space are shown but the line runs without parity.
      {Line(19200, PARITY_MARK, 8, 1), "8M1 19200 ",
       "STTY 19200 cs8 -parenb -parodd -cstopb -crtscts -ixon -ixoff"},
      {Line(9600, PARITY_SPACE, 8, 2, true, true), "8S2 9600 ",
       "STTY 9600 cs8 -parenb -parodd cstopb crtscts ixon ixoff"},
      // Any stop-bit value other than 2 means one stop bit.
      {Line(921600, PARITY_NONE, 8, 3), "8N3 921600 ",
       "STTY 921600 cs8 -parenb -parodd -cstopb -crtscts -ixon -ixoff"},
      {Line(300, PARITY_NONE, 8, 0), "8N0 300 ",
       "STTY 300 cs8 -parenb -parodd -cstopb -crtscts -ixon -ixoff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SerialSettings s = c.s;
    ASSERT_EQ(SERIAL_OPEN_OK, port.Open(name.c_str(), &s)) << "errno " << errno;
    // Raw: no line editing, echo, signals or output processing.
    EXPECT_EQ(std::string(c.kernel) + " -icanon -echo -isig -opost\n", PeerSettings());
    EXPECT_EQ(std::string(c.text) + name, SettingsText(port));
    EXPECT_EQ(c.s.baudRate, port.GetSettings().baudRate);
    EXPECT_EQ(0, port.Close());
  }
}

// The port's state as the system holds it, read through a handle of its own
// (no settings are changed); false when the port cannot be had.
bool ReadCommState(const std::string& name, DCB* dcb) {
  const std::string path = wxSerialPort::DevicePath(name.c_str());
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  *dcb = DCB{};
  dcb->DCBlength = sizeof *dcb;
  const bool ok = GetCommState(h, dcb) != 0;
  CloseHandle(h);
  return ok;
}

// Close gives the port the settings it had before Open, as terminal programs
// leave a line.
TEST_F(ComPortTest, CloseGivesThePortItsFormerSettingsBack) {
  // A state of its own first: 9600 baud, software handshake, no hardware one.
  {
    const std::string path = wxSerialPort::DevicePath(name.c_str());
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(h, &dcb));
    dcb.BaudRate = 9600;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = dcb.fInX = TRUE;
    ASSERT_TRUE(SetCommState(h, &dcb));
    CloseHandle(h);
  }
  DCB before = {};
  ASSERT_TRUE(ReadCommState(name, &before));
  ASSERT_EQ(9600u, before.BaudRate);

  OpenInstrumentLine();  // 115200 baud, hardware handshake
  EXPECT_EQ("STTY 115200 cs8 -parenb -parodd -cstopb crtscts -ixon -ixoff -icanon -echo -isig "
            "-opost\n",
            PeerSettings());
  ASSERT_EQ(0, port.Close());

  DCB after = {};
  ASSERT_TRUE(ReadCommState(name, &after));
  EXPECT_EQ(before.BaudRate, after.BaudRate);
  EXPECT_EQ(before.fOutxCtsFlow, after.fOutxCtsFlow);
  EXPECT_EQ(before.fOutX, after.fOutX);
  EXPECT_EQ(before.fInX, after.fInX);
  EXPECT_EQ(before.ByteSize, after.ByteSize);
  EXPECT_EQ(before.Parity, after.Parity);
  EXPECT_EQ(before.StopBits, after.StopBits);
}

TEST_F(ComPortTest, SettingsTheDriverDoesNotTakeAreRefused) {
  // A pseudo-terminal runs eight data bits without parity only; Wine either
  // refuses such a DCB or takes it and reads back something else, and an
  // unknown rate is "taken" and not applied. Only the read-back catches the
  // latter: the port refuses the line (SERIAL_OPEN_SETTINGS_ERROR) instead of
  // running it differently.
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SerialSettings s = c.s;
    errno = 0;
    EXPECT_EQ(SERIAL_OPEN_SETTINGS_ERROR, port.Open(name.c_str(), &s));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(std::string(c.text) + name, SettingsText(port)) << "the text shows the request";
    // The refused open let go of the port.
    wxSerialPort other;
    SerialSettings good = Instrument();
    EXPECT_EQ(SERIAL_OPEN_OK, other.Open(name.c_str(), &good)) << "errno " << errno;
  }
}

TEST_F(ComPortTest, PortIsExclusive) {
  OpenInstrumentLine();
  wxSerialPort second;
  SerialSettings s = Instrument();
  // Every spelling of the port is the same port.
  for (std::string other : {name, std::string("\\\\.\\") + name}) {
    SCOPED_TRACE(other);
    errno = 0;
    EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, second.Open(other.c_str(), &s));
    EXPECT_EQ(EBUSY, errno);
    EXPECT_FALSE(second.IsOpen());
  }

  // The same port object refuses a second Open and keeps working.
  errno = 0;
  EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, port.Open(name.c_str(), &s));
  EXPECT_EQ(EBUSY, errno);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(5, port.Write("still", 5));
  EXPECT_EQ("still", ReadPort(port, 5));

  port.Close();
  EXPECT_EQ(SERIAL_OPEN_OK, second.Open(name.c_str(), &s)) << "errno " << errno;
}

TEST_F(ComPortTest, CloseIsHarmlessWhenRepeatedAndDestructionCloses) {
  EXPECT_EQ(0, port.Close()) << "never opened";
  OpenInstrumentLine();
  EXPECT_EQ(0, port.Close());
  EXPECT_EQ(0, port.IsOpen());
  EXPECT_EQ(0, port.Close());
  EXPECT_EQ("8N1 115200 " + name, SettingsText(port)) << "settings survive Close";
  {
    auto temporary = std::make_unique<wxSerialPort>();
    SerialSettings s = Instrument();
    ASSERT_EQ(SERIAL_OPEN_OK, temporary->Open(name.c_str(), &s));
  }
  SerialSettings s = Instrument();
  EXPECT_EQ(SERIAL_OPEN_OK, port.Open(name.c_str(), &s)) << "the destroyed port still holds the port";
}

TEST_F(ComPortTest, IdleReadsReturnZeroAtOnceAndAreNeverTakenForALostLine) {
  OpenInstrumentLine();
  char buf[1024];
  auto start = Clock::now();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(0, port.Read(buf, sizeof buf));
  EXPECT_LT(ElapsedMs(start), 1000) << "100 idle reads must not wait";
  EXPECT_EQ(0, port.Read(buf, 0));
  start = Clock::now();
  while (ElapsedMs(start) < 300) {
    ASSERT_EQ(0, port.Read(buf, sizeof buf));
    ASSERT_FALSE(port.IsDeviceGone());
    SleepMilliseconds(5);
  }
}

TEST_F(ComPortTest, EveryByteValueTravelsUnchangedThereAndBack) {
  OpenInstrumentLine();
  // All 256 values (CR, LF, ^Z, ^Q/^S, DEL, 0xFF must pass raw), then a few KB
  // of varied bytes. A zero byte never starts a peer request here: none is
  // followed by an upper-case request word.
  std::string data;
  for (int b = 0; b < 256; ++b) data += static_cast<char>(b);
  for (int i = 0; i < 6000; ++i) data += static_cast<char>((i * 7 + i / 251) % 256 | 0x01);
  EXPECT_EQ(static_cast<int>(data.size()), port.Write(data.data(), data.size()));
  std::string echo = ReadPort(port, data.size(), 5000);
  EXPECT_EQ(data.size(), echo.size());
  EXPECT_TRUE(echo == data) << "the echo differs";
  EXPECT_EQ(0, port.Write(data.data(), 0));
}

TEST_F(ComPortTest, InputCountFollowsTheQueue) {
  OpenInstrumentLine();
  int queued = -1;
  EXPECT_EQ(0, port.Ioctl(SER_REQ_GET_INPUT_COUNT, &queued));
  EXPECT_EQ(0, queued);

  ASSERT_EQ(37, port.Write(std::string(37, 'q').data(), 37));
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

TEST_F(ComPortTest, LineErrorQueriesAnswerAndFindNoneOnACleanLine) {
  // Unlike a Linux pty, Windows answers the error queries from the comm
  // status. A pseudo-terminal makes no line errors, so all stay zero; errors
  // that only a UART produces are beyond this test.
  OpenInstrumentLine();
  ASSERT_EQ(3, port.Write("abc", 3));
  EXPECT_EQ("abc", ReadPort(port, 3));
  SerialErrorCounts counts;
  counts.breaks = 77;
  ASSERT_EQ(0, port.Ioctl(SER_REQ_GET_ERROR_COUNTS, &counts));
  EXPECT_EQ(0, counts.breaks);
  EXPECT_EQ(0, counts.framingErrors);
  EXPECT_EQ(0, counts.overruns);
  EXPECT_EQ(0, counts.parityErrors);
  for (int request : {SER_REQ_GET_BREAK, SER_REQ_GET_FRAMING, SER_REQ_GET_OVERRUN,
                      SER_REQ_GET_PARITY}) {
    SCOPED_TRACE(request);
    int value = 5;
    EXPECT_EQ(0, port.Ioctl(request, &value));
    EXPECT_EQ(0, value);
  }
}

TEST_F(ComPortTest, WriteToAStalledLineGivesUpAfterTheStallTime) {
  OpenInstrumentLine();
  port.SetWriteStallTimeout(300);
  // The peer stops reading: the pseudo-terminal fills up and takes no more.
  const std::string pause("\0PAUSE 2000\n", 12);
  ASSERT_EQ(static_cast<int>(pause.size()), port.Write(pause.data(), pause.size()));
  SleepMilliseconds(100);
  std::string data(1 << 20, 'x');
  auto start = Clock::now();
  int first = port.Write(data.data(), data.size());
  EXPECT_GT(first, 0);
  EXPECT_LT(first, static_cast<int>(data.size()));
  EXPECT_GE(ElapsedMs(start), 290);
  EXPECT_LT(ElapsedMs(start), 1500);

  start = Clock::now();
  errno = 0;
  EXPECT_EQ(-1, port.Write(data.data(), data.size()));
  EXPECT_EQ(ETIMEDOUT, errno);
  EXPECT_GE(ElapsedMs(start), 290);
  EXPECT_LT(ElapsedMs(start), 1500);
  EXPECT_FALSE(port.IsDeviceGone()) << "a full line is not a lost device";

  // Once the peer reads again it sends back exactly what Write reported.
  std::string echo = ReadPort(port, static_cast<size_t>(first), 6000);
  SleepMilliseconds(200);
  char extra[64];
  int more;
  while ((more = port.Read(extra, sizeof extra)) > 0) echo.append(extra, static_cast<size_t>(more));
  EXPECT_EQ(static_cast<size_t>(first), echo.size());
  EXPECT_EQ(std::string(echo.size(), 'x'), echo);
  EXPECT_EQ(5, port.Write("hello", 5));
  EXPECT_EQ("hello", ReadPort(port, 5));
}

TEST_F(ComPortTest, SetBaudRateTakesTheListedRatesOnly) {
  OpenInstrumentLine();
  const char* const rest = " cs8 -parenb -parodd -cstopb crtscts -ixon -ixoff -icanon -echo -isig -opost\n";
  for (int baud : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600}) {
    SCOPED_TRACE(baud);
    EXPECT_EQ(0, port.SetBaudRate(baud));
    EXPECT_EQ(baud, port.GetSettings().baudRate);
    EXPECT_EQ("STTY " + std::to_string(baud) + rest, PeerSettings()) << "only the speed changes";
  }
  ASSERT_EQ(0, port.SetBaudRate(38400));
  for (int refused : {300, 14400, 0, -1, 115201, 4000000}) {
    SCOPED_TRACE(refused);
    errno = 0;
    EXPECT_EQ(-1, port.SetBaudRate(refused));
    EXPECT_EQ(EINVAL, errno);
    EXPECT_EQ(38400, port.GetSettings().baudRate);
  }
  EXPECT_EQ(std::string("STTY 38400") + rest, PeerSettings());

  // An Open without settings uses the changed rate.
  port.Close();
  EXPECT_EQ(-1, port.SetBaudRate(9600)) << "a closed port";
  EXPECT_EQ(38400, port.GetSettings().baudRate);
  ASSERT_EQ(SERIAL_OPEN_OK, port.Open(name.c_str(), nullptr));
  EXPECT_EQ(std::string("STTY 38400") + rest, PeerSettings());
  EXPECT_EQ("8N1 38400 " + name, SettingsText(port));
}

TEST_F(ComPortTest, ModemLinesFailCleanlyWithoutLinesAndEmptyMasksTouchNothing) {
  // A pseudo-terminal has no modem lines: Wine refuses the modem status and
  // the line changes. The results are what can be checked here, not the
  // levels of DTR, RTS, CTS or DCD.
  OpenInstrumentLine();
  int state = 12345;
  errno = 0;
  EXPECT_EQ(-1, port.GetLines(&state));
  EXPECT_EQ(0, state);
  EXPECT_NE(0, errno);
  const int outputMasks[] = {LINE_DTR, LINE_RTS, LINE_DTR | LINE_RTS};
  for (int mask : outputMasks) {
    SCOPED_TRACE(mask);
    errno = 0;
    EXPECT_EQ(-1, port.SetLines(mask));
    EXPECT_EQ(ENOTTY, errno);
    errno = 0;
    EXPECT_EQ(-1, port.ClearLines(mask));
    EXPECT_EQ(ENOTTY, errno);
    errno = 0;
    EXPECT_EQ(-1, port.ChangeLines(mask));
    EXPECT_EQ(ENOTTY, errno);
  }
  // A mask naming neither output line is refused before any request is made
  // (EINVAL, not the device's refusal); the input bits alone name no output.
  for (int mask : {0, LINE_CTS | LINE_DSR | LINE_RI | LINE_DCD}) {
    SCOPED_TRACE(mask);
    errno = 0;
    EXPECT_EQ(-1, port.ClearLines(mask));
    EXPECT_EQ(EINVAL, errno);
    errno = 0;
    EXPECT_EQ(-1, port.SetLines(mask));
    EXPECT_EQ(EINVAL, errno);
  }
  // The refusals neither lost the line nor disturbed it.
  EXPECT_FALSE(port.IsDeviceGone());
  EXPECT_EQ(2, port.Write("ok", 2));
  EXPECT_EQ("ok", ReadPort(port, 2));

  port.Close();
  state = 99;
  EXPECT_EQ(-1, port.GetLines(&state));
  EXPECT_EQ(0, state);
  EXPECT_EQ(-1, port.SetLines(LINE_DTR));
}

TEST_F(ComPortTest, BreakHoldsForItsUnits) {
  // The peer cannot observe a break on a pseudo-terminal; the result and the
  // time held are checked (which also shows that the sleep really sleeps).
  auto start = Clock::now();
  SleepMilliseconds(120);
  EXPECT_GE(ElapsedMs(start), 120);
  EXPECT_LT(ElapsedMs(start), 1000);

  OpenInstrumentLine();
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
  EXPECT_EQ(2, port.Write("ok", 2));
  EXPECT_EQ("ok", ReadPort(port, 2));

  port.Close();
  EXPECT_EQ(-1, port.SendBreak(1));
}

TEST_F(ComPortTest, LostDeviceIsReportedAndNothingHangs) {
  OpenInstrumentLine();
  ASSERT_EQ(4, port.Write("ping", 4));
  ASSERT_EQ("ping", ReadPort(port, 4));

  // The far end goes away; an empty read looks like an idle line, so only the
  // status query can tell.
  const std::string hangup("\0HANGUP\n", 8);
  // The peer may hang up before Write has seen its bytes leave: then the
  // Write itself is the first to report the lost device.
  errno = 0;
  const int written = port.Write(hangup.data(), hangup.size());
  ASSERT_TRUE(written == static_cast<int>(hangup.size()) || (written == -1 && errno == EIO))
      << written << " errno " << errno;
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

  // The peer put a fresh line in place: the port opens and works again.
  OpenInstrumentLine();
  EXPECT_EQ(5, port.Write("again", 5));
  EXPECT_EQ("again", ReadPort(port, 5));
}

TEST(ComPortCandidates, PortsTheRegistryListsAreSearched) {
  // Writes a port of its own into the hardware map, which only makes sense in
  // a Wine prefix made for the test.
  if (!UnderWine()) GTEST_SKIP() << "changes the registry: run under Wine only";
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr,
                            REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr));
  const wchar_t* const names[] = {L"\\Device\\TestSerial42", L"\\Device\\TestSerial3"};
  const wchar_t* const ports[] = {L"COM42", L"COM3"};
  for (int i = 0; i < 2; ++i) {
    const DWORD bytes = static_cast<DWORD>((wcslen(ports[i]) + 1) * sizeof(wchar_t));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, names[i], 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(ports[i]), bytes));
  }
  std::vector<std::string> candidates = DefaultPortCandidates("COM77");
  for (const wchar_t* valueName : names) RegDeleteValueW(key, valueName);
  RegCloseKey(key);

  // COM3 is com3 already; COM42 comes after the first nine, the option last.
  ASSERT_GE(candidates.size(), 11u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ("com" + std::to_string(i + 1), candidates[i]);
  EXPECT_EQ("COM42", candidates[candidates.size() - 2]);
  EXPECT_EQ("COM77", candidates.back());
  for (const std::string& c : candidates) EXPECT_NE("COM3", c);
}

}  // namespace
