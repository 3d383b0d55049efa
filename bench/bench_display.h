#pragma once

// Support for the benchmarks that run real windows: a virtual X server of the
// benchmark's own (so that its CPU time can be read from /proc and counted
// beside the program's), CPU clocks, and min / median / max of a series.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace benchdisplay {

// CPU time of the calling thread in milliseconds.
inline double ThreadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline double MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// User plus system CPU time of process `pid` in milliseconds (clock-tick
// resolution, 10 ms here), or -1 when it cannot be read.
inline double ProcessCpuMs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Fields from the third on: state ppid pgrp session tty tpgid flags minflt
  // cminflt majflt cmajflt utime stime.
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
}

// A home and configuration folder of this process's own, made fresh and
// removed on destruction: the frames a benchmark opens store nothing in the
// user's home.
class PrivateHome {
 public:
  PrivateHome() {
    std::string path = "/tmp/grabix-bench-home-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) return;
    path_ = path;
    const std::string config = path_ + "/.config";
    mkdir(config.c_str(), 0700);
    setenv("HOME", path_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  ~PrivateHome() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

 private:
  std::string path_;
};

// A virtual X server for this process: started on a free display number,
// DISPLAY set to it, stopped on destruction.
class OwnXServer {
 public:
  OwnXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // goes when the benchmark goes, however it ends
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) dup2(quiet, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      Stop();
      return;
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
  }
  ~OwnXServer() { Stop(); }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  bool Ok() const { return !display_.empty(); }
  pid_t Pid() const { return pid_; }
  const std::string& Display() const { return display_; }
  double CpuMs() const { return pid_ > 0 ? ProcessCpuMs(pid_) : -1; }

 private:
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string display_;
};

// min / median / max (and the p-th percentile) of a series.
struct Series {
  std::vector<double> values;

  void Add(double v) { values.push_back(v); }
  bool Empty() const { return values.empty(); }
  double Percentile(double p) const {
    if (values.empty()) return 0;
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(p / 100.0 * (v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
  }
  double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
  double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
  double Median() const { return Percentile(50); }
  // "min / median / max" with `digits` decimals.
  std::string Text(int digits = 2) const {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.*f / %.*f / %.*f", digits, Min(), digits, Median(),
                  digits, Max());
    return buffer;
  }
};

}  // namespace benchdisplay
