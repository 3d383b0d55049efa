#include "tools/sim_line.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <wx/intl.h>

#include "porttext/network_port_text.h"
#include "serial/network_port.h"
#include "serial/port_device.h"
#include "serial/serialport.h"
#include "tools/tool_common.h"

volatile std::sig_atomic_t g_stopSignal = 0;

namespace {

void OnStopSignal(int sig) { g_stopSignal = sig; }

wxString FromPath(const std::string& path) { return wxString::FromUTF8(path.c_str()); }

// How long a new reader gets to set up its side (line settings, discarding
// stale input) before the first byte arrives, like a user who connects
// before pressing print.
constexpr double kReaderSettleSeconds = 0.5;
// How often the pseudo-terminal is checked for a reader.
constexpr double kReaderPollSeconds = 0.1;
// How long the serial port stays open after the last byte.
constexpr double kPortLingerSeconds = 0.5;

}  // namespace

#ifdef _WIN32

void InstallStopHandlers() {
  signal(SIGINT, OnStopSignal);
  signal(SIGTERM, OnStopSignal);
}

double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool SleepUntil(double until) {
  // No signal cuts a sleep short here: sleep in slices and look in between.
  while (!g_stopSignal) {
    const double left = until - MonotonicSeconds();
    if (left <= 0) return true;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, 0.05)));
  }
  return false;
}

#else

void InstallStopHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: blocked waits return with EINTR
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // A reader that closes a pipe is reported as a write error instead.
  signal(SIGPIPE, SIG_IGN);
}

double MonotonicSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

bool SleepUntil(double until) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(until);
  ts.tv_nsec = static_cast<long>((until - static_cast<double>(ts.tv_sec)) * 1e9);
  if (ts.tv_nsec >= 1000000000L) ts.tv_nsec = 999999999L;
  if (ts.tv_nsec < 0) ts.tv_nsec = 0;
  while (!g_stopSignal) {
    const int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    if (rc == 0) return true;
    if (rc != EINTR) return true;  // an unusable time: nothing to wait for
  }
  return false;
}

#endif

SimLine::~SimLine() = default;

namespace {

#ifndef _WIN32

// ---------------------------------------------------------------------------
// Pseudo-terminal. The simulator keeps only the master side open, so the
// master reports a hang-up exactly while no process has the slave open: that
// is how it sees a reader come and go.
class PtyLine : public SimLine {
 public:
  ~PtyLine() override;
  bool Create(const std::string& link, wxString& error);

  Result WaitForReader(void (*waiting)(const SimLine&)) override;
  Result Write(const char* data, size_t size) override;
  void DiscardUnread() override;
  Result Finish(void (*lingering)(const SimLine&)) override;

 private:
  bool ReaderPresent();
  void MakeRaw();

  int master_ = -1;
  std::string slave_;
  std::string link_;
  bool linked_ = false;
};

PtyLine::~PtyLine() {
  if (linked_) {
    // Remove the link only while it is still ours: another simulator may have
    // taken the name over in the meantime.
    std::vector<char> target(slave_.size() + 2);
    const ssize_t n = readlink(link_.c_str(), target.data(), target.size());
    if (n == static_cast<ssize_t>(slave_.size()) && std::memcmp(target.data(), slave_.data(), n) == 0) {
      unlink(link_.c_str());
    }
  }
  if (master_ >= 0) close(master_);
}

bool PtyLine::Create(const std::string& link, wxString& error) {
  name_ = FromPath(link);
  link_ = link;
  int slave = -1;
  char slaveName[256] = {0};
  if (openpty(&master_, &slave, slaveName, nullptr, nullptr) != 0) {
    error = wxString::Format(_("cannot create a pseudo-terminal: %s"), SystemError(errno));
    return false;
  }
  slave_ = slaveName;
  // Raw from the start: a canonical line discipline would cut the long data
  // line and translate line ends.
  termios t;
  if (tcgetattr(slave, &t) == 0) {
    cfmakeraw(&t);
    cfsetspeed(&t, B115200);
    tcsetattr(slave, TCSANOW, &t);
  }
  close(slave);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  struct stat st;
  if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    error = wxString::Format(_("%s exists and is not a symbolic link; it is left alone"), name_);
    return false;
  }
  // Made under a temporary name and renamed over the old link, so the name
  // never points nowhere while it is replaced.
  const std::string temp = link + ".trvsim-" + std::to_string(getpid());
  unlink(temp.c_str());
  if (symlink(slave_.c_str(), temp.c_str()) != 0) {
    error = wxString::Format(_("cannot create the link %s: %s"), name_, SystemError(errno));
    return false;
  }
  if (rename(temp.c_str(), link.c_str()) != 0) {
    const int saved = errno;
    unlink(temp.c_str());
    error = wxString::Format(_("cannot create the link %s: %s"), name_, SystemError(saved));
    return false;
  }
  linked_ = true;
  return true;
}

