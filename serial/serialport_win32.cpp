// wxSerialPort on a Windows COM port (Win32 communications functions).
//
// The handle is synchronous. Reads never wait (a read interval time-out of
// MAXDWORD with zero totals returns at once with what is there); writes wait
// at most kWriteSliceMs per call, so that Write can keep its own stall rule
// and notice a lost device.

// <windows.h> first: the port's header takes back the parity names that
// <windows.h> defines as macros (see there).
#include <windows.h>

#include "serial/serialport.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <string>

static_assert(PARITY_NONE == 0 && PARITY_ODD == 1 && PARITY_EVEN == 2,
              "the parity names must be the port's, not <windows.h>'s");

namespace {

const DWORD kWriteSliceMs = 50;

HANDLE AsHandle(void* handle) { return static_cast<HANDLE>(handle); }

// Errors after which the open handle will never work again: the adapter was
// unplugged, or the other end of the line is gone.
bool IsLostDeviceError(DWORD error) {
  switch (error) {
    case ERROR_NOT_READY:
    case ERROR_OPERATION_ABORTED:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
      return true;
    default:
      return false;
  }
}

// The errno value closest to what a Win32 error means for a port.
int ErrnoFromWin32(DWORD error) {
  if (IsLostDeviceError(error)) return EIO;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    // A port opened without sharing refuses every other opener with "access
    // denied": that is a port in use, not a question of rights.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return EBUSY;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    // The device has no such control (a modem line on a port without one).
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return ENOTTY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return ENOMEM;
    case ERROR_SEM_TIMEOUT:
    case ERROR_TIMEOUT:
      return ETIMEDOUT;
    default:
      return EIO;
  }
}

bool IsWriteTimeout(DWORD error) {
  return error == ERROR_SEM_TIMEOUT || error == ERROR_TIMEOUT || error == ERROR_COUNTER_TIMEOUT;
}

int ElapsedMs(std::chrono::steady_clock::time_point since) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - since)
                .count();
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Port names come as UTF-8 (the rest of the program is wide only at the
// system's edge); a name that is not UTF-8 is taken in the ANSI code page.
std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  UINT codePage = CP_UTF8;
  int size = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                 static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) {
    codePage = CP_ACP;
    size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  }
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

// The name of the mutex that marks a port as taken. Object names may not
// contain backslashes; device names ignore letter case.
std::wstring PortLockName(const std::string& path) {
  std::string key;
  for (char c : path) {
    key += c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return L"Global\\wxSerialPort " + Widen(key);
}

// Fills the line part of dcb from settings; false when settings cannot be
// expressed at all.
bool LineToDcb(const SerialSettings& settings, DCB* dcb) {
  if (settings.baudRate <= 0 || settings.wordLength < 5 || settings.wordLength > 8 ||
      settings.parity < PARITY_NONE || settings.parity > PARITY_SPACE)
    return false;
  dcb->BaudRate = static_cast<DWORD>(settings.baudRate);
  dcb->ByteSize = settings.wordLength;
  // Parity is generated for odd and even only; mark and space run the line
  // without parity, as on POSIX. Received parity is never checked.
  dcb->Parity = settings.parity == PARITY_ODD    ? ODDPARITY
                : settings.parity == PARITY_EVEN ? EVENPARITY
                                                 : NOPARITY;
  dcb->fParity = FALSE;
  dcb->StopBits = settings.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb->fBinary = TRUE;
  // DTR and RTS are raised while the port is open; with the hardware
  // handshake the driver drives RTS itself.
  dcb->fOutxCtsFlow = settings.rtsCts ? TRUE : FALSE;
  dcb->fRtsControl = settings.rtsCts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  dcb->fOutxDsrFlow = FALSE;
  dcb->fDsrSensitivity = FALSE;
  dcb->fDtrControl = DTR_CONTROL_ENABLE;
  dcb->fOutX = settings.xonXoff ? TRUE : FALSE;
  dcb->fInX = settings.xonXoff ? TRUE : FALSE;
  dcb->XonChar = 0x11;
  dcb->XoffChar = 0x13;
  dcb->fTXContinueOnXoff = TRUE;
  // Every byte is data: no replacement on errors, no dropped zero bytes, and
  // no reads and writes that stop after a line error until it is cleared.
  dcb->fErrorChar = FALSE;
  dcb->fNull = FALSE;
  dcb->fAbortOnError = FALSE;
  return true;
}

// Whether the driver runs the line that was asked for: SetCommState may
// succeed and still leave out what the device cannot do. The RTS control mode
// is not compared: Wine reports the handshake as plain "on".
bool SameLine(const DCB& wanted, const DCB& actual) {
  return wanted.BaudRate == actual.BaudRate && wanted.ByteSize == actual.ByteSize &&
         wanted.Parity == actual.Parity && wanted.StopBits == actual.StopBits &&
         wanted.fOutxCtsFlow == actual.fOutxCtsFlow && wanted.fOutX == actual.fOutX &&
         wanted.fInX == actual.fInX;
}

}  // namespace

