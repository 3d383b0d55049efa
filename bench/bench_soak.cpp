// Soak benchmark: the real grabix program (the binary of this build; measure
// a Release build) used as an unattended lab uses it, `grabix -p <pty> -s
// <folder>`, under an X server of the benchmark's own (Xvfb, started here:
// run it directly, no xvfb-run). The program gets a home and configuration
// folder of its own and always a -p naming a pseudo-terminal whose master
// plays the instrument. Screen dumps of seeded random pixels are written back
// to back: select() for writability and writes of up to 64 KiB, so the
// program sets the pace and the pty's queue stays bounded.
//
// BM_Soak: N dumps with auto-save, then one further dump, then Alt-F4.
//   files, refused     files saved after the N dumps, and N minus the files
//   pixel_exact        files whose pixels, read back with Pillow
//                      (verify_pictures.py, in parallel, its time printed
//                      apart), are those of a dump sent; the expected pixels
//                      come from the tests' own layout rules, not from the
//                      program's decoder. N minus this is the honest count
//                      of pictures lost.
//   rss                resident memory of the program (VmRSS) when each file
//                      appears: median over the first and the last hundred
//                      dumps, and the peak (VmHWM)
//   gui cpu            CPU time of the program's main thread (the GUI
//                      thread: /proc/PID/task/PID/schedstat, nanoseconds)
//                      per dump, first and last hundred, median and mean,
//                      and last / first. A dump's share is the CPU spent
//                      between the files appearing; files that appear
//                      together share it evenly.
//   further dump       time from writing one more dump to its file
//   alt_f4             time from the Alt-F4 key (xdotool through XTEST into
//                      the focused frame: the frame's own accelerator, no
//                      window manager needed) to the process's exit; whether
//                      it asked anything
// BM_QuitWithUnsavedPictures: M dumps without -s, then Alt-F4, then the
//   "Really quit?" box answered Yes by key; the time from the answer to the
//   process's exit (and from Alt-F4 to the box).
// BM_IdleNoConnection: the program started with -p naming a pty but never
//   connected: wake-ups of its main thread per second over a while, counted
//   as voluntary plus involuntary context switches (each time the thread
//   stops running: it slept and was woken, or was preempted), whether the
//   port is open, and the CPU share.
//
// Parameters, from the command line (after Google Benchmark's own flags) or
// the environment:
//   --dumps=N          SOAK_DUMPS          dumps for BM_Soak (10000)
//   --size=WxH[xB]     SOAK_SIZE           picture size and layout (640x480x8;
//                                          B is 1, 3 or 8, default 8)
//   --args="..."       SOAK_ARGS           extra program options, split at
//                                          spaces, for every start (e.g. -k 100)
//   --unsaved=M        SOAK_UNSAVED        dumps for the quit benchmark (2000)
//   --unsaved-size=... SOAK_UNSAVED_SIZE   their size (16x16x8)
//   --idle-seconds=S   SOAK_IDLE_SECONDS   the idle window (10)
//   --answer=KEYS      SOAK_ANSWER         xdotool keys answering "Really
//                                          quit?" with Yes (alt+y)
//   --disconnect-first=1 SOAK_DISCONNECT_FIRST=1  the quit benchmark closes
//                                          the port (Ctrl-Q) before Alt-F4,
//                                          to time the quit apart from the
//                                          drain (0)
//   --jobs=J           SOAK_JOBS           verification processes (one per CPU)
//   --work-dir=DIR     SOAK_WORK_DIR       where the run's folder goes (/tmp;
//                                          10,000 640x480 files need ~3 GB)
//   --keep             SOAK_KEEP=1         keep the run's folder
//   --grabix=PATH      SOAK_GRABIX         the program (this build's grabix)
// Example: bench_soak --benchmark_filter=BM_Soak --dumps=300 --args="-k 100"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "bench/bench_display.h"
#include "tests/app/receive_test_support.h"
#include "tests/common/command_output.h"

namespace {

using benchdisplay::MonotonicMs;
using benchdisplay::Series;

const char kFrameTitle[] = "^TRV Screendump Utility";

struct PictureSize {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 8;
  std::string Text() const {
    return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bitsPerPixel);
  }
};

bool ParseSize(const std::string& text, PictureSize* size) {
  PictureSize s;
  char extra = 0;
  const int n = std::sscanf(text.c_str(), "%dx%dx%d%c", &s.width, &s.height, &s.bitsPerPixel, &extra);
  if (n < 2 || n > 3 || s.width < 1 || s.height < 1) return false;
  if (s.bitsPerPixel != 1 && s.bitsPerPixel != 3 && s.bitsPerPixel != 8) return false;
  *size = s;
  return true;
}

std::vector<std::string> SplitAtSpaces(const std::string& text) {
  std::istringstream words(text);
  std::vector<std::string> out;
  for (std::string w; words >> w;) out.push_back(w);
  return out;
}

struct SoakOptions {
  int dumps = 10000;
  PictureSize size{640, 480, 8};
  std::vector<std::string> programArgs;
  int unsaved = 2000;
  PictureSize unsavedSize{16, 16, 8};
  int idleSeconds = 10;
  std::string answer = "alt+y";
  bool disconnectFirst = false;
  int jobs = 0;
  std::string workDir = "/tmp";
  bool keep = false;
  std::string program = GRABIX_PROGRAM;
  std::string verifier = SOAK_VERIFIER;
};

