#pragma once

// A pseudo-terminal pair for the serial tests: the slave path is the port
// under test, the master plays the instrument. The pair also keeps its own
// slave descriptor open, as an independent second view of the line settings
// (and so the terminal outlives the port's Close).

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string path;

  PtyPair() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~PtyPair() {
    CloseMaster();
    if (slave >= 0) close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master >= 0 && slave >= 0 && !path.empty(); }

  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }

  // Writes everything to the master (the instrument sends).
  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads from the master until `count` bytes came or `ms` passed.
  std::string Receive(size_t count, int ms = 2000) {
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[4096];
      size_t want = count - got.size() < sizeof buf ? count - got.size() : sizeof buf;
      ssize_t n = read(master, buf, want);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  // The line settings as the driver holds them, read through the pair's own
  // descriptor.
  termios Settings() const {
    termios t;
    std::memset(&t, 0, sizeof t);
    EXPECT_EQ(0, tcgetattr(slave, &t));
    return t;
  }
};

// Polls `pred` every millisecond until it holds or `ms` passed.
template <typename Pred>
bool WaitFor(Pred pred, int ms = 2000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - since)
                               .count());
}