wxSerialPort::wxSerialPort()
    : gone_(false), writeStallMs_(5000), errorCounts_(), handle_(INVALID_HANDLE_VALUE),
      portLock_(nullptr), pendingErrors_(0), savedDcb_() {}

// The console, holder and lock-file checks are POSIX matters: Windows itself
// refuses a second opener of a port. The paths are kept only so that callers
// can set them alike everywhere.
namespace {
SerialAccessPaths& AccessPaths() {
  static SerialAccessPaths paths;
  return paths;
}
}  // namespace

void wxSerialPort::SetAccessPaths(const SerialAccessPaths& paths) { AccessPaths() = paths; }

SerialAccessPaths wxSerialPort::GetAccessPaths() { return AccessPaths(); }

std::string wxSerialPort::DevicePath(const char* name) {
  if (!name) return std::string();
  const int number = ComPortNumber(name, true);
  // The device form reaches every port; plain "COM10" and up would not open.
  if (number > 0) return "\\\\.\\COM" + std::to_string(number);
  return name;
}

SerialOpenResult wxSerialPort::OpenDevice(const char* device) {
  const std::string path = DevicePath(device);
  refusal_ = SerialOpenRefusal();
  refusal_.devicePath = path;
  HANDLE handle = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoFromWin32(GetLastError());
    return SERIAL_OPEN_DEVICE_ERROR;
  }
  HANDLE lock = nullptr;
  auto fail = [&handle, &lock](SerialOpenResult code) {
    int saved = errno;
    CloseHandle(handle);
    if (lock) CloseHandle(lock);
    errno = saved;
    return code;
  };
  if (GetFileType(handle) != FILE_TYPE_CHAR) {
    errno = ENOTTY;  // a file or a pipe
    return fail(SERIAL_OPEN_DEVICE_ERROR);
  }
  // Exclusive use: drivers refuse a second opener of a port opened without
  // sharing, but Wine does not. The named mutex keeps out everyone who asks
  // for it, this process's own second open included, as the advisory lock
  // does on POSIX.
  SetLastError(ERROR_SUCCESS);
  lock = CreateMutexW(nullptr, FALSE, PortLockName(path).c_str());
  if (!lock) {
    errno = ErrnoFromWin32(GetLastError());  // another user's lock: access denied, busy
    return fail(SERIAL_OPEN_DEVICE_ERROR);
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    errno = EBUSY;
    return fail(SERIAL_OPEN_DEVICE_ERROR);
  }
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(handle, &dcb)) {
    errno = ErrnoFromWin32(GetLastError());
    if (errno == EBADF) errno = ENOTTY;  // a character device that is no port ("NUL")
    return fail(SERIAL_OPEN_DEVICE_ERROR);
  }

  // Input the driver held before this open belongs to no session of ours;
  // everything after it does. Purged at once, before SetCommState applies
  // the handshake, and never again.
  PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR);

  RememberDeviceName(device);
  // What the port had before, for Close to give back.
  const DCB original = dcb;

  if (!LineToDcb(settings_, &dcb)) {
    errno = EINVAL;
    return fail(SERIAL_OPEN_SETTINGS_ERROR);
  }
  if (!SetCommState(handle, &dcb)) {
    errno = IsLostDeviceError(GetLastError()) ? EIO : EINVAL;
    return fail(SERIAL_OPEN_SETTINGS_ERROR);
  }
  DCB check = {};
  check.DCBlength = sizeof check;
  if (!GetCommState(handle, &check)) {
    errno = ErrnoFromWin32(GetLastError());
    return fail(SERIAL_OPEN_SETTINGS_ERROR);
  }
  if (!SameLine(dcb, check)) {
    DCB restore = original;
    SetCommState(handle, &restore);
    errno = EINVAL;
    return fail(SERIAL_OPEN_SETTINGS_ERROR);
  }

  COMMTIMEOUTS timeouts = {};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.WriteTotalTimeoutConstant = kWriteSliceMs;
  if (!SetCommTimeouts(handle, &timeouts)) {
    errno = ErrnoFromWin32(GetLastError());
    return fail(SERIAL_OPEN_DEVICE_ERROR);
  }
  // Error flags from before this open belong to someone else's session.
  DWORD staleErrors = 0;
  COMSTAT status = {};
  ClearCommError(handle, &staleErrors, &status);

  handle_ = handle;
  portLock_ = lock;
  pendingErrors_ = 0;
  savedDcb_ = original;
  haveSavedDcb_ = true;
  return SERIAL_OPEN_OK;
}