SoakOptions g_options;

// Applies one "name=value" setting; false when it is not one.
bool ApplyOption(const std::string& name, const std::string& value) {
  SoakOptions& o = g_options;
  if (name == "dumps") return (o.dumps = std::atoi(value.c_str())) > 0;
  if (name == "size") return ParseSize(value, &o.size);
  if (name == "args") return (o.programArgs = SplitAtSpaces(value)), true;
  if (name == "unsaved") return (o.unsaved = std::atoi(value.c_str())) > 0;
  if (name == "unsaved-size") return ParseSize(value, &o.unsavedSize);
  if (name == "idle-seconds") return (o.idleSeconds = std::atoi(value.c_str())) > 0;
  if (name == "answer") return !(o.answer = value).empty();
  if (name == "disconnect-first") return (o.disconnectFirst = value != "0"), true;
  if (name == "jobs") return (o.jobs = std::atoi(value.c_str())) >= 0;
  if (name == "work-dir") return !(o.workDir = value).empty();
  if (name == "keep") return (o.keep = value != "0"), true;
  if (name == "grabix") return !(o.program = value).empty();
  return false;
}

bool ReadOptions(int argc, char** argv) {
  const char* fromEnvironment[][2] = {
      {"SOAK_DUMPS", "dumps"},       {"SOAK_SIZE", "size"},
      {"SOAK_ARGS", "args"},         {"SOAK_UNSAVED", "unsaved"},
      {"SOAK_UNSAVED_SIZE", "unsaved-size"}, {"SOAK_IDLE_SECONDS", "idle-seconds"},
      {"SOAK_ANSWER", "answer"},     {"SOAK_DISCONNECT_FIRST", "disconnect-first"},
      {"SOAK_JOBS", "jobs"},
      {"SOAK_WORK_DIR", "work-dir"}, {"SOAK_KEEP", "keep"},
      {"SOAK_GRABIX", "grabix"}};
  for (const auto& e : fromEnvironment) {
    const char* value = std::getenv(e[0]);
    if (value && !ApplyOption(e[1], value)) {
      std::fprintf(stderr, "bench_soak: bad %s=%s\n", e[0], value);
      return false;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    const bool ok = arg.compare(0, 2, "--") == 0 &&
                    (arg == "--keep" ? ApplyOption("keep", "1")
                                     : eq != std::string::npos &&
                                           ApplyOption(arg.substr(2, eq - 2), arg.substr(eq + 1)));
    if (!ok) {
      std::fprintf(stderr, "bench_soak: unknown or bad argument %s\n", argv[i]);
      return false;
    }
  }
  return true;
}

// ---- /proc readings ------------------------------------------------------

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A "Key:  value" field of a /proc status file, or -1.
long StatusField(const std::string& path, const char* key) {
  std::istringstream lines(ReadAll(path));
  const size_t keyLength = std::strlen(key);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':')
      return std::stol(line.substr(keyLength + 1));
  }
  return -1;
}

std::string TaskPath(pid_t pid) { return "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid); }

// Time the main thread has spent on a CPU, in nanoseconds, or -1.
double MainThreadRunNs(pid_t pid) {
  std::istringstream fields(ReadAll(TaskPath(pid) + "/schedstat"));
  double ns = -1;
  fields >> ns;
  return fields ? ns : -1;
}

// Voluntary plus involuntary context switches of one thread.
long ContextSwitches(const std::string& taskPath) {
  const long voluntary = StatusField(taskPath + "/status", "voluntary_ctxt_switches");
  const long involuntary = StatusField(taskPath + "/status", "nonvoluntary_ctxt_switches");
  return voluntary < 0 || involuntary < 0 ? -1 : voluntary + involuntary;
}

// The same, summed over every thread of the process.
long ProcessContextSwitches(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long sum = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(tasks, ignored)) {
    const long n = ContextSwitches(entry.path().string());
    if (n > 0) sum += n;
  }
  return sum;
}

long RssKb(pid_t pid) { return StatusField("/proc/" + std::to_string(pid) + "/status", "VmRSS"); }
long PeakRssKb(pid_t pid) { return StatusField("/proc/" + std::to_string(pid) + "/status", "VmHWM"); }

// Whether the process holds a descriptor on `path`.
bool HoldsFile(pid_t pid, const std::string& path) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
    char target[PATH_MAX];
    const ssize_t n = readlink(entry.path().c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) return true;
  }
  return false;
}

// ---- the program and its windows -----------------------------------------

using testfiles::CommandOutput;

