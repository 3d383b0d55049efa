// wxSerialPort on a POSIX terminal device (termios, Linux ioctls).

#include "serial/serialport.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>

#include "serial/port_access.h"

static_assert(LINE_DTR == TIOCM_DTR && LINE_RTS == TIOCM_RTS && LINE_CTS == TIOCM_CTS &&
                  LINE_DCD == TIOCM_CAR && LINE_RI == TIOCM_RNG && LINE_DSR == TIOCM_DSR,
              "line bits must equal the kernel's modem-control bits");

namespace {

struct RateEntry {
  int baud;
  speed_t code;
};

// Every rate the terminal interface can express; Open takes any of them.
const RateEntry kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool RateCode(int baud, speed_t* code) {
  for (const RateEntry& entry : kRates) {
    if (entry.baud == baud) {
      *code = entry.code;
      return true;
    }
  }
  return false;
}

bool IsLostDeviceError(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

int ElapsedMs(std::chrono::steady_clock::time_point since) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - since)
                .count();
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Applies t and checks that the driver took what matters: tcsetattr succeeds
// when any part of the request was applied.
bool ApplyTermios(int fd, const termios& t) {
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  termios check;
  if (tcgetattr(fd, &check) != 0) return false;
  const tcflag_t cflagMask = CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS | CLOCAL | CREAD;
  if ((check.c_cflag & cflagMask) != (t.c_cflag & cflagMask) ||
      cfgetispeed(&check) != cfgetispeed(&t) || cfgetospeed(&check) != cfgetospeed(&t) ||
      (check.c_iflag & (IXON | IXOFF)) != (t.c_iflag & (IXON | IXOFF))) {
    errno = EINVAL;
    return false;
  }
  return true;
}

std::mutex& AccessPathsMutex() {
  static std::mutex m;
  return m;
}

SerialAccessPaths& AccessPaths() {
  static SerialAccessPaths paths;
  return paths;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::string();
  return std::string(std::istreambuf_iterator<char>(in), {});
}

static_assert(sizeof(termios) <= 64, "the saved settings must fit their place");

}  // namespace

void wxSerialPort::SetAccessPaths(const SerialAccessPaths& paths) {
  std::lock_guard<std::mutex> lock(AccessPathsMutex());
  AccessPaths() = paths;
}

SerialAccessPaths wxSerialPort::GetAccessPaths() {
  std::lock_guard<std::mutex> lock(AccessPathsMutex());
  return AccessPaths();
}

wxSerialPort::wxSerialPort()
    : gone_(false), writeStallMs_(5000), errorCounts_(), fd_(-1), lastCounts_{0, 0, 0, 0},
      haveLastCounts_(false) {}

std::string wxSerialPort::DevicePath(const char* name) {
  if (!name) return std::string();
  const int number = ComPortNumber(name, false);
  if (number >= 1 && number <= 9) return "/dev/ttyS" + std::to_string(number - 1);
  return name;
}

