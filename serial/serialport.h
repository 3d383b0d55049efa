#pragma once

// The serial port device of the serial library: POSIX termios
// (serialport_posix.cpp) or Win32 communications (serialport_win32.cpp) behind
// one interface, with one set of results.
//
// Port names: "com1" ... "com9" (any letter case) stand for /dev/ttyS0 ...
// /dev/ttyS8 on POSIX and COM1 ... COM9 on Windows; any other name is a device
// path used as it is (/dev/ttyUSB0, a /dev/serial/by-id/ link, a
// pseudo-terminal, ...). Windows also takes "COM10" and up and the device form
// "\\.\COM12".
//
// Exclusive use. Windows: the system refuses a second opener of a port. POSIX
// has no such rule, so Open refuses a device that
//   - is an active kernel console (opening it would reconfigure the console),
//   - another process holds open (found through the descriptors under /proc,
//     as fuser does; only the processes this user may inspect are seen, all
//     of them for root),
//   - has a UUCP lock file (LCK..ttyUSB0) of a living process in the lock
//     directory; a lock of a process that is gone is replaced;
// and while the port is open it keeps others out with an advisory lock
// (flock), TIOCEXCL (other openers except root) and its own lock file (where
// the lock directory exists and is writable). A program that opens the
// device later without asking any of these can still open it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/iobase.h"

#ifdef _WIN32
// <windows.h> defines PARITY_NONE ... PARITY_SPACE as macros of its own
// (bits of COMMPROP, 0x100 and up), which would replace the names below
// unnoticed. It is included here, once, and the names are taken back: a later
// #include <windows.h> anywhere is then a no-op and cannot bring them back.
#include <windows.h>
#undef PARITY_NONE
#undef PARITY_ODD
#undef PARITY_EVEN
#undef PARITY_MARK
#undef PARITY_SPACE
#endif

enum {
  PARITY_NONE = 0,
  PARITY_ODD = 1,
  PARITY_EVEN = 2,
  PARITY_MARK = 3,   // shown as M; the line runs without parity
  PARITY_SPACE = 4   // shown as S; the line runs without parity
};

// Line-state bits; the values equal the Linux kernel's TIOCM_* bits of the
// lines (Windows maps its own).
enum {
  LINE_DTR = 0x002,  // data terminal ready (output)
  LINE_RTS = 0x004,  // request to send (output)
  LINE_CTS = 0x020,  // clear to send (input)
  LINE_DCD = 0x040,  // data carrier detect (input)
  LINE_RI = 0x080,   // ring indicator (input)
  LINE_DSR = 0x100   // data set ready (input)
};

// What the last Open found out about a device that it refused, beyond errno.
struct SerialOpenRefusal {
  enum Reason {
    kNone = 0,       // errno alone tells why (or the open succeeded)
    kConsole,        // the device is an active kernel console (errno EBUSY)
    kHeldByProcess,  // another process has it open (errno EBUSY)
    kLockFile        // a lock file names a living process (errno EBUSY)
  };
  Reason reason = kNone;
  long pid = 0;             // the holder (kHeldByProcess, kLockFile)
  std::string program;      // the holder's program name, when known
  std::string devicePath;   // the device the port name stood for
};

// Where the POSIX port looks for consoles, holders and lock files. The
// defaults are the system's; tests point them at directories of their own.
struct SerialAccessPaths {
  // Names the active consoles ("tty0 ttyS0", devices below /dev).
  std::string activeConsoles = "/sys/class/tty/console/active";
  // One directory per process, each with its descriptors under fd/.
  std::string procDir = "/proc";
  // Where UUCP lock files live; empty: none are read or written. Programs
  // that share real ports with others set the system's "/var/lock".
  std::string lockDir;
};

// Line settings; the caller fills one and passes its address to Open.
struct SerialSettings {
  int32_t baudRate = 19200;
  int32_t parity = PARITY_NONE;  // one of PARITY_*; Open refuses other values
  uint8_t wordLength = 8;  // data bits per character, 5 to 8
  uint8_t stopBits = 1;    // 2 gives two stop bits, anything else one
  uint8_t rtsCts = 0;      // hardware handshake
  uint8_t xonXoff = 0;     // software handshake
};

// The system-independent serial layer: line settings and device name.
class SerialPortBase : public wxIOBase {
 public:
  SerialPortBase();

  // "wxSerialPort".
  const char* GetTypeName() override;