// A folder of the run's own: the program's home, its pictures, its output,
// the manifest of what was sent. Removed at the end unless kept.
class RunFolder {
 public:
  RunFolder() {
    std::string path = g_options.workDir + "/grabix-soak-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) return;
    path_ = path;
    std::filesystem::create_directories(path_ + "/home/.config");
    std::filesystem::create_directories(Pictures());
  }
  ~RunFolder() {
    std::error_code ignored;
    if (path_.empty()) return;
    if (g_options.keep)
      std::printf("  run folder kept: %s\n", path_.c_str());
    else
      std::filesystem::remove_all(path_, ignored);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  bool Ok() const { return !path_.empty(); }
  std::string Path() const { return path_; }
  std::string Home() const { return path_ + "/home"; }
  std::string Pictures() const { return path_ + "/pictures"; }
  std::string Manifest() const { return path_ + "/manifest"; }

 private:
  std::string path_;
};

// The program as a child process with its own home; killed if still running
// when this goes.
class Program {
 public:
  Program(const RunFolder& run, const std::vector<std::string>& args) {
    const std::string home = run.Home();
    const std::string config = home + "/.config";
    const std::string out = run.Path() + "/program.out";
    const std::string err = run.Path() + "/program.err";
    std::vector<std::string> all{g_options.program};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), g_options.programArgs.begin(), g_options.programArgs.end());
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o >= 0) dup2(o, 1);
      if (e >= 0) dup2(e, 2);
      // Nothing of the benchmark's own reaches the program: above all not
      // the pty's descriptors, which would keep the line open for it.
      close_range(3, ~0u, 0);
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t Pid() const { return pid_; }
  bool Started() const { return pid_ > 0; }

  bool Running() {
    if (pid_ <= 0 || exited_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return !exited_;
  }
  // Waits up to `ms` for the process to end; true when it has.
  bool WaitExit(double ms) {
    const double end = MonotonicMs() + ms;
    while (Running()) {
      if (MonotonicMs() > end) return false;
      usleep(2000);
    }
    return true;
  }
  // Ends it: SIGTERM, then SIGKILL after a while.
  void Stop() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    if (!WaitExit(5000)) kill(pid_, SIGKILL);
    WaitExit(5000);
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

// The first visible window of `pid` whose name matches `pattern` (both must
// hold: xdotool takes either by default), or "".
std::string FindWindow(pid_t pid, const std::string& pattern, double timeoutMs) {
  const double end = MonotonicMs() + timeoutMs;
  do {
    std::string ids = CommandOutput("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                            " --name '" + pattern + "' 2>/dev/null");
    const size_t nl = ids.find('\n');
    if (nl != std::string::npos) ids.resize(nl);
    if (!ids.empty()) return ids;
    usleep(50000);
  } while (MonotonicMs() < end);
  return "";
}

// Focuses `window` and presses `keys` through XTEST, as the keyboard would;
// returns the time just before the key goes out.
double PressKeys(const std::string& window, const std::string& keys) {
  CommandOutput("xdotool windowfocus --sync " + window + " 2>/dev/null");
  usleep(200000);
  const double at = MonotonicMs();
  CommandOutput("xdotool key --clearmodifiers " + keys + " 2>/dev/null");
  return at;
}


// ---- the instrument --------------------------------------------------------

// The line: a raw pseudo-terminal whose master plays the instrument. The
// program refuses a port another process holds, so the pair's own slave
// descriptor goes before the program opens it; once it has, a view of the
// slave of the benchmark's own tells how much the program has not read yet.
class Line {
 public:
  Line() : pty_(/*raw=*/true) { pty_.CloseSlave(); }
  ~Line() {
    if (view_ >= 0) close(view_);
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  bool Ok() const { return pty_.ok(); }
  const std::string& Path() const { return pty_.path(); }
  int Master() const { return pty_.master(); }
  bool OpenView() {
    view_ = open(pty_.path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return view_ >= 0;
  }
  // Bytes written but not read by the program yet, or -1.
  int Pending() const {
    int n = 0;
    return view_ >= 0 && ioctl(view_, FIONREAD, &n) == 0 ? n : -1;
  }

 private:
  testpty::PtyPair pty_;
  int view_ = -1;
};

// What the dump's pixels must be: zlib's CRC-32 and Adler-32 over the RGB
// bytes that the tests' layout rules give, row by row.
struct PixelDigest {
  uLong crc = 0;
  uLong adler = 0;
};

PixelDigest ExpectedDigest(const testdump::Dump& d) {
  std::vector<uint8_t> rgb(static_cast<size_t>(d.width) * d.height * 3);
  uint8_t* p = rgb.data();
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const testdump::Colour c = testdump::ExpectedPixel(d, x, y, d.raster.size());
      *p++ = static_cast<uint8_t>(c.r);
      *p++ = static_cast<uint8_t>(c.g);
      *p++ = static_cast<uint8_t>(c.b);
    }
  }
  PixelDigest digest;
  digest.crc = crc32(crc32(0L, Z_NULL, 0), rgb.data(), static_cast<uInt>(rgb.size()));
  digest.adler = adler32(adler32(0L, Z_NULL, 0), rgb.data(), static_cast<uInt>(rgb.size()));
  return digest;
}

// Writes dumps into the pty master back to back: one thread builds them
// (and notes each one's expected pixels in the manifest), one writes them,
// select() for writability and up to 64 KiB a write.
class Feeder {
 public:
  Feeder(int master, PictureSize size, const std::string& manifest)
      : master_(master), size_(size), manifest_(std::fopen(manifest.c_str(), "w")) {
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Feeder() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    Join();
    if (manifest_) std::fclose(manifest_);
  }
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;

  bool Ok() const { return manifest_ != nullptr; }

  // Sends dumps `first` ... `first + count - 1` in the background.
  void Start(int first, int count) {
    Join();
    queued_.clear();
    done_ = false;
    builder_ = std::thread([this, first, count] { Build(first, count); });
    writer_ = std::thread([this, count] { WriteAll(count); });
  }
  void Join() {
    if (builder_.joinable()) builder_.join();
    if (writer_.joinable()) writer_.join();
    if (manifest_) std::fflush(manifest_);
  }
  bool Done() const { return done_; }
  bool Failed() const { return failed_; }
  // Dumps written whole.
  int Written() const { return written_; }
  // Time the writer waited for the next dump to be built: the benchmark's
  // own share of the pace, which should stay near 0.
  double StarvedMs() const { return starvedMs_; }

 private:
  void Build(int first, int count) {
    for (int i = first; i < first + count && !stop_; ++i) {
      const testdump::Dump d = testdump::RandomDump(size_.width, size_.height, size_.bitsPerPixel,
                                                    1000u + static_cast<uint32_t>(i));
      const PixelDigest digest = ExpectedDigest(d);
      std::fprintf(manifest_, "%d %d %d %lu %lu\n", i, d.width, d.height, digest.crc, digest.adler);
      std::string wire = d.Encode();
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return queued_.size() < 8 || stop_; });
      queued_.push_back(std::move(wire));
      changed_.notify_all();
    }
  }

  void WriteAll(int count) {
    for (int i = 0; i < count && !stop_; ++i) {
      std::string wire;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        const double waitFrom = MonotonicMs();
        changed_.wait(lock, [this] { return !queued_.empty() || stop_; });
        starvedMs_ = starvedMs_ + (MonotonicMs() - waitFrom);
        if (stop_) break;
        wire = std::move(queued_.front());
        queued_.pop_front();
        changed_.notify_all();
      }
      if (!Write(wire)) {
        failed_ = true;
        break;
      }
      ++written_;
    }
    done_ = true;
  }

  bool Write(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      if (stop_) return false;
      fd_set writable;
      FD_ZERO(&writable);
      FD_SET(master_, &writable);
      timeval wait{0, 200000};
      const int ready = select(master_ + 1, nullptr, &writable, nullptr, &wait);
      if (ready < 0 && errno != EINTR) return false;
      if (ready <= 0) continue;
      const ssize_t n = write(master_, bytes.data() + at, std::min<size_t>(bytes.size() - at, 65536));
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return true;
  }

  int master_;
  PictureSize size_;
  FILE* manifest_;
  std::thread builder_, writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queued_;
  std::atomic<bool> stop_{false}, done_{true}, failed_{false};
  std::atomic<int> written_{0};
  std::atomic<double> starvedMs_{0};
};