SerialOpenResult wxSerialPort::OpenDevice(const char* device) {
  const std::string path = DevicePath(device);
  const SerialAccessPaths access = GetAccessPaths();
  refusal_ = SerialOpenRefusal();
  refusal_.devicePath = path;

  // Before the device is touched (opening a terminal may already raise its
  // lines): is it there, is it the console, does anyone else have it?
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return SERIAL_OPEN_DEVICE_ERROR;
  auto refuse = [this](SerialOpenRefusal::Reason reason, long pid, const std::string& procDir) {
    refusal_.reason = reason;
    refusal_.pid = pid;
    if (pid > 0) refusal_.program = ProcessName(pid, procDir);
    errno = EBUSY;
    return SERIAL_OPEN_DEVICE_ERROR;
  };
  if (S_ISCHR(st.st_mode) && IsActiveConsole(path, ReadText(access.activeConsoles)))
    return refuse(SerialOpenRefusal::kConsole, 0, access.procDir);

  int handle = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) {
    if (errno == EBUSY) {
      // Held by someone whose TIOCEXCL keeps us out: say who, if we can see.
      const int saved = errno;
      const std::vector<PortHolder> holders = FindPortHolders(path, access.procDir);
      if (!holders.empty()) return refuse(SerialOpenRefusal::kHeldByProcess, holders[0].pid, access.procDir);
      errno = saved;
    }
    return SERIAL_OPEN_DEVICE_ERROR;
  }
  std::string lockFile;

  // Exclusive use: TIOCEXCL keeps out other openers except root; the
  // advisory lock keeps out everyone who asks for it, root included, and
  // this process's own second open.
  bool markedExclusive = false;
  termios original;
  bool haveOriginal = false;
  auto fail = [handle, &markedExclusive, &original, &haveOriginal,
               &lockFile](SerialOpenResult code) {
    int saved = errno;
    if (haveOriginal) tcsetattr(handle, TCSANOW, &original);
    if (markedExclusive) ioctl(handle, TIOCNXCL);  // only our own mark
    close(handle);
    ReleaseLockFile(lockFile);
    errno = saved;
    return code;
  };
  if (flock(handle, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) errno = EBUSY;
    return fail(SERIAL_OPEN_DEVICE_ERROR);
  }
  if (ioctl(handle, TIOCEXCL) != 0) return fail(SERIAL_OPEN_DEVICE_ERROR);
  markedExclusive = true;
  // Input the driver held before this open belongs to no session of ours;
  // everything after it does. The open has raised DTR and RTS already, so an
  // instrument held back by the handshake may be sending by now: the flush
  // comes at once, before anything slower (the search for other holders, the
  // line settings), and never again.
  tcflush(handle, TCIFLUSH);

  // It is a terminal (TIOCEXCL took): is anyone else using it? Other
  // processes with it open, then the lock files of programs that use them.
  const std::vector<PortHolder> holders = FindPortHolders(path, access.procDir);
  if (!holders.empty()) {
    refuse(SerialOpenRefusal::kHeldByProcess, holders[0].pid, access.procDir);
    return fail(SERIAL_OPEN_DEVICE_ERROR);
  }
  if (!access.lockDir.empty()) {
    const std::string wanted = LockFilePath(access.lockDir, path);
    long holder = 0;
    switch (TakeLockFile(wanted, &holder)) {
      case LockResult::kTaken:
        lockFile = wanted;
        break;
      case LockResult::kHeld:
        refuse(SerialOpenRefusal::kLockFile, holder, access.procDir);
        return fail(SERIAL_OPEN_DEVICE_ERROR);
      case LockResult::kNotUsed:
        break;
    }
  }

  RememberDeviceName(device);

  termios t;
  if (tcgetattr(handle, &t) != 0) return fail(SERIAL_OPEN_SETTINGS_ERROR);
  // What the device had before, for Close to give back.
  original = t;
  haveOriginal = true;
  cfmakeraw(&t);
  speed_t rate;
  if (!RateCode(settings_.baudRate, &rate)) {
    errno = EINVAL;
    return fail(SERIAL_OPEN_SETTINGS_ERROR);
  }
  cfsetispeed(&t, rate);
  cfsetospeed(&t, rate);
  t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  switch (settings_.wordLength) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default:
      errno = EINVAL;
      return fail(SERIAL_OPEN_SETTINGS_ERROR);
  }
  if (settings_.parity < PARITY_NONE || settings_.parity > PARITY_SPACE) {
    errno = EINVAL;
    return fail(SERIAL_OPEN_SETTINGS_ERROR);
  }
  // Parity is generated for odd and even only; mark and space run the line
  // without parity. Received parity is never checked (INPCK stays off, as
  // cfmakeraw leaves it).
  if (settings_.parity == PARITY_ODD) t.c_cflag |= PARENB | PARODD;
  if (settings_.parity == PARITY_EVEN) t.c_cflag |= PARENB;
  if (settings_.stopBits == 2) t.c_cflag |= CSTOPB;
  if (settings_.rtsCts) t.c_cflag |= CRTSCTS;
  // HUPCL drops DTR and RTS when the port is closed, as they were raised for
  // the time it is open.
  t.c_cflag |= CLOCAL | CREAD | HUPCL;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (settings_.xonXoff) {
    t.c_iflag |= IXON | IXOFF;
    t.c_cc[VSTART] = 0x11;
    t.c_cc[VSTOP] = 0x13;
  }
  // With O_NONBLOCK, VMIN 1 and VTIME 0 an empty read fails with EAGAIN,
  // while a hung-up line reads 0: the two stay apart.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (!ApplyTermios(handle, t)) return fail(SERIAL_OPEN_SETTINGS_ERROR);

  // DTR and RTS raised while open. Lines that do not exist (pseudo-terminals,
  // some adapters) are no reason to refuse the port.
  int lines = TIOCM_DTR | TIOCM_RTS;
  int saved = errno;
  ioctl(handle, TIOCMBIS, &lines);

  serial_icounter_struct counts;
  haveLastCounts_ = ioctl(handle, TIOCGICOUNT, &counts) == 0;
  if (haveLastCounts_) {
    lastCounts_[0] = counts.brk;
    lastCounts_[1] = counts.frame;
    lastCounts_[2] = counts.overrun + counts.buf_overrun;
    lastCounts_[3] = counts.parity;
  }
  errno = saved;

  std::memcpy(savedTermios_, &original, sizeof original);
  haveSavedTermios_ = true;
  lockFile_ = lockFile;
  fd_ = handle;
  return SERIAL_OPEN_OK;
}