bool PtyLine::ReaderPresent() {
  pollfd p = {master_, POLLOUT, 0};
  while (poll(&p, 1, 0) < 0 && errno == EINTR) {
  }
  return (p.revents & POLLHUP) == 0;
}

// Read-modify-write through the master: keeps what the reader chose for
// speed and handshake, undoes only what would alter the bytes.
void PtyLine::MakeRaw() {
  termios t;
  if (tcgetattr(master_, &t) != 0) return;
  cfmakeraw(&t);
  tcsetattr(master_, TCSANOW, &t);
}

SimLine::Result PtyLine::WaitForReader(void (*waiting)(const SimLine&)) {
  if (ReaderPresent()) return g_stopSignal ? kStopped : kOk;
  if (waiting) waiting(*this);
  for (;;) {
    if (!SleepUntil(MonotonicSeconds() + kReaderPollSeconds)) return kStopped;
    if (!ReaderPresent()) continue;
    MakeRaw();
    if (!SleepUntil(MonotonicSeconds() + kReaderSettleSeconds)) return kStopped;
    if (ReaderPresent()) return kOk;
  }
}

SimLine::Result PtyLine::Write(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    if (g_stopSignal) return kStopped;
    pollfd p = {master_, POLLOUT, 0};
    const int ready = poll(&p, 1, 200);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Fail(wxString::Format(_("cannot write to %s: %s"), name_, SystemError(errno)));
    }
    if (p.revents & POLLHUP) return kHangup;
    if (!(p.revents & POLLOUT)) continue;  // the reader is slow: its buffer is full
    const ssize_t n = write(master_, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EIO) {
      return kHangup;
    } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return Fail(wxString::Format(_("cannot write to %s: %s"), name_, SystemError(errno)));
    }
  }
  return kOk;
}

void PtyLine::DiscardUnread() {
  const int fd = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  tcflush(fd, TCIFLUSH);
  close(fd);
}

// Like an instrument, the line stays up after the last dump: a receiver that
// lost its line would report a broken connection.
SimLine::Result PtyLine::Finish(void (*lingering)(const SimLine&)) {
  if (!ReaderPresent()) return kOk;
  if (lingering) lingering(*this);
  while (ReaderPresent()) {
    if (!SleepUntil(MonotonicSeconds() + kReaderPollSeconds)) return kStopped;
  }
  return kOk;
}

#endif  // !_WIN32

// ---------------------------------------------------------------------------
// Serial device through the project's serial library; rfc2217:// and
// socket:// names reach one behind a device server.
class PortLine : public SimLine {
 public:
  bool Create(const std::string& path, int baud, bool rtsCts, wxString& error);
  Result Write(const char* data, size_t size) override;
  Result Finish(void (*lingering)(const SimLine&)) override;

 private:
  std::unique_ptr<SerialPortBase> port_;
};

bool PortLine::Create(const std::string& path, int baud, bool rtsCts, wxString& error) {
  name_ = FromPath(path);
  SerialSettings settings;
  settings.baudRate = baud;
  settings.parity = PARITY_NONE;
  settings.wordLength = 8;
  settings.stopBits = 1;
  settings.rtsCts = rtsCts ? 1 : 0;
  settings.xonXoff = 0;
  port_ = MakePortDevice(path.c_str());
  const int rc = port_->Open(path.c_str(), &settings);
  if (rc == SERIAL_OPEN_OK) return true;
  const auto* network = dynamic_cast<const wxNetworkPort*>(port_.get());
  if (network) {
    // In the server's terms: errno alone says ENOENT for an unknown host,
    // which reads as a missing file.
    const int saved = errno;
    const wxString why =
        NetworkFailureText(network->GetOpenRefusal(), saved, network->GetOpenTimeout());
    error = wxString::Format(_("cannot open %s: %s"), name_,
                             why.empty() ? SystemError(saved != 0 ? saved : EIO) : why);
  } else if (rc == SERIAL_OPEN_SETTINGS_ERROR) {
    error = wxString::Format(_("%s does not take the line settings 8N1 at %d baud: %s"), name_, baud,
                             SystemError(errno));
  } else if (errno == EBUSY || errno == EWOULDBLOCK) {
    error = wxString::Format(_("cannot open %s: it is in use by another program"), name_);
  } else {
    error = wxString::Format(_("cannot open %s: %s"), name_, SystemError(errno));
  }
  return false;
}

