// The parts of wxSerialPort that are the same on every system: argument
// checks, the settings text, port names and the error bookkeeping. The
// system's side of each operation is in serialport_posix.cpp or
// serialport_win32.cpp.

#include "serial/serialport.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The rates SetBaudRate accepts.
const int kSettableRates[] = {1200,  2400,   4800,   9600,   19200,  38400,
                              57600, 115200, 230400, 460800, 921600};

// GetLines filters by this mask, because the system's answer may also hold the output lines DTR
// and RTS.
const int kInputLines = LINE_CTS | LINE_DSR | LINE_RI | LINE_DCD;
const int kOutputLines = LINE_DTR | LINE_RTS;

}  // namespace

// --- SerialPortBase --------------------------------------------------------

SerialPortBase::SerialPortBase() { deviceName_[0] = '\0'; }

const char* SerialPortBase::GetTypeName() { return "wxSerialPort"; }

// --- wxSerialPort ----------------------------------------------------------

wxSerialPort::~wxSerialPort() { Close(); }

// Builds the number digit by digit: "COM12" gives 1, then 1 * 10 + 2 = 12. Anything after the
// digits, as in "com1x", makes the whole name no COM port.
int wxSerialPort::ComPortNumber(const char* name, bool devicePrefix) {
  if (!name) return 0;
  if (devicePrefix && std::strncmp(name, "\\\\.\\", 4) == 0) name += 4;
  // The tests stop at the first mismatch, so a name shorter than three characters is never read
  // past its terminator.
  if (std::tolower(static_cast<unsigned char>(name[0])) != 'c' ||
      std::tolower(static_cast<unsigned char>(name[1])) != 'o' ||
      std::tolower(static_cast<unsigned char>(name[2])) != 'm')
    return 0;
  const char* digits = name + 3;
  // A bare "com" ends here too, as its terminator is below '1'.
  if (digits[0] < '1' || digits[0] > '9') return 0;  // also no leading zero
  int number = 0;
  for (const char* d = digits; *d; ++d) {
    // A fifth digit is refused, so number stays at 9999 or less and cannot overflow.
    if (*d < '0' || *d > '9' || d - digits >= 4) return 0;
    number = number * 10 + (*d - '0');
  }
  return number;
}

// strncpy writes no terminator when the name fills the space, hence the explicit one; longer names
// are cut to 31 characters.
void wxSerialPort::RememberDeviceName(const char* device) {
  std::strncpy(deviceName_, device, sizeof deviceName_ - 1);
  deviceName_[sizeof deviceName_ - 1] = '\0';
}

// Starts from the current paths so that only lockDir changes. An empty GRABIX_LOCK_DIR counts as
// unset.
void wxSerialPort::UseSharedLockFiles() {
  SerialAccessPaths access = GetAccessPaths();
  const char* lockDir = std::getenv("GRABIX_LOCK_DIR");
  access.lockDir = lockDir && *lockDir ? lockDir : "/var/lock";
  SetAccessPaths(access);
}

int wxSerialPort::Open(const char* device, void* newSettings) {
  if (IsOpen()) {
    // Reopening would leak the held device; callers close first.
    errno = EBUSY;
    return SERIAL_OPEN_DEVICE_ERROR;
  }
  // These settings stay in place even when the open then fails; a null pointer reuses the ones
  // already held.
  if (newSettings) settings_ = *static_cast<const SerialSettings*>(newSettings);
  if (!device) {
    errno = EINVAL;
    return SERIAL_OPEN_DEVICE_ERROR;
  }
  const SerialOpenResult result = OpenDevice(device);
  if (result == SERIAL_OPEN_OK) {
    gone_ = false;
    errorCounts_ = SerialErrorCounts();
  }
  return result;
}

// Does nothing on a closed port, so repeated calls and the destructor are harmless. errno is kept,
// so a caller can close after a failure and still read its reason.
int wxSerialPort::Close() {
  if (!IsOpen()) return 0;
  int saved = errno;
  CloseDevice();
  // Reset only after CloseDevice, which on POSIX reads the flag to skip terminal calls on a lost
  // device.
  gone_ = false;
  errno = saved;
  return 0;
}

int wxSerialPort::Read(char* buf, size_t len) {
  if (!IsOpen()) {
    errno = EBADF;
    return -1;
  }
  if (gone_) {
    errno = EIO;
    return -1;
  }
  if (len == 0) return 0;  // a read of nothing would look like a hang-up
  if (!buf) {
    errno = EINVAL;
    return -1;
  }
  // The count is returned as an int, so a larger request is shortened.
  if (len > static_cast<size_t>(INT_MAX)) len = INT_MAX;
  return ReadDevice(buf, len);
}

int wxSerialPort::Write(const char* buf, size_t len) {
  if (!IsOpen()) {
    errno = EBADF;
    return -1;
  }
  if (gone_) {
    errno = EIO;
    return -1;
  }
  if (len == 0) return 0;
  if (!buf) {
    errno = EINVAL;
    return -1;
  }
  // As in Read; the caller sees a short count and has to send the rest itself.
  if (len > static_cast<size_t>(INT_MAX)) len = INT_MAX;
  return WriteDevice(buf, len);
}