void wxSerialPort::CloseDevice() {
  // Write drains what it hands over, so output still queued here is what a
  // stalled line refused; discarding it keeps close() from waiting for it.
  if (!gone_) {
    tcflush(fd_, TCOFLUSH);
    // The device gets back the settings it had before, as terminal programs
    // leave it.
    if (haveSavedTermios_) {
      termios original;
      std::memcpy(&original, savedTermios_, sizeof original);
      tcsetattr(fd_, TCSANOW, &original);
    }
    // The exclusive mark belongs to the terminal, not to this descriptor: it
    // would outlive the close while anyone else still has the device open.
    ioctl(fd_, TIOCNXCL);
  }
  close(fd_);  // releases the advisory lock too
  haveSavedTermios_ = false;
  ReleaseLockFile(lockFile_);
  lockFile_.clear();
  fd_ = -1;
  haveLastCounts_ = false;
}

int wxSerialPort::IsOpen() { return fd_ >= 0; }

intptr_t wxSerialPort::GetDescriptor() const { return fd_; }

void wxSerialPort::NoteFailure() {
  if (IsLostDeviceError(errno)) gone_ = true;
}

// True when the line has hung up. Cheap (poll without waiting), so a Read that
// found nothing can afford it.
bool wxSerialPort::CheckHangup() {
  pollfd p = {fd_, POLLIN, 0};
  int saved = errno;
  int ready;
  do {
    ready = poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  errno = saved;
  if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) gone_ = true;
  return gone_;
}

int wxSerialPort::ReadDevice(char* buf, size_t len) {
  for (;;) {
    ssize_t got = read(fd_, buf, len);
    if (got > 0) return static_cast<int>(got);
    if (got == 0) {
      // End of file on a terminal in this mode means the line hung up.
      if (CheckHangup()) {
        errno = EIO;
        return -1;
      }
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (CheckHangup()) {
        errno = EIO;
        return -1;
      }
      errno = EAGAIN;
      return 0;
    }
    NoteFailure();
    return -1;
  }
}