// Pictures appearing in the save folder, as the program renames its
// finished temporaries (names with a leading dot) into place.
class SavedFiles {
 public:
  explicit SavedFiles(const std::string& folder)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~SavedFiles() {
    if (fd_ >= 0) close(fd_);
  }
  SavedFiles(const SavedFiles&) = delete;
  SavedFiles& operator=(const SavedFiles&) = delete;

  bool Ok() const { return fd_ >= 0; }
  int Count() const { return static_cast<int>(names_.size()); }

  // Waits up to `ms` for files; returns how many new ones appeared.
  int Wait(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return 0;
    const int before = Count();
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0 && e->name[0] != '.') names_.insert(e->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return Count() - before;
  }

 private:
  int fd_;
  std::unordered_set<std::string> names_;
};

// Opens the connection as the user does (Ctrl-O in the frame) and waits
// until the program holds the port.
bool Connect(Program& program, const std::string& frame, Line& line) {
  PressKeys(frame, "ctrl+o");
  const double end = MonotonicMs() + 10000;
  while (MonotonicMs() < end && program.Running()) {
    if (HoldsFile(program.Pid(), line.Path())) return line.OpenView();
    usleep(20000);
  }
  return false;
}

// Whether the program answers while dumps arrive: once a second the frame
// gets the window manager's ping (_NET_WM_PING, which the toolkit answers
// from its event loop, window manager or not) and the time to its answer is
// noted. An X connection of the probe's own, used by its thread alone.
class AnswerProbe {
 public:
  AnswerProbe(const std::string& frame) : window_(std::strtoul(frame.c_str(), nullptr, 0)) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    ping_ = XInternAtom(display_, "_NET_WM_PING", False);
    thread_ = std::thread([this] { Run(); });
  }
  ~AnswerProbe() {
    Stop();
    if (display_) XCloseDisplay(display_);
  }
  AnswerProbe(const AnswerProbe&) = delete;
  AnswerProbe& operator=(const AnswerProbe&) = delete;

  // Ends the pings (they are X input and would wake the program).
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool Ok() const { return display_ != nullptr; }
  // Answer times in ms; a ping unanswered within the limit counts as the limit.
  const Series& Answers() const { return answers_; }
  int Unanswered() const { return unanswered_; }
  static constexpr double kLimitMs = 5000;

 private:
  void Run() {
    for (long id = 1; !stop_; ++id) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = window_;
      e.xclient.message_type = protocols_;
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(ping_);
      e.xclient.data.l[1] = id;  // stands for the timestamp; tells the answers apart
      e.xclient.data.l[2] = static_cast<long>(window_);
      const double sent = MonotonicMs();
      XSendEvent(display_, window_, False, NoEventMask, &e);
      XFlush(display_);
      bool answered = false;
      while (!answered && !stop_ && MonotonicMs() - sent < kLimitMs) {
        while (XPending(display_)) {
          XEvent r;
          XNextEvent(display_, &r);
          if (r.type == ClientMessage && r.xclient.message_type == protocols_ &&
              static_cast<Atom>(r.xclient.data.l[0]) == ping_ && r.xclient.data.l[1] == id)
            answered = true;
        }
        if (answered) break;
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        poll(&p, 1, 50);
      }
      if (stop_ && !answered) break;
      const double took = MonotonicMs() - sent;
      answers_.Add(answered ? took : kLimitMs);
      if (!answered) ++unanswered_;
      for (double wait = 1000 - took; wait > 0 && !stop_; wait -= 50) usleep(50000);
    }
  }

  Window window_;
  Display* display_ = nullptr;
  Atom protocols_ = 0, ping_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  Series answers_;
  int unanswered_ = 0;
};

