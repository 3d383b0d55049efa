// wxSerialPort on a Windows COM port, run under Wine. The port named by
// GRABIX_TEST_COM (COM5) is a pseudo-terminal whose other end
// scripts/serial-peer.py holds (scripts/wine-serial-test.sh sets both up): it
// sends every byte back, and answers requests that start with a zero byte:
// the settings the kernel holds for the line (an independent view of what
// SetCommState did), a pause in reading, a hang-up. What a pseudo-terminal
// lacks (modem lines, line errors) is tested as far as the results go. The
// serial contract (serial_line_contract.h) runs on this line; the tests here
// are those of Windows alone.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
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
#include "tests/serial/serial_line_contract.h"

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

// The line settings as the peer reads them from the kernel: "STTY ...\n".
std::string PeerSettings(wxSerialPort& port) {
  const std::string request("\0STTY\n", 6);
  if (port.Write(request.data(), request.size()) != static_cast<int>(request.size()))
    return "<write failed>";
  return ReadLine(port);
}

// COM5 and the peer as the line under test of the serial contract. The peer
// sends back what it receives: what the far side "sends" is written through
// the port and comes back, and what it received is read back from the port.
class ComLine : public SerialLine {
 public:
  void SetUp() override {
    name_ = TestPort();
    if (name_.empty()) GTEST_SKIP() << "GRABIX_TEST_COM names no port (see scripts/wine-serial-test.sh)";
  }

  std::string Name() const override { return name_; }
  std::vector<std::string> OtherNames() const override { return {"\\\\.\\" + name_}; }

  std::string DriverSettings(wxSerialPort& port) override {
    const std::string answer = PeerSettings(port);
    if (answer.rfind("STTY ", 0) != 0 || answer.back() != '\n') {
      return "<the peer answered " + answer + ">";
    }
    return answer.substr(5, answer.size() - 6);
  }

  bool SendToPort(wxSerialPort& port, const std::string& bytes) override {
    return port.Write(bytes.data(), bytes.size()) == static_cast<int>(bytes.size());
  }
  std::string ReceivedFromPort(wxSerialPort& port, size_t count, int ms) override {
    return ReadPort(port, count, ms);
  }
  bool StopReading(wxSerialPort& port) override {
    const std::string pause("\0PAUSE 2000\n", 12);
    if (port.Write(pause.data(), pause.size()) != static_cast<int>(pause.size())) return false;
    SleepMilliseconds(100);
    return true;
  }
  // The peer closes its pseudo-terminal and puts a fresh one under COM5.
  bool HangUp(wxSerialPort& port) override {
    const std::string hangup("\0HANGUP\n", 8);
    // The peer may hang up before Write has seen its bytes leave: then the
    // Write itself is the first to report the lost device.
    errno = 0;
    const int written = port.Write(hangup.data(), hangup.size());
    return written == static_cast<int>(hangup.size()) || (written == -1 && errno == EIO);
  }

  // Handles are not counted: Wine's GetProcessHandleCount reports none.
  long StalledWriteMs() const override { return 1500; }

 private:
  std::string name_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Com, SerialLineContract, ComLine);

class ComPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = TestPort();
    if (name_.empty()) GTEST_SKIP() << "GRABIX_TEST_COM names no port (see scripts/wine-serial-test.sh)";
  }
  void OpenInstrumentLine() {
    SerialSettings s = Instrument();
    ASSERT_EQ(SERIAL_OPEN_OK, port_.Open(name_.c_str(), &s)) << name_ << " errno " << errno;
  }

  std::string name_;
  wxSerialPort port_;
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
    const std::string path = wxSerialPort::DevicePath(name_.c_str());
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
  ASSERT_TRUE(ReadCommState(name_, &before));
  ASSERT_EQ(9600u, before.BaudRate);

  OpenInstrumentLine();  // 115200 baud, hardware handshake
  EXPECT_EQ("STTY 115200 cs8 -parenb -parodd -cstopb crtscts -ixon -ixoff -icanon -echo -isig "
            "-opost\n",
            PeerSettings(port_));
  ASSERT_EQ(0, port_.Close());

  DCB after = {};
  ASSERT_TRUE(ReadCommState(name_, &after));
  EXPECT_EQ(before.BaudRate, after.BaudRate);
  EXPECT_EQ(before.fOutxCtsFlow, after.fOutxCtsFlow);
  EXPECT_EQ(before.fOutX, after.fOutX);
  EXPECT_EQ(before.fInX, after.fInX);
  EXPECT_EQ(before.ByteSize, after.ByteSize);
  EXPECT_EQ(before.Parity, after.Parity);
  EXPECT_EQ(before.StopBits, after.StopBits);
}