  // Raises DTR if LINE_DTR is in mask, else drops it; then the same for RTS.
  // 0 when both changes succeeded, else -1.
  virtual int ChangeLines(int mask) = 0;
  // Drops DTR and/or RTS as named in mask. 0 when every change succeeded;
  // -1 when one failed or mask names neither line (nothing is touched then).
  virtual int ClearLines(int mask) = 0;
  // Sets *state to the mask of input lines that are on (CTS, DSR, RI, DCD);
  // 0, or -1 with *state 0 when the modem status cannot be read.
  virtual int GetLines(int* state) = 0;
  // Writes the settings as text ("8N1 19200 com1") into buf; returns the
  // number of characters, or -1 when the text does not fit into size (buf is
  // then not to be used).
  virtual int GetSettingsString(char* buf, size_t size) = 0;
  // Holds the line in the break state for units x 250 ms (0 or less counts
  // as 1); 0, or -1 when the break cannot be set or cleared.
  virtual int SendBreak(int units) = 0;
  // Changes the speed of the open port. Only 1200, 2400, 4800, 9600, 19200,
  // 38400, 57600, 115200, 230400, 460800 and 921600 are accepted; any other
  // rate gives -1 and changes nothing. 0, or -1.
  virtual int SetBaudRate(int baud) = 0;
  // Raises DTR and/or RTS as named in mask; results as ClearLines.
  virtual int SetLines(int mask) = 0;

  // True once the open device has gone away (a lasting loss, unlike a
  // passing error: a hang-up, an unplugged adapter, a closed connection).
  // Reset by Close.
  virtual bool IsDeviceGone() const = 0;
  // The open device's descriptor (a file descriptor or socket) for an event
  // loop to watch for input, or -1 while closed or where the system has none
  // to watch (serial ports on Windows). Reading still goes through Read.
  virtual intptr_t GetDescriptor() const = 0;

  // The settings used by the next Open without settings (and by the open
  // port); the rate follows SetBaudRate.
  const SerialSettings& GetSettings() const { return settings_; }
  // The device name as given to the last Open that got as far as the device
  // (at most 31 characters); empty before.
  const char* GetDeviceName() const { return deviceName_; }

 protected:
  SerialSettings settings_;
  char deviceName_[32];
};

// Results of wxSerialPort::Open. As for every device operation, 0 is success
// and a negative value a failure whose errno tells the system's reason. The
// two failures are told apart because the user mends them in different
// places: a port that cannot be had at all (another port, or another program
// to close) and one that was had but refused the line settings (other
// settings). The values are fixed, so callers that compare with the numbers
// keep working. Codes -3, -5 and -6 would name steps that cannot fail on
// these systems and are never returned.
enum SerialOpenResult : int {
  SERIAL_OPEN_OK = 0,
  // Absent (errno ENOENT), in use (EBUSY when another holder has it), no
  // access, not a terminal or COM port (ENOTTY).
  SERIAL_OPEN_DEVICE_ERROR = -1,
  // Unsupported rate, word length or parity included; errno EINVAL, also
  // when the driver silently did not take them.
  SERIAL_OPEN_SETTINGS_ERROR = -2
};

// The serial port on a terminal device (POSIX) or a COM port (Windows).
//
// Open gives a SerialOpenResult. A failed Open leaves the port closed; Open
// on an open port gives SERIAL_OPEN_DEVICE_ERROR (errno EBUSY) and changes
// nothing. Input that the driver held before the open (stale bytes of an
// earlier session) is discarded by Open, once, as soon as the device is
// had; nothing that arrives after that is, so a peer may send the moment
// the port is open.
//
// Every failure sets errno, on Windows too (the system's error mapped to the
// nearest errno value).
class wxSerialPort : public SerialPortBase {
 public:
  wxSerialPort();
  // Closes the port.
  ~wxSerialPort() override;

  wxSerialPort(const wxSerialPort&) = delete;
  wxSerialPort& operator=(const wxSerialPort&) = delete;

  int Close() override;
  int Open(const char* device, void* settings) override;
  // Requests 0 and 256 to 261. On POSIX, 256 to 260 need the driver's line
  // error counters (real UARTs; pseudo-terminals have none: -1), and the
  // error counters grow by the errors the driver counted since the previous
  // query. Windows reports only which kinds of error occurred: each kind
  // reported counts as one.
  int Ioctl(int request, void* arg) override;
  int IsOpen() override;
  // Never waits. 0 when nothing is waiting; -1 on a device error. Once the
  // device is gone (unplugged, other end closed) every Read gives -1 with
  // errno EIO and IsDeviceGone() is true.
  int Read(char* buf, size_t len) override;
  // Returns when all bytes have been handed to the driver and its output has
  // drained: the count. -1 on a device error (also when the device is gone).
  // When the line accepts nothing for the write stall time (flow control
  // held, a peer that reads nothing) it returns what was handed over so far,
  // or -1 with errno ETIMEDOUT if that is nothing.
  int Write(const char* buf, size_t len) override;