// What verify_pictures.py found.
struct Verification {
  bool ran = false;
  long files = -1, exact = -1, distinct = -1, unreadable = -1, inOrder = -1;
  double seconds = -1, wallSeconds = -1;
  std::string notes;
};

Verification Verify(const RunFolder& run) {
  Verification v;
  const double start = MonotonicMs();
  const std::string out = CommandOutput("/usr/bin/python3 '" + g_options.verifier + "' --manifest '" +
                                run.Manifest() + "' --dir '" + run.Pictures() + "' --jobs " +
                                std::to_string(g_options.jobs) + " 2>&1");
  v.wallSeconds = (MonotonicMs() - start) / 1000.0;
  const size_t at = out.find("result ");
  if (at == std::string::npos) {
    v.notes = out;
    return v;
  }
  v.ran = std::sscanf(out.c_str() + at,
                      "result files=%ld exact=%ld distinct=%ld unreadable=%ld in_order=%ld "
                      "sent=%*d seconds=%lf",
                      &v.files, &v.exact, &v.distinct, &v.unreadable, &v.inOrder, &v.seconds) == 6;
  const size_t nl = out.find('\n', at);
  if (nl != std::string::npos) v.notes = out.substr(nl + 1);
  return v;
}

// The program's main thread and memory at one moment.
struct Sample {
  double wallMs = 0;
  double runNs = 0;
  long rssKb = 0;
  double processMs = 0;  // every thread, in clock ticks
};

Sample TakeSample(pid_t pid) {
  return Sample{MonotonicMs(), MainThreadRunNs(pid), RssKb(pid), benchdisplay::ProcessCpuMs(pid)};
}

// Median and mean of values[from, to).
Series Slice(const std::vector<double>& values, size_t from, size_t to) {
  Series s;
  for (size_t i = from; i < std::min(to, values.size()); ++i) s.Add(values[i]);
  return s;
}
double Mean(const Series& s) {
  return s.Empty() ? 0 : std::accumulate(s.values.begin(), s.values.end(), 0.0) / s.values.size();
}

// Waits after Alt-F4 for the process to end, answering "Really quit?" if it
// comes (it should not when every picture is saved). Returns the time to the
// exit in ms, or -1 after `limitMs`.
double WaitForExitAfterAltF4(Program& program, double keyAt, double limitMs, bool* asked) {
  *asked = false;
  double lastLook = MonotonicMs();
  while (!program.WaitExit(20)) {
    const double now = MonotonicMs();
    if (now - keyAt > limitMs) return -1;
    if (!*asked && now - lastLook > 500) {
      lastLook = now;
      const std::string box = FindWindow(program.Pid(), "^Really quit", 0);
      if (!box.empty()) {
        *asked = true;
        PressKeys(box, g_options.answer);
      }
    }
  }
  return MonotonicMs() - keyAt;
}

// Waits until the program has read everything written and its main thread
// has stopped working (less than 5 ms of CPU in 500 ms), up to `limitMs`.
bool WaitUntilDrained(Program& program, const Line& line, const Feeder& feeder,
                      double limitMs) {
  const double end = MonotonicMs() + limitMs;
  double lastNs = MainThreadRunNs(program.Pid());
  while (MonotonicMs() < end && program.Running()) {
    usleep(500000);
    const double ns = MainThreadRunNs(program.Pid());
    const bool quiet = ns - lastNs < 5e6;
    lastNs = ns;
    if (feeder.Done() && line.Pending() == 0 && quiet) return true;
  }
  return false;
}

void PrintHeader(const char* name) {
  std::printf("%s: grabix %s\n", name, g_options.program.c_str());
  std::fflush(stdout);
}

// What every run stands on: an X server of its own, the run's folder and the
// line the program is given.
struct Stage {
  benchdisplay::OwnXServer xserver;
  RunFolder run;
  Line line;
  bool Ok() const { return xserver.Ok() && run.Ok(); }
};