// Waits until the driver's output queue is empty, as long as it keeps moving,
// then lets tcdrain wait for the last characters to leave the wire.
int wxSerialPort::DrainOutput() {
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) {
    auto progress = std::chrono::steady_clock::now();
    int last = queued;
    while (queued > 0) {
      SleepMilliseconds(queued > 64 ? 5 : 1);
      if (ioctl(fd_, TIOCOUTQ, &queued) != 0) break;
      if (queued < last) {
        last = queued;
        progress = std::chrono::steady_clock::now();
      } else if (writeStallMs_ > 0 && ElapsedMs(progress) >= writeStallMs_) {
        return 0;  // handed over, but the line does not move: do not wait forever
      }
    }
  }
  while (tcdrain(fd_) != 0) {
    if (errno == EINTR) continue;
    NoteFailure();
    return -1;
  }
  return 0;
}

int wxSerialPort::WriteDevice(const char* buf, size_t len) {
  size_t done = 0;
  auto progress = std::chrono::steady_clock::now();
  while (done < len) {
    ssize_t put = write(fd_, buf + done, len - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
      progress = std::chrono::steady_clock::now();
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      NoteFailure();
      return -1;
    }
    // The driver's buffer is full: wait until it takes more, the line hangs
    // up, or the stall time runs out.
    int waitMs = 100;
    if (writeStallMs_ > 0) {
      int left = static_cast<int>(writeStallMs_ > INT_MAX ? INT_MAX : writeStallMs_) -
                 ElapsedMs(progress);
      if (left <= 0) {
        if (done > 0) return static_cast<int>(done);
        errno = ETIMEDOUT;
        return -1;
      }
      if (left < waitMs) waitMs = left;
    }
    pollfd p = {fd_, POLLOUT, 0};
    int ready = poll(&p, 1, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      gone_ = true;
      errno = EIO;
      return -1;
    }
  }
  if (DrainOutput() != 0) return -1;
  return static_cast<int>(done);
}

int wxSerialPort::QueryInputCount(int* count) {
  if (ioctl(fd_, TIOCINQ, count) != 0) {
    NoteFailure();
    return -1;
  }
  return 0;
}

// The driver keeps running counters; the deltas are taken against the counts
// of the previous query.
int wxSerialPort::QueryLineErrors(int32_t delta[4]) {
  serial_icounter_struct counts;
  if (ioctl(fd_, TIOCGICOUNT, &counts) != 0) {
    NoteFailure();
    return -1;
  }
  const int32_t now[4] = {counts.brk, counts.frame, counts.overrun + counts.buf_overrun,
                          counts.parity};
  for (int i = 0; i < 4; ++i) {
    delta[i] = haveLastCounts_ ? now[i] - lastCounts_[i] : 0;
    if (delta[i] < 0) delta[i] = 0;  // the driver's counters were reset
    lastCounts_[i] = now[i];
  }
  haveLastCounts_ = true;
  return 0;
}

int wxSerialPort::SetBreakState(bool on) {
  if (ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) != 0) {
    NoteFailure();
    return -1;
  }
  return 0;
}

int wxSerialPort::ApplyBaudRate(int baud) {
  speed_t code = B0;
  RateCode(baud, &code);
  termios t;
  if (tcgetattr(fd_, &t) != 0) {
    NoteFailure();
    return -1;
  }
  cfsetispeed(&t, code);
  cfsetospeed(&t, code);
  if (!ApplyTermios(fd_, t)) {
    NoteFailure();
    return -1;
  }
  return 0;
}

int wxSerialPort::DriveLine(int line, bool raise) {
  int lines = line;
  if (ioctl(fd_, raise ? TIOCMBIS : TIOCMBIC, &lines) != 0) {
    NoteFailure();
    return -1;
  }
  return 0;
}

int wxSerialPort::QueryInputLines(int* lines) {
  if (ioctl(fd_, TIOCMGET, lines) != 0) {
    NoteFailure();
    return -1;
  }
  return 0;
}