int wxSerialPort::Ioctl(int request, void* arg) {
  if (!IsOpen()) {
    errno = EBADF;
    return -1;
  }
  // Handled before the arg check because a break takes no argument; 0 units count as one, 250 ms.
  if (request == SER_REQ_SEND_BREAK) return SendBreak(0);
  if (request < SER_REQ_GET_ERROR_COUNTS || request > SER_REQ_GET_INPUT_COUNT) {
    errno = EINVAL;
    return -1;
  }
  if (!arg) {
    errno = EINVAL;
    return -1;
  }
  // Answered before the error query, so asking for the input count uses up no pending line errors.
  if (request == SER_REQ_GET_INPUT_COUNT) {
    int queued = 0;
    if (QueryInputCount(&queued) != 0) return -1;
    *static_cast<int*>(arg) = queued;
    return 0;
  }

  // What arrived since the previous query is what is pending now. Every query
  // takes in all four kinds, so no error escapes the port's counters.
  int32_t delta[4];
  if (QueryLineErrors(delta) != 0) return -1;
  errorCounts_.breaks += delta[0];
  errorCounts_.framingErrors += delta[1];
  errorCounts_.overruns += delta[2];
  errorCounts_.parityErrors += delta[3];

  // A request for one kind reports only whether it occurred since the last query. Its distance
  // from SER_REQ_GET_BREAK is the index into delta, so the request numbers and the order of delta
  // must stay in step.
  if (request == SER_REQ_GET_ERROR_COUNTS) {
    *static_cast<SerialErrorCounts*>(arg) = errorCounts_;
  } else {
    *static_cast<int*>(arg) = delta[request - SER_REQ_GET_BREAK] > 0 ? 1 : 0;
  }
  return 0;
}

// Blocks the caller for the whole break: 3 units hold the line for 750 ms.
int wxSerialPort::SendBreak(int units) {
  if (!IsOpen()) {
    errno = EBADF;
    return -1;
  }
  if (units <= 0) units = 1;
  if (SetBreakState(true) != 0) return -1;
  // Long breaks are slept in pieces; units x 250 would overflow an int.
  long long remaining = static_cast<long long>(units) * 250;
  while (remaining > 0) {
    // 5000 units are 1250000 ms, slept as 1000000 and then 250000.
    int slice = remaining > 1000000 ? 1000000 : static_cast<int>(remaining);
    SleepMilliseconds(slice);
    remaining -= slice;
  }
  return SetBreakState(false);
}

// The rate is checked first, so an unlisted one gives EINVAL even on a closed port.
int wxSerialPort::SetBaudRate(int baud) {
  bool listed = false;
  for (int rate : kSettableRates) listed = listed || rate == baud;
  if (!listed) {
    errno = EINVAL;
    return -1;
  }
  if (!IsOpen()) {
    errno = EBADF;
    return -1;
  }
  if (ApplyBaudRate(baud) != 0) return -1;
  // Stored only once the device has taken the rate, so a failed change leaves settings_ as it was.
  settings_.baudRate = baud;
  return 0;
}

int wxSerialPort::GetSettingsString(char* buf, size_t size) {
  static const char kParityLetters[] = "NOEMS";
  char parity = settings_.parity >= 0 && settings_.parity <= 4 ? kParityLetters[settings_.parity]
                                                               : '?';
  if (!buf || size == 0) return -1;
  int n = std::snprintf(buf, size, "%i%c%i %i %s", static_cast<int>(settings_.wordLength), parity,
                        static_cast<int>(settings_.stopBits), static_cast<int>(settings_.baudRate),
                        deviceName_);
  // snprintf returns the full length without the terminator: "8N1 19200 com1" has 14 characters
  // and needs a size of 15.
  if (n < 0 || static_cast<size_t>(n) >= size) return -1;
  return n;
}

int wxSerialPort::DriveLines(int raise, int drop) {
  int result = 0;
  int firstError = 0;
  for (int line : {LINE_DTR, LINE_RTS}) {
    // A line named in neither mask is left alone; one named in both would be raised.
    if (!((raise | drop) & line)) continue;
    if (DriveLine(line, (raise & line) != 0) != 0) {
      // Saved now because driving the next line may overwrite errno.
      if (result == 0) firstError = errno;
      result = -1;
    }
  }
  if (result != 0) errno = firstError;
  return result;
}

int wxSerialPort::ClearLines(int mask) {
  if (!(mask & kOutputLines)) {
    errno = EINVAL;
    return -1;
  }
  if (!IsOpen()) {
    errno = EBADF;
    return -1;
  }
  return DriveLines(0, mask & kOutputLines);
}

int wxSerialPort::SetLines(int mask) {
  if (!(mask & kOutputLines)) {
    errno = EINVAL;
    return -1;
  }
  if (!IsOpen()) {
    errno = EBADF;
    return -1;
  }
  return DriveLines(mask & kOutputLines, 0);
}

// Unlike SetLines, accepts a mask without output lines, which drops both. LINE_RTS alone raises
// RTS and drops DTR.
int wxSerialPort::ChangeLines(int mask) {
  if (!IsOpen()) {
    errno = EBADF;
    return -1;
  }
  return DriveLines(mask & kOutputLines, ~mask & kOutputLines);
}

int wxSerialPort::GetLines(int* state) {
  if (!state) {
    errno = EINVAL;
    return -1;
  }
  *state = 0;
  if (!IsOpen()) {
    errno = EBADF;
    return -1;
  }
  // Queried into a local, so *state stays 0 if the query fails.
  int lines = 0;
  if (QueryInputLines(&lines) != 0) return -1;
  *state = lines & kInputLines;
  return 0;
}