void BM_Soak(benchmark::State& state) {
  const SoakOptions& o = g_options;
  for (auto _ : state) {
    PrintHeader("BM_Soak");
    Stage stage;
    if (!stage.Ok()) {
      state.SkipWithError("no X server or no run folder");
      return;
    }
    const RunFolder& run = stage.run;
    Line& line = stage.line;
    SavedFiles saved(run.Pictures());
    Program program(run, {"-p", line.Path(), "-s", run.Pictures()});
    const std::string frame = FindWindow(program.Pid(), kFrameTitle, 30000);
    if (!saved.Ok() || frame.empty() || !Connect(program, frame, line)) {
      state.SkipWithError("the program did not start or did not open the port");
      return;
    }
    Feeder feeder(line.Master(), o.size, run.Manifest());
    if (!feeder.Ok()) {
      state.SkipWithError("no manifest file");
      return;
    }
    const pid_t pid = program.Pid();
    const int n = o.dumps;
    std::printf("  %d dumps of %s, options:", n, o.size.Text().c_str());
    for (const std::string& a : o.programArgs) std::printf(" %s", a.c_str());
    std::printf("\n");
    std::fflush(stdout);

    // Per dump: its share of the main thread's CPU, the wall time, the
    // resident memory when its file appeared.
    std::vector<double> cpuMs, wallMs, rssMb;
    AnswerProbe probe(frame);
    Sample last = TakeSample(pid);
    const Sample first = last;
    const double x0 = stage.xserver.CpuMs();
    const double start = last.wallMs;
    double lastProgress = start;
    int lastWritten = 0, lastPending = -1;
    bool stalled = false, crashed = false;
    int queueLooks = 0, queueEmpty = 0;  // the program waiting for the writer shows as empty
    feeder.Start(0, n);
    for (;;) {
      const int fresh = saved.Wait(100);
      const double now = MonotonicMs();
      if (fresh > 0) {
        const Sample s = TakeSample(pid);
        for (int i = 0; i < fresh; ++i) {
          cpuMs.push_back((s.runNs - last.runNs) / 1e6 / fresh);
          wallMs.push_back((s.wallMs - last.wallMs) / fresh);
          rssMb.push_back(s.rssKb / 1024.0);
        }
        last = s;
      }
      const int pending = line.Pending();
      if (!feeder.Done()) {
        ++queueLooks;
        if (pending == 0) ++queueEmpty;
      }
      if (fresh > 0 || feeder.Written() != lastWritten || pending != lastPending) lastProgress = now;
      lastWritten = feeder.Written();
      lastPending = pending;
      if (saved.Count() >= n) break;
      if (!program.Running()) {
        crashed = true;
        break;
      }
      // Refused dumps leave no file: done once everything is read and
      // nothing more appears.
      if (feeder.Done() && pending == 0 && now - last.wallMs > 5000) break;
      if (now - lastProgress > 120000) {
        stalled = true;
        break;
      }
    }
    probe.Stop();
    const double feedS = (last.wallMs - start) / 1000.0;
    const int files = saved.Count();
    const double xserverMs = stage.xserver.CpuMs() - x0;
    const double processMs = last.processMs - first.processMs;
    const double mainMs = (last.runNs - first.runNs) / 1e6;

    // One further dump, timed from its first byte to its file.
    double furtherMs = -1;
    const int sent = crashed ? n : n + 1;
    if (!crashed) {
      feeder.Start(n, 1);
      const double sentAt = MonotonicMs();
      while (saved.Count() == files && MonotonicMs() - sentAt < 30000 && program.Running())
        saved.Wait(50);
      if (saved.Count() > files) furtherMs = MonotonicMs() - sentAt;
    }
    const long peakKb = PeakRssKb(pid);
    feeder.Join();

    double exitMs = -1;
    bool asked = false;
    // When it does not end: whether it still held the port, and whether X
    // input (the pointer moving over the frame) then ended it.
    bool heldPort = false;
    double afterMotionMs = -1;
    if (program.Running()) {
      const double keyAt = PressKeys(frame, "alt+F4");
      exitMs = WaitForExitAfterAltF4(program, keyAt, 60000, &asked);
      if (exitMs < 0) {
        heldPort = HoldsFile(pid, line.Path());
        const double movedAt = MonotonicMs();
        CommandOutput("xdotool mousemove --window " + frame + " 20 20 mousemove --window " + frame +
              " 40 40 2>/dev/null");
        if (program.WaitExit(5000)) afterMotionMs = MonotonicMs() - movedAt;
      }
    }
    program.Stop();
    const Verification v = Verify(run);
    // The status line cannot be read from outside; a refusal written to the
    // program's output would be counted here.
    int refusalLines = 0;
    for (const char* stream : {"/program.out", "/program.err"}) {
      std::istringstream lines(ReadAll(run.Path() + stream));
      for (std::string line; std::getline(lines, line);)
        if (line.find("refused") != std::string::npos) ++refusalLines;
    }

    const size_t k = std::min<size_t>(100, cpuMs.size());
    const Series cpuFirst = Slice(cpuMs, 0, k), cpuLast = Slice(cpuMs, cpuMs.size() - k, cpuMs.size());
    const Series wallFirst = Slice(wallMs, 0, k), wallLast = Slice(wallMs, wallMs.size() - k, wallMs.size());
    const Series rssFirst = Slice(rssMb, 0, k), rssLast = Slice(rssMb, rssMb.size() - k, rssMb.size());
    const double cpuRatio = cpuFirst.Median() > 0 ? cpuLast.Median() / cpuFirst.Median() : 0;
    const double wallRatio = wallFirst.Median() > 0 ? wallLast.Median() / wallFirst.Median() : 0;

    std::printf("  sent %d, files %d, refused (sent - files) %d%s%s%s; fed in %.1f s (%.2f dumps/s)\n",
                n, files, n - files, stalled ? ", STALLED (no progress for 120 s)" : "",
                crashed ? ", THE PROGRAM ENDED" : "",
                feeder.Failed() ? ", A WRITE TO THE LINE FAILED" : "", feedS,
                feedS > 0 ? files / feedS : 0);
    std::printf("  the writer waited %.0f ms in all for dumps to be built; the line's queue was "
                "empty at %d of %d looks while writing\n",
                feeder.StarvedMs(), queueEmpty, queueLooks);
    std::printf("  lines saying \"refused\" in the program's output: %d\n", refusalLines);
    if (v.ran)
      std::printf("  read back (Pillow, %s jobs): %ld files, %ld pixel-exact (%ld distinct dumps, names in "
                  "sending order: %s), %ld unreadable; lost (%d sent with the further dump - "
                  "pixel-exact) %ld; verification %.1f s (%.1f s with the reader's start)\n",
                  o.jobs > 0 ? std::to_string(o.jobs).c_str() : "one per CPU", v.files, v.exact,
                  v.distinct, v.inOrder ? "yes" : "no", v.unreadable, sent, sent - v.distinct,
                  v.seconds, v.wallSeconds);
    else
      std::printf("  verification did not run: %s\n", v.notes.c_str());
    if (!v.notes.empty() && v.ran) std::printf("  %s", v.notes.c_str());
    std::printf("  rss MB: first 100 median %.1f, last 100 median %.1f, peak (VmHWM) %.1f\n",
                rssFirst.Median(), rssLast.Median(), peakKb / 1024.0);
    std::printf("  gui cpu ms/dump (main thread, schedstat): first 100 median %.2f mean %.2f, "
                "last 100 median %.2f mean %.2f, last/first (medians) %.2f\n",
                cpuFirst.Median(), Mean(cpuFirst), cpuLast.Median(), Mean(cpuLast), cpuRatio);
    std::printf("  wall ms/dump: first 100 median %.1f mean %.1f, last 100 median %.1f mean %.1f, "
                "last/first (medians) %.2f; X server cpu %.1f ms/dump\n",
                wallFirst.Median(), Mean(wallFirst), wallLast.Median(), Mean(wallLast), wallRatio,
                files > 0 ? xserverMs / files : 0);
    if (probe.Ok())
      std::printf("  answering while dumps arrived (a ping a second): %zu pings, median %.1f ms, "
                  "max %.1f ms, %d unanswered within %.0f ms\n",
                  probe.Answers().values.size(), probe.Answers().Median(), probe.Answers().Max(),
                  probe.Unanswered(), AnswerProbe::kLimitMs);
    std::printf("  cpu ms/dump over the whole run: main thread %.2f, whole process (/proc/PID/stat) "
                "%.2f\n",
                files > 0 ? mainMs / files : 0, files > 0 ? processMs / files : 0);
    std::printf("  further dump %s %.0f ms; ", furtherMs < 0 ? "NOT saved within" : "saved after",
                furtherMs < 0 ? 30000.0 : furtherMs);
    if (exitMs < 0 && afterMotionMs >= 0)
      std::printf("Alt-F4: NOT ended within 60 s without X input (port %s), then a pointer motion "
                  "ended it after %.0f ms",
                  heldPort ? "still open" : "closed", afterMotionMs);
    else if (exitMs < 0)
      std::printf("Alt-F4: NOT ended within 60 s without X input (port %s), nor 5 s after a "
                  "pointer motion (then SIGTERM)",
                  heldPort ? "still open" : "closed");
    else
      std::printf("Alt-F4 to exit %.0f ms", exitMs);
    std::printf("%s\n", asked ? " (it asked \"Really quit?\": answered Yes)" : ", asked nothing");
    std::fflush(stdout);

    state.counters["sent"] = n;
    state.counters["files"] = files;
    state.counters["refused"] = n - files;
    state.counters["pixel_exact"] = static_cast<double>(v.exact);
    state.counters["verify_s"] = v.seconds;
    state.counters["rss_first_MB"] = rssFirst.Median();
    state.counters["rss_last_MB"] = rssLast.Median();
    state.counters["rss_peak_MB"] = peakKb / 1024.0;
    state.counters["cpu_first_ms"] = cpuFirst.Median();
    state.counters["cpu_last_ms"] = cpuLast.Median();
    state.counters["cpu_ratio"] = cpuRatio;
    state.counters["ping_max_ms"] = probe.Answers().Max();
    state.counters["further_ms"] = furtherMs;
    state.counters["altf4_exit_ms"] = exitMs;
    state.counters["asked"] = asked;
  }
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_QuitWithUnsavedPictures(benchmark::State& state) {
  const SoakOptions& o = g_options;
  for (auto _ : state) {
    PrintHeader("BM_QuitWithUnsavedPictures");
    Stage stage;
    if (!stage.Ok()) {
      state.SkipWithError("no X server or no run folder");
      return;
    }
    const RunFolder& run = stage.run;
    Line& line = stage.line;
    Program program(run, {"-p", line.Path()});
    const std::string frame = FindWindow(program.Pid(), kFrameTitle, 30000);
    if (frame.empty() || !Connect(program, frame, line)) {
      state.SkipWithError("the program did not start or did not open the port");
      return;
    }
    Feeder feeder(line.Master(), o.unsavedSize, run.Manifest());
    const double start = MonotonicMs();
    feeder.Start(0, o.unsaved);
    if (!WaitUntilDrained(program, line, feeder, 600000)) {
      state.SkipWithError("the program did not take every dump within 600 s");
      return;
    }
    const double receivedS = (MonotonicMs() - start) / 1000.0;
    const long rssKb = RssKb(program.Pid());
    if (o.disconnectFirst) {
      PressKeys(frame, "ctrl+q");
      const double end = MonotonicMs() + 30000;
      while (HoldsFile(program.Pid(), line.Path()) && MonotonicMs() < end) usleep(20000);
      if (HoldsFile(program.Pid(), line.Path())) {
        state.SkipWithError("the port was still open 30 s after Ctrl-Q");
        return;
      }
    }
    const double keyAt = PressKeys(frame, "alt+F4");
    const std::string box = FindWindow(program.Pid(), "^Really quit", 120000);
    const double boxMs = MonotonicMs() - keyAt;
    if (box.empty()) {
      state.SkipWithError("no \"Really quit?\" box within 120 s of Alt-F4");
      return;
    }
    const double answerAt = PressKeys(box, o.answer);
    // Whether the answer reached the box: it goes before the program ends.
    double boxGoneMs = -1;
    while (program.Running() && MonotonicMs() - answerAt < 10000) {
      if (FindWindow(program.Pid(), "^Really quit", 0).empty()) {
        boxGoneMs = MonotonicMs() - answerAt;
        break;
      }
    }
    const bool ended = program.WaitExit(120000 - (MonotonicMs() - answerAt));
    const double exitMs = ended ? MonotonicMs() - answerAt : -1;
    program.Stop();

    std::printf("  %d dumps of %s taken in %.1f s, rss %.1f MB;%s Alt-F4 to the box %.0f ms; "
                "answer (%s): box gone after %.0f ms, ",
                o.unsaved, o.unsavedSize.Text().c_str(), receivedS, rssKb / 1024.0,
                o.disconnectFirst ? " (port closed first)" : " (connected)", boxMs,
                o.answer.c_str(), boxGoneMs);
    if (ended)
      std::printf("exit after %.0f ms\n", exitMs);
    else
      std::printf("NOT ended within 120 s (no X input meanwhile; then SIGTERM)\n");
    std::fflush(stdout);
    state.counters["pictures"] = o.unsaved;
    state.counters["box_ms"] = boxMs;
    state.counters["box_gone_ms"] = boxGoneMs;
    state.counters["answer_to_exit_ms"] = exitMs;
  }
}
BENCHMARK(BM_QuitWithUnsavedPictures)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IdleNoConnection(benchmark::State& state) {
  const SoakOptions& o = g_options;
  for (auto _ : state) {
    PrintHeader("BM_IdleNoConnection");
    Stage stage;
    if (!stage.Ok()) {
      state.SkipWithError("no X server or no run folder");
      return;
    }
    const RunFolder& run = stage.run;
    Line& line = stage.line;
    Program program(run, {"-p", line.Path()});
    const std::string frame = FindWindow(program.Pid(), kFrameTitle, 30000);
    if (frame.empty()) {
      state.SkipWithError("the program did not start");
      return;
    }
    sleep(2);  // past the start-up's own work
    const pid_t pid = program.Pid();
    const bool portOpen = HoldsFile(pid, line.Path());
    const long main0 = ContextSwitches(TaskPath(pid));
    const long all0 = ProcessContextSwitches(pid);
    const double ns0 = MainThreadRunNs(pid);
    const double t0 = MonotonicMs();
    sleep(static_cast<unsigned>(o.idleSeconds));
    const double seconds = (MonotonicMs() - t0) / 1000.0;
    const double mainRate = (ContextSwitches(TaskPath(pid)) - main0) / seconds;
    const double allRate = (ProcessContextSwitches(pid) - all0) / seconds;
    const double cpuPct = (MainThreadRunNs(pid) - ns0) / 1e6 / (seconds * 1000.0) * 100.0;
    const bool running = program.Running();
    program.Stop();

    std::printf("  port %s; over %.1f s: main thread %.1f wake-ups/s (voluntary + involuntary "
                "context switches), all threads %.1f/s, main thread cpu %.3f %%%s\n",
                portOpen ? "OPEN at start" : "not open", seconds, mainRate, allRate, cpuPct,
                running ? "" : " (the program had ended)");
    std::fflush(stdout);
    state.counters["wakeups_per_s"] = mainRate;
    state.counters["all_threads_per_s"] = allRate;
    state.counters["cpu_pct"] = cpuPct;
    state.counters["port_open"] = portOpen;
  }
}
BENCHMARK(BM_IdleNoConnection)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!ReadOptions(argc, argv)) return 1;
  if (access(g_options.program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "bench_soak: no program at %s (build the grabix target)\n",
                 g_options.program.c_str());
    return 1;
  }
  // The benchmark's own home: nothing it or its tools store reaches the user's.
  benchdisplay::PrivateHome home;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