void wxSerialPort::CloseDevice() {
  // Write drains what it hands over, so output still queued here is what a
  // stalled line refused; discarding it keeps the close from waiting for it.
  if (!gone_) {
    PurgeComm(AsHandle(handle_), PURGE_TXABORT | PURGE_TXCLEAR);
    // The port gets back the settings it had before, as terminal programs
    // leave it.
    if (haveSavedDcb_) SetCommState(AsHandle(handle_), &savedDcb_);
  }
  haveSavedDcb_ = false;
  CloseHandle(AsHandle(handle_));
  CloseHandle(AsHandle(portLock_));
  handle_ = INVALID_HANDLE_VALUE;
  portLock_ = nullptr;
  pendingErrors_ = 0;
}

int wxSerialPort::IsOpen() { return handle_ != INVALID_HANDLE_VALUE; }

intptr_t wxSerialPort::GetDescriptor() const { return -1; }

void wxSerialPort::NoteFailure(unsigned long error) {
  errno = ErrnoFromWin32(error);
  if (IsLostDeviceError(error)) gone_ = true;
}

// The driver's queue lengths (either pointer may be null). Each query also
// collects and clears the driver's error flags, which are kept for the next
// error query.
bool wxSerialPort::QueryCommStatus(unsigned long* inQueue, unsigned long* outQueue) {
  DWORD errors = 0;
  COMSTAT status = {};
  if (!ClearCommError(AsHandle(handle_), &errors, &status)) {
    NoteFailure(GetLastError());
    return false;
  }
  pendingErrors_ |= errors;
  if (inQueue) *inQueue = status.cbInQue;
  if (outQueue) *outQueue = status.cbOutQue;
  return true;
}

int wxSerialPort::ReadDevice(char* buf, size_t len) {
  DWORD got = 0;
  if (!ReadFile(AsHandle(handle_), buf, static_cast<DWORD>(len), &got, nullptr)) {
    NoteFailure(GetLastError());
    return -1;
  }
  if (got > 0) return static_cast<int>(got);
  // Nothing came. A line whose other end has gone reads the same (Wine keeps
  // returning empty reads); the status query is what fails then.
  if (!QueryCommStatus(nullptr, nullptr)) return -1;
  return 0;
}

// Waits until the driver's output queue is empty, as long as it keeps moving.
// FlushFileBuffers would wait without any limit on a line held by flow
// control, and Wine discards the queue instead of sending it.
int wxSerialPort::DrainOutput() {
  unsigned long queued = 0;
  if (!QueryCommStatus(nullptr, &queued)) return -1;
  auto progress = std::chrono::steady_clock::now();
  unsigned long last = queued;
  while (queued > 0) {
    SleepMilliseconds(queued > 64 ? 5 : 1);
    if (!QueryCommStatus(nullptr, &queued)) return -1;
    if (queued < last) {
      last = queued;
      progress = std::chrono::steady_clock::now();
    } else if (writeStallMs_ > 0 && ElapsedMs(progress) >= writeStallMs_) {
      return 0;  // handed over, but the line does not move: do not wait forever
    }
  }
  return 0;
}