TEST_F(ComPortTest, IdleReadsReturnZeroAtOnceAndAreNeverTakenForALostLine) {
  OpenInstrumentLine();
  char buf[1024];
  auto start = Clock::now();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(0, port_.Read(buf, sizeof buf));
  EXPECT_LT(ElapsedMs(start), 1000) << "100 idle reads must not wait";
  EXPECT_EQ(0, port_.Read(buf, 0));
  start = Clock::now();
  while (ElapsedMs(start) < 300) {
    ASSERT_EQ(0, port_.Read(buf, sizeof buf));
    ASSERT_FALSE(port_.IsDeviceGone());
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
  EXPECT_EQ(static_cast<int>(data.size()), port_.Write(data.data(), data.size()));
  std::string echo = ReadPort(port_, data.size(), 5000);
  EXPECT_EQ(data.size(), echo.size());
  EXPECT_TRUE(echo == data) << "the echo differs";
  EXPECT_EQ(0, port_.Write(data.data(), 0));
}

TEST_F(ComPortTest, LineErrorQueriesAnswerAndFindNoneOnACleanLine) {
  // Unlike a Linux pty, Windows answers the error queries from the comm
  // status. A pseudo-terminal makes no line errors, so all stay zero; errors
  // that only a UART produces are beyond this test.
  OpenInstrumentLine();
  ASSERT_EQ(3, port_.Write("abc", 3));
  EXPECT_EQ("abc", ReadPort(port_, 3));
  SerialErrorCounts counts;
  counts.breaks = 77;
  ASSERT_EQ(0, port_.Ioctl(SER_REQ_GET_ERROR_COUNTS, &counts));
  EXPECT_EQ(0, counts.breaks);
  EXPECT_EQ(0, counts.framingErrors);
  EXPECT_EQ(0, counts.overruns);
  EXPECT_EQ(0, counts.parityErrors);
  for (int request : {SER_REQ_GET_BREAK, SER_REQ_GET_FRAMING, SER_REQ_GET_OVERRUN,
                      SER_REQ_GET_PARITY}) {
    SCOPED_TRACE(request);
    int value = 5;
    EXPECT_EQ(0, port_.Ioctl(request, &value));
    EXPECT_EQ(0, value);
  }
}

TEST_F(ComPortTest, ModemLinesFailCleanlyWithoutLinesAndEmptyMasksTouchNothing) {
  // A pseudo-terminal has no modem lines: Wine refuses the modem status and
  // the line changes. The results are what can be checked here, not the
  // levels of DTR, RTS, CTS or DCD.
  OpenInstrumentLine();
  int state = 12345;
  errno = 0;
  EXPECT_EQ(-1, port_.GetLines(&state));
  EXPECT_EQ(0, state);
  EXPECT_NE(0, errno);
  const int outputMasks[] = {LINE_DTR, LINE_RTS, LINE_DTR | LINE_RTS};
  for (int mask : outputMasks) {
    SCOPED_TRACE(mask);
    errno = 0;
    EXPECT_EQ(-1, port_.SetLines(mask));
    EXPECT_EQ(ENOTTY, errno);
    errno = 0;
    EXPECT_EQ(-1, port_.ClearLines(mask));
    EXPECT_EQ(ENOTTY, errno);
    errno = 0;
    EXPECT_EQ(-1, port_.ChangeLines(mask));
    EXPECT_EQ(ENOTTY, errno);
  }
  // A mask naming neither output line is refused before any request is made
  // (EINVAL, not the device's refusal); the input bits alone name no output.
  for (int mask : {0, LINE_CTS | LINE_DSR | LINE_RI | LINE_DCD}) {
    SCOPED_TRACE(mask);
    errno = 0;
    EXPECT_EQ(-1, port_.ClearLines(mask));
    EXPECT_EQ(EINVAL, errno);
    errno = 0;
    EXPECT_EQ(-1, port_.SetLines(mask));
    EXPECT_EQ(EINVAL, errno);
  }
  // The refusals neither lost the line nor disturbed it.
  EXPECT_FALSE(port_.IsDeviceGone());
  EXPECT_EQ(2, port_.Write("ok", 2));
  EXPECT_EQ("ok", ReadPort(port_, 2));

  port_.Close();
  state = 99;
  EXPECT_EQ(-1, port_.GetLines(&state));
  EXPECT_EQ(0, state);
  EXPECT_EQ(-1, port_.SetLines(LINE_DTR));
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

  // COM3 is among the first nine already; COM42 comes after them, the
  // option last.
  ASSERT_GE(candidates.size(), 11u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ("COM" + std::to_string(i + 1), candidates[i]);
  EXPECT_EQ("COM42", candidates[candidates.size() - 2]);
  EXPECT_EQ("COM77", candidates.back());
  EXPECT_EQ(1, std::count(candidates.begin(), candidates.end(), std::string("COM3")));
}

}  // namespace