  int ChangeLines(int mask) override;
  int ClearLines(int mask) override;
  int GetLines(int* state) override;
  int GetSettingsString(char* buf, size_t size) override;
  int SendBreak(int units) override;
  int SetBaudRate(int baud) override;
  int SetLines(int mask) override;

  // Why the last Open failed, beyond errno; its devicePath is set by every
  // Open that got a device name.
  const SerialOpenRefusal& GetOpenRefusal() const { return refusal_; }

  // The paths every later Open in this process uses (POSIX; unused on
  // Windows).
  static void SetAccessPaths(const SerialAccessPaths& paths);
  static SerialAccessPaths GetAccessPaths();
  // Every later Open honours the UUCP lock files that serial terminal
  // programs share and writes its own: in /var/lock, or in the folder the
  // environment's GRABIX_LOCK_DIR names (for tests that look at them).
  static void UseSharedLockFiles();

  bool IsDeviceGone() const override { return gone_; }
  // The file descriptor on POSIX; -1 on Windows, whose event loop watches
  // no COM handles.
  intptr_t GetDescriptor() const override;

  // How long Write waits while the line takes nothing (default 5000 ms);
  // 0 or less waits without limit.
  void SetWriteStallTimeout(long ms) { writeStallMs_ = ms; }
  long GetWriteStallTimeout() const { return writeStallMs_; }

  // The device path a port name stands for. POSIX: "com1" ... "com9" give
  // "/dev/ttyS0" ... "/dev/ttyS8". Windows: "comN" and "\\.\comN" (any
  // letter case) give "\\.\COMN". Any other name is returned unchanged.
  static std::string DevicePath(const char* name);
  // N for a port name "comN" (any letter case, N from 1 to 9999 without a
  // leading zero), else 0. With devicePrefix, "\\.\comN" counts too.
  // The same on every system, so that Windows names can be handled anywhere.
  static int ComPortNumber(const char* name, bool devicePrefix);

 private:
  // The system's part of each operation; the public operations have checked
  // their arguments and (except OpenDevice) that the port is open. Results
  // and errno as the operation's own.
  SerialOpenResult OpenDevice(const char* device);
  void CloseDevice();
  int ReadDevice(char* buf, size_t len);
  int WriteDevice(const char* buf, size_t len);
  int ApplyBaudRate(int baud);
  int SetBreakState(bool on);
  int QueryInputCount(int* count);
  // The errors of each kind (breaks, framing, overruns, parity) that arrived
  // since the previous query.
  int QueryLineErrors(int32_t delta[4]);
  int QueryInputLines(int* lines);
  // DTR is changed before RTS. Every named change is attempted; a failure of
  // any fails the call, and errno names the first one.
  int DriveLines(int raise, int drop);
  // Raises or drops one output line (LINE_DTR or LINE_RTS); 0 or -1.
  int DriveLine(int line, bool raise);
  void RememberDeviceName(const char* device);

  bool gone_;
  long writeStallMs_;
  SerialOpenRefusal refusal_;
  SerialErrorCounts errorCounts_;
#ifdef _WIN32
  bool QueryCommStatus(unsigned long* inQueue, unsigned long* outQueue);
  void NoteFailure(unsigned long error);
  int DrainOutput();

  void* handle_;       // the port's HANDLE; INVALID_HANDLE_VALUE while closed
  void* portLock_;     // named mutex that marks the port as taken
  // Error flags (CE_*) that status queries collected since the last error
  // query: every status query clears them in the driver.
  unsigned long pendingErrors_;
  // The port's settings before Open, given back by Close.
  DCB savedDcb_;
  bool haveSavedDcb_ = false;
#else
  void NoteFailure();
  bool CheckHangup();
  int DrainOutput();

  int fd_;
  // The driver's error counts at the previous query (breaks, framing,
  // overruns, parity), for the deltas.
  int32_t lastCounts_[4];
  bool haveLastCounts_;
  // The terminal settings the device had before Open; Close puts them back.
  // (a struct termios, kept as bytes so that this header needs no termios.h)
  alignas(8) unsigned char savedTermios_[64];
  bool haveSavedTermios_ = false;
  // The lock file this port wrote, removed by Close; empty when none.
  std::string lockFile_;
#endif
};