int wxSerialPort::WriteDevice(const char* buf, size_t len) {
  size_t done = 0;
  auto progress = std::chrono::steady_clock::now();
  while (done < len) {
    DWORD put = 0;
    // Each call returns after kWriteSliceMs at the latest, with what the
    // driver took by then.
    if (!WriteFile(AsHandle(handle_), buf + done, static_cast<DWORD>(len - done), &put, nullptr)) {
      DWORD error = GetLastError();
      if (!IsWriteTimeout(error)) {
        NoteFailure(error);
        return -1;
      }
    }
    if (put > 0) {
      done += put;
      progress = std::chrono::steady_clock::now();
      continue;
    }
    if (writeStallMs_ > 0 && ElapsedMs(progress) >= writeStallMs_) {
      if (done > 0) return static_cast<int>(done);
      errno = ETIMEDOUT;
      return -1;
    }
    SleepMilliseconds(1);  // in case a driver returns before its time-out
  }
  if (DrainOutput() != 0) return -1;
  return static_cast<int>(done);
}

int wxSerialPort::QueryInputCount(int* count) {
  unsigned long queued = 0;
  if (!QueryCommStatus(&queued, nullptr)) return -1;
  *count = queued > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(queued);
  return 0;
}

// Windows keeps no counters, only flags of the kinds of error since the last
// status query: each kind that occurred counts as one.
int wxSerialPort::QueryLineErrors(int32_t delta[4]) {
  if (!QueryCommStatus(nullptr, nullptr)) return -1;
  const unsigned long errors = pendingErrors_;
  pendingErrors_ = 0;
  delta[0] = (errors & CE_BREAK) ? 1 : 0;
  delta[1] = (errors & CE_FRAME) ? 1 : 0;
  delta[2] = (errors & (CE_OVERRUN | CE_RXOVER)) ? 1 : 0;
  delta[3] = (errors & CE_RXPARITY) ? 1 : 0;
  return 0;
}

int wxSerialPort::SetBreakState(bool on) {
  BOOL ok = on ? SetCommBreak(AsHandle(handle_)) : ClearCommBreak(AsHandle(handle_));
  if (!ok) {
    NoteFailure(GetLastError());
    return -1;
  }
  return 0;
}

int wxSerialPort::ApplyBaudRate(int baud) {
  DCB dcb = {};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(AsHandle(handle_), &dcb)) {
    NoteFailure(GetLastError());
    return -1;
  }
  dcb.BaudRate = static_cast<DWORD>(baud);
  if (!SetCommState(AsHandle(handle_), &dcb)) {
    NoteFailure(GetLastError());
    return -1;
  }
  DCB check = {};
  check.DCBlength = sizeof check;
  if (!GetCommState(AsHandle(handle_), &check)) {
    NoteFailure(GetLastError());
    return -1;
  }
  if (check.BaudRate != dcb.BaudRate) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

int wxSerialPort::DriveLine(int line, bool raise) {
  const DWORD function = line == LINE_DTR ? (raise ? SETDTR : CLRDTR) : (raise ? SETRTS : CLRRTS);
  if (!EscapeCommFunction(AsHandle(handle_), function)) {
    NoteFailure(GetLastError());
    return -1;
  }
  return 0;
}

int wxSerialPort::QueryInputLines(int* lines) {
  DWORD status = 0;
  if (!GetCommModemStatus(AsHandle(handle_), &status)) {
    NoteFailure(GetLastError());
    return -1;
  }
  *lines = ((status & MS_CTS_ON) ? LINE_CTS : 0) | ((status & MS_DSR_ON) ? LINE_DSR : 0) |
           ((status & MS_RING_ON) ? LINE_RI : 0) | ((status & MS_RLSD_ON) ? LINE_DCD : 0);
  return 0;
}