SimLine::Result PortLine::Write(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    if (g_stopSignal) return kStopped;
    const int n = port_->Write(data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == ETIMEDOUT) {
      return Fail(wxString::Format(
          _("%s takes no data: the handshake holds the line (is the other side listening?)"), name_));
    }
    if (n < 0 && port_->IsDeviceGone()) {
      return Fail(wxString::Format(_("%s has gone away"), name_));
    }
    if (n < 0 && errno != EINTR) {
      return Fail(wxString::Format(_("cannot write to %s: %s"), name_, SystemError(errno)));
    }
  }
  return kOk;
}

// Write has drained a real device already. A pseudo-terminal reports itself
// drained at once, and closing the port discards what its other side has not
// read yet, so the peer gets a moment to take the tail first.
SimLine::Result PortLine::Finish(void (*)(const SimLine&)) {
  return SleepUntil(MonotonicSeconds() + kPortLingerSeconds) ? kOk : kStopped;
}

// ---------------------------------------------------------------------------
// A file or standard output.
class FileLine : public SimLine {
 public:
  ~FileLine() override;
  bool Create(const std::string& path, wxString& error);
  Result Write(const char* data, size_t size) override;
  Result Finish(void (*lingering)(const SimLine&)) override;

 private:
  int fd_ = -1;
  bool ownFd_ = false;
};

#ifdef _WIN32
int CloseFd(int fd) { return _close(fd); }
int WriteFd(int fd, const char* data, size_t size) {
  return _write(fd, data, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
}
#else
int CloseFd(int fd) { return close(fd); }
int WriteFd(int fd, const char* data, size_t size) { return static_cast<int>(write(fd, data, size)); }
#endif

FileLine::~FileLine() {
  if (ownFd_ && fd_ >= 0) CloseFd(fd_);
}

bool FileLine::Create(const std::string& path, wxString& error) {
  if (path == "-") {
    name_ = _("standard output");
#ifdef _WIN32
    fd_ = _fileno(stdout);
    _setmode(fd_, _O_BINARY);  // a capture is bytes: no CR before LF
#else
    fd_ = STDOUT_FILENO;
#endif
    return true;
  }
  name_ = FromPath(path);
#ifdef _WIN32
  fd_ = _wopen(name_.ToStdWstring().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
#else
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
#endif
  if (fd_ < 0) {
    error = wxString::Format(_("cannot write %s: %s"), name_, SystemError(errno));
    return false;
  }
  ownFd_ = true;
  return true;
}

SimLine::Result FileLine::Write(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const int n = WriteFd(fd_, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (g_stopSignal) return kStopped;
    } else {
      return Fail(wxString::Format(_("cannot write %s: %s"), name_, SystemError(n < 0 ? errno : EIO)));
    }
  }
  return kOk;
}

SimLine::Result FileLine::Finish(void (*)(const SimLine&)) {
  if (!ownFd_) return kOk;
  const int fd = fd_;
  fd_ = -1;
  if (CloseFd(fd) != 0) {
    return Fail(wxString::Format(_("cannot write %s: %s"), name_, SystemError(errno)));
  }
  return kOk;
}

}  // namespace

std::unique_ptr<SimLine> OpenPtyLine(const std::string& link, wxString& error) {
#ifdef _WIN32
  (void)link;
  error = _("pseudo-terminals exist on Linux only; use --port COMn or --output FILE");
  return nullptr;
#else
  auto line = std::make_unique<PtyLine>();
  if (!line->Create(link, error)) return nullptr;
  return line;
#endif
}

std::unique_ptr<SimLine> OpenPortLine(const std::string& path, int baud, bool rtsCts,
                                      wxString& error) {
  auto line = std::make_unique<PortLine>();
  if (!line->Create(path, baud, rtsCts, error)) return nullptr;
  return line;
}

std::unique_ptr<SimLine> OpenFileLine(const std::string& path, wxString& error) {
  auto line = std::make_unique<FileLine>();
  if (!line->Create(path, error)) return nullptr;
  return line;
}

SimLine::Result SendPaced(SimLine& line, const std::string& bytes, double bytesPerSecond) {
  if (bytesPerSecond <= 0) return line.Write(bytes.data(), bytes.size());
  const size_t slice = std::max<size_t>(1, static_cast<size_t>(bytesPerSecond / 100));
  const double start = MonotonicSeconds();
  for (size_t done = 0; done < bytes.size();) {
    const size_t n = std::min(slice, bytes.size() - done);
    const SimLine::Result r = line.Write(bytes.data() + done, n);
    if (r != SimLine::kOk) return r;
    done += n;
    if (done < bytes.size() && !SleepUntil(start + static_cast<double>(done) / bytesPerSecond)) {
      return SimLine::kStopped;
    }
  }
  return SimLine::kOk;
}
