#pragma once

// A pseudo-terminal standing in for a serial line: the slave path is the port
// the code under test opens, the master plays the instrument. The pair keeps
// its own slave descriptor open until CloseSlave, as an independent view of
// the line settings and so that the terminal outlives the port's Close. No
// test framework here, so the benchmarks use it too (link `util`).

#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

namespace testpty {

class PtyPair {
 public:
  // With `raw` the slave is raw from the start, so nothing is echoed or
  // translated before the code under test sets the line up itself.
  explicit PtyPair(bool raw = false) {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
      master_ = slave_ = -1;
      return;
    }
    path_ = name;
    if (raw) {
      termios t;
      if (tcgetattr(slave_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
      }
    }
  }
  ~PtyPair() {
    CloseMaster();
    CloseSlave();
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // False when no pair could be had; nothing else works then.
  bool ok() const { return master_ >= 0 && !path_.empty(); }
  const std::string& path() const { return path_; }
  int master() const { return master_; }
  // The pair's own slave descriptor; -1 after CloseSlave.
  int slave() const { return slave_; }

  // The instrument goes away: the port's side sees a hang-up.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // For code that wants the terminal to itself, or a port whose path must
  // exist without anyone holding it.
  void CloseSlave() {
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
  }

  // Writes everything to the master (the instrument sends), blocking while
  // the line is full. False on a write error.
  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads from the master until `count` bytes came or `ms` passed. While no
  // one holds the slave open the master only reports a hang-up; that is
  // waited out too, for a port that is opened later.
  std::string Receive(size_t count, int ms = 2000) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[4096];
      const size_t want = count - got.size() < sizeof buf ? count - got.size() : sizeof buf;
      const ssize_t n = (p.revents & POLLIN) ? read(master_, buf, want) : -1;
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return got;
  }

  // The line settings as the driver holds them, read through the pair's own
  // slave descriptor. False when they cannot be read.
  bool Settings(termios& t) const { return slave_ >= 0 && tcgetattr(slave_, &t) == 0; }

  // Bytes waiting in the slave's input queue (not yet read by the port); -1
  // when that cannot be asked.
  int Pending() const {
    int n = 0;
    if (slave_ < 0 || ioctl(slave_, FIONREAD, &n) != 0) return -1;
    return n;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace testpty
