// The built program itself: "-h" and a missing display in a terminal, and
// whole start-ups on the test display, driven by real key presses (xdotool),
// that show which catalog and which help book the program found, and how
// the program ends while it is connected.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/connection.h"
#include "tests/app/receive_test_support.h"
#include "tests/app/usage_text.h"
#include "tests/common/child_program.h"
#include "tests/common/command_output.h"
#include "tests/common/pty.h"
#include "tests/common/test_files.h"

namespace {

using testfiles::CommandOutput;

std::string BinaryDir() {
  const char* dir = std::getenv("GRABIX_BINARY_DIR");
  return dir ? dir : "";
}

using testfiles::ReadFile;

// The program running as a child process, its output going to files. It
// gets a home and configuration folder of its own, and a port name that is
// no device (it never opens a port by itself, but no start here may name
// the machine's console).
class Program {
 public:
  // `argv0` is what the program sees as its own path; `env` entries are
  // "NAME=value" or "-NAME" to remove a variable.
  Program(const std::string& argv0, const std::vector<std::string>& args, const std::string& cwd,
          const std::vector<std::string>& env)
      : dir_(MakeDir()),
        child_(std::make_unique<testprogram::ChildProgram>(
            BinaryDir() + "/grabix", Words(argv0, dir_ + "/no-port", args), Env(dir_, env), cwd,
            dir_ + "/out", dir_ + "/err")) {}
  ~Program() {
    child_.reset();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Waits up to `ms` for the program to end; returns its wait status, or -1.
  int Wait(int ms) { return child_->Wait(ms); }
  void Terminate() {
    if (child_->Terminate(5000) == -1) ADD_FAILURE() << "the program did not end on SIGTERM";
  }

  pid_t pid() const { return child_->pid(); }
  std::string Out() const { return child_->Out(); }
  std::string Err() const { return child_->Err(); }

 private:
  static std::string MakeDir() {
    char tmpl[] = "/tmp/grabix-run-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    mkdir((dir + "/home").c_str(), 0700);
    mkdir((dir + "/home/.config").c_str(), 0700);
    return dir;
  }
  static std::vector<std::string> Words(const std::string& argv0, const std::string& port,
                                        const std::vector<std::string>& args) {
    std::vector<std::string> words{argv0, "-p", port};
    words.insert(words.end(), args.begin(), args.end());
    return words;
  }
  // The private home first: a test's own entries may change it.
  static std::vector<std::string> Env(const std::string& dir, const std::vector<std::string>& env) {
    std::vector<std::string> all{"HOME=" + dir + "/home", "XDG_CONFIG_HOME=" + dir + "/home/.config"};
    all.insert(all.end(), env.begin(), env.end());
    return all;
  }

  std::string dir_;
  std::unique_ptr<testprogram::ChildProgram> child_;
};

// Names of the program's visible windows, one per line.
std::string WindowNames(pid_t pid) {
  return CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) +
             " --name . getwindowname %@ 2>/dev/null");
}

// Waits until a visible window of the program has exactly the name `name`;
// returns its id, or "" after the time-out.
std::string WaitForWindow(pid_t pid, const std::string& name, int ms = 15000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    const std::string ids =
        CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                      " --name . 2>/dev/null");
    std::istringstream lines(ids);
    for (std::string id; std::getline(lines, id);) {
      std::string got = CommandOutput("xdotool getwindowname " + id + " 2>/dev/null");
      if (!got.empty() && got.back() == '\n') got.pop_back();
      if (got == name) return id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

// Presses keys on the given window as the keyboard would.
void PressKeys(const std::string& window, const std::string& keys) {
  CommandOutput("xdotool windowfocus --sync " + window + " 2>/dev/null");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  CommandOutput("xdotool key --clearmodifiers " + keys);
}

const char kTitle[] = "TRV Screendump Utility";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(BinaryDir().empty()) << "GRABIX_BINARY_DIR is not set";
    ASSERT_EQ(access((BinaryDir() + "/grabix").c_str(), X_OK), 0) << "build the grabix target";
  }
};

TEST_F(ProgramTest, UsageWithoutDisplay) {
  {
    Program p(BinaryDir() + "/grabix", {"-h", "-l", "2"}, BinaryDir(), {"-DISPLAY", "-WAYLAND_DISPLAY"});
    const int status = p.Wait(10000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(p.Out(), kUsage);
    EXPECT_EQ(p.Err(), "");
  }
  {
    // An unknown option before -h is reported; the usage follows.
    Program p("./grabix", {"-x", "-h"}, BinaryDir(), {"-DISPLAY", "-WAYLAND_DISPLAY"});
    const int status = p.Wait(10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(p.Out(), kUsage);
    EXPECT_EQ(p.Err(), "./grabix: unknown option -x\n");
  }
  // An empty port name ends the start before the display is needed: it
  // would otherwise mean the first serial port.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-p", ""}, {"-p"}}) {
    SCOPED_TRACE(args.size());
    Program p("./grabix", args, BinaryDir(), {"-DISPLAY", "-WAYLAND_DISPLAY"});
    const int status = p.Wait(10000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << "status " << status;
    EXPECT_EQ(p.Err(), std::string("./grabix: the port name after -p is ") +
                           (args.size() == 2 ? "empty" : "missing") + "\n");
    EXPECT_EQ(p.Out(), "");
  }
}

TEST_F(ProgramTest, NoDisplayIsAnErrorNotACrash) {
  Program p(BinaryDir() + "/grabix", {"-l", "2"}, BinaryDir(), {"-DISPLAY", "-WAYLAND_DISPLAY"});
  const int status = p.Wait(15000);
  ASSERT_NE(status, -1) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(p.Err().find("DISPLAY"), std::string::npos) << p.Err();
}

TEST_F(ProgramTest, CarriesTheHelpViewerTexts) {
  // The file that marks them is referred to by nothing but a keep-alive
  // pointer; a static-library link drops it unless that reference holds.
  const std::string program = ReadFile(BinaryDir() + "/grabix");
  ASSERT_FALSE(program.empty());
  for (const char* text : {"Show/hide navigation panel", "Cannot print empty page.",
                           "Search contents of help book(s) for all occurences of the text you "
                           "typed above"}) {
    EXPECT_NE(program.find(text), std::string::npos) << text;
  }
}

// Whole start-ups: the About box's caption shows whether the German catalog
// was found, the help window's title (the contents page's title) which book.
struct StartCase {
  const char* name;
  const char* system;  // LC_ALL and LANG
  std::vector<std::string> args;
  const char* argv0;   // as started; "" means the absolute path
  const char* cwd;     // relative to the build directory; "/tmp" as is
  const char* aboutCaption;
  const char* helpTitleEnd;  // null: the book is not found
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartUp : public ProgramTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, CatalogAndBook) {
  const StartCase& c = GetParam();
  const std::string cwd = c.cwd[0] == '/' ? c.cwd : BinaryDir() + "/" + c.cwd;
  const std::string argv0 = c.argv0[0] ? c.argv0 : BinaryDir() + "/grabix";
  Program p(argv0, c.args, cwd,
            {std::string("LC_ALL=") + c.system, std::string("LANG=") + c.system, "-LANGUAGE"});

  const std::string frame = WaitForWindow(p.pid(), kTitle);
  ASSERT_FALSE(frame.empty()) << "no main window; windows:\n"
                              << WindowNames(p.pid()) << "stderr:\n" << p.Err();

  PressKeys(frame, "ctrl+a");
  const std::string about = WaitForWindow(p.pid(), c.aboutCaption, 8000);
  EXPECT_FALSE(about.empty()) << "no window \"" << c.aboutCaption << "\"; windows:\n"
                              << WindowNames(p.pid());
  if (!about.empty()) {
    PressKeys(about, "Return");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (WindowNames(p.pid()).find(c.aboutCaption) != std::string::npos &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  if (c.helpTitleEnd) {
    PressKeys(frame, "F1");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    std::string names;
    bool found = false;
    while (!found && std::chrono::steady_clock::now() < end) {
      names = WindowNames(p.pid());
      std::istringstream lines(names);
      for (std::string line; std::getline(lines, line);) {
        const std::string want = c.helpTitleEnd;
        found = found || (line.size() > want.size() &&
                           line.compare(line.size() - want.size(), want.size(), want) == 0);
      }
      if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(found) << "no help window ending in \"" << c.helpTitleEnd << "\"; windows:\n" << names;
  }

  p.Terminate();
  for (const std::string& a : c.args) {
    if (a == "-x") {
      EXPECT_NE(p.Err().find(argv0 + ": unknown option -x\n"), std::string::npos) << p.Err();
    }
  }
}

const char kGermanAbout[] = "\xC3\x9C" "ber TRV Screendump Utility";  // "Über ..."
const char kEnglishAbout[] = "About TRV Screendump Utility";
const char kGermanBook[] = "TRV Screendump Utility: \xC3\x9C" "berblick";
const char kEnglishBook[] = "TRV Screendump Utility: Overview";

INSTANTIATE_TEST_SUITE_P(
    Languages, StartUp,
    ::testing::Values(
        // -l 2 on an English system, started through a relative path from
        // another directory, with an unknown option that start-up survives
        StartCase{"GermanOnEnglishSystem", "en_US.UTF-8", {"-x", "-l", "2"}, "../grabix", "tests",
                  kGermanAbout, kGermanBook},
        // -l 1 on a German system
        StartCase{"EnglishOnGermanSystem", "de_DE.UTF-8", {"-l", "1"}, "", "tests", kEnglishAbout,
                  kEnglishBook},
        // German (Austria): German texts, but the English book
        StartCase{"AustrianSystem", "de_AT.UTF-8", {}, "./grabix", ".", kGermanAbout,
                  kEnglishBook},
        // German (Germany) as the system's language
        StartCase{"GermanSystem", "de_DE.UTF-8", {"-cd"}, "", ".", kGermanAbout, kGermanBook},
        // a bare name that does not exist below the working directory: the
        // program directory is empty, so neither catalog nor book is found
        StartCase{"BareNameElsewhere", "en_US.UTF-8", {"-l2"}, "grabix", "/tmp", kEnglishAbout,
                  nullptr}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Files named after the options open once the window is up: a missing one
// is named in one message box, and the picture file opened beside it counts
// as saved (quitting asks nothing); a capture's picture is unsaved (quitting
// asks). The names are relative to the working directory of the start.
TEST_F(ProgramTest, FilesNamedOnTheCommandLineOpen) {
  const testfiles::ScopedTempDir dir("grabix-files");
  testfiles::WriteFile(dir.path() + "/make.py",
                       "from PIL import Image\nImage.new('RGB', (20, 10), (9, 99, 199)).save('wave.png')\n");
  ASSERT_EQ(CommandOutput("cd " + testfiles::Quote(dir.path()) + " && " + testfiles::Python() +
                          " make.py 2>&1"),
            "");
  testfiles::WriteFile(dir.path() + "/capture.txt", testdump::RandomDump(8, 4, 8, 3).Encode());
  struct Case {
    std::vector<std::string> files;
    bool missingTold;   // a message box names the missing file
    bool quitAsks;      // an unsaved picture is open
  };
  const Case cases[] = {
      {{"wave.png", "gone.txt"}, true, false},
      {{"wave.png", "capture.txt"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files[1]);
    Program p(BinaryDir() + "/grabix", c.files, dir.path(), {});
    const std::string frame = WaitForWindow(p.pid(), kTitle);
    ASSERT_FALSE(frame.empty()) << "no main window; stderr:\n" << p.Err();
    const std::string told = WaitForWindow(p.pid(), "Open files", c.missingTold ? 8000 : 1500);
    EXPECT_EQ(!told.empty(), c.missingTold) << WindowNames(p.pid());
    if (!told.empty()) PressKeys(told, "Return");
    PressKeys(frame, "alt+F4");
    if (c.quitAsks) {
      const std::string question = WaitForWindow(p.pid(), "Really quit?", 8000);
      EXPECT_FALSE(question.empty()) << WindowNames(p.pid());
      if (!question.empty()) PressKeys(question, "alt+y");
    }
    const int status = p.Wait(8000);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "; windows:\n" << WindowNames(p.pid());
  }
}

// The names in a folder, "." and ".." left out.
std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

// How often the program's GUI thread has gone to sleep and woken up again
// (its voluntary context switches), or -1.
long WakeUps(pid_t pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  }
  return -1;
}

// Idle with no connection the program sleeps: none of its timers wakes it.
// Connected, the receive loop's heartbeat does, twenty times a second; once
// the port is closed again, it sleeps again.
TEST_F(ProgramTest, WithoutAConnectionNothingWakesTheProgram) {
  testpty::PtyPair line(/*raw=*/true);
  ASSERT_TRUE(line.ok());
  line.CloseSlave();
  // Removed however the test ends.
  const testfiles::ScopedTempDir lockFolder("grabix-lock");
  const std::string& lockDir = lockFolder.path();
  Program p(BinaryDir() + "/grabix", {"-p", line.path()}, BinaryDir(),
            {"GRABIX_LOCK_DIR=" + lockDir});
  const std::string frame = WaitForWindow(p.pid(), kTitle);
  ASSERT_FALSE(frame.empty()) << "no main window; stderr:\n" << p.Err();
  const auto wakeUpsIn = [&](int ms) {
    const long before = WakeUps(p.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return WakeUps(p.pid()) - before;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // start-up settles
  EXPECT_LE(wakeUpsIn(2000), 2) << "idle before the first connection";
  PressKeys(frame, "ctrl+o");
  EXPECT_GE(wakeUpsIn(2000), 20) << "connected";
  PressKeys(frame, "ctrl+q");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the drain
  EXPECT_LE(wakeUpsIn(2000), 2) << "idle after the connection";
  EXPECT_TRUE(FolderEntries(lockDir).empty()) << "the port is still open";
  p.Terminate();
}

// How the program ends while connected and while the instrument keeps
// sending: Quit (Alt-F4, with or without "Really quit?") or a signal. After
// the last key press or the signal there is no input from the display at
// all, so nothing but the program itself can carry the end through: it must
// be over within the drain's limit, with the lock file gone and the line's
// settings back as they were before the program opened it. A signal that
// comes while a modal dialog is open waits for the dialog to close, unless
// it comes again.
struct EndCase {
  const char* name;
  bool dump;           // the line carries a dump (an unsaved picture) or noise
  const char* keys;    // pressed on the main window, or null
  int signal;          // sent instead of keys, or 0
  const char* answer;  // pressed on "Really quit?", or null when it is not asked
  bool insist;         // the signal comes again while the line is drained
  bool underAbout;     // the signal comes while the About box is open
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndWhileConnected : public ProgramTest, public ::testing::WithParamInterface<EndCase> {};

bool SameLine(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST_P(EndWhileConnected, EndsWithinTheDrainLimitAndLeavesTheLineAsItWas) {
  const EndCase& c = GetParam();
  // The program wants the line to itself; the master shows the slave's
  // settings as well.
  testpty::PtyPair line(/*raw=*/true);
  ASSERT_TRUE(line.ok());
  line.CloseSlave();
  const auto settings = [&](termios& t) { return tcgetattr(line.master(), &t) == 0; };
  termios before{};
  ASSERT_TRUE(settings(before));
  // Removed however the test ends.
  const testfiles::ScopedTempDir lockFolder("grabix-lock");
  const std::string& lockDir = lockFolder.path();

  Program p(BinaryDir() + "/grabix", {"-p", line.path()}, BinaryDir(),
            {"GRABIX_LOCK_DIR=" + lockDir});
  const std::string frame = WaitForWindow(p.pid(), kTitle);
  ASSERT_FALSE(frame.empty()) << "no main window; stderr:\n" << p.Err();
  PressKeys(frame, "ctrl+o");
  termios during{};
  const auto openBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (FolderEntries(lockDir).empty() && std::chrono::steady_clock::now() < openBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(FolderEntries(lockDir).size(), 1u) << "the port was not opened; stderr:\n" << p.Err();
  ASSERT_TRUE(settings(during));
  EXPECT_FALSE(SameLine(before, during)) << "the program did not set the line up";

  // The instrument keeps sending, about four times as fast as the fastest
  // serial line (4 KiB every 10 ms), until the end.
  const std::string wire =
      c.dump ? testdump::RandomDump(640, 480, 8, 5).Encode() : std::string(64 * 1024, '.');
  fcntl(line.master(), F_SETFL, fcntl(line.master(), F_GETFL) | O_NONBLOCK);
  std::atomic<bool> stop{false};
  std::atomic<long> sent{0};
  std::thread sender;
  // Stops the instrument on every way out of the test.
  struct Join {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Join() {
      stop = true;
      if (thread.joinable()) thread.join();
    }
  } join{stop, sender};
  sender = std::thread([&] {
    size_t at = 0;
    while (!stop) {
      pollfd w = {line.master(), POLLOUT, 0};
      if (poll(&w, 1, 10) <= 0 || !(w.revents & POLLOUT)) continue;
      const ssize_t n = write(line.master(), wire.data() + at, std::min<size_t>(4096, wire.size() - at));
      if (n > 0) {
        sent += n;
        at = (at + static_cast<size_t>(n)) % wire.size();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  // Reception is under way before the end begins.
  const auto flowBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (sent < 20000 && std::chrono::steady_clock::now() < flowBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(sent, 20000) << "the program takes nothing in";

  if (c.keys) PressKeys(frame, c.keys);
  if (c.answer) {
    const std::string question = WaitForWindow(p.pid(), "Really quit?", 8000);
    EXPECT_FALSE(question.empty()) << "not asked; windows:\n" << WindowNames(p.pid());
    if (!question.empty()) PressKeys(question, c.answer);
  }
  std::string about;
  if (c.underAbout) {
    PressKeys(frame, "ctrl+a");
    about = WaitForWindow(p.pid(), "About TRV Screendump Utility", 8000);
    ASSERT_FALSE(about.empty()) << "no About box; windows:\n" << WindowNames(p.pid());
  }
  if (c.signal) kill(p.pid(), c.signal);
  if (c.underAbout && !c.insist) {
    EXPECT_EQ(p.Wait(1000), -1) << "ended under the About box";
    PressKeys(about, "Return");
  }
  const auto endBegan = std::chrono::steady_clock::now();
  // A second signal ends at once, without the rest of the drain.
  constexpr int kInsistAfterMs = 300;
  int status = -1;
  if (c.insist && (status = p.Wait(kInsistAfterMs)) == -1) kill(p.pid(), c.signal);
  if (status == -1) status = p.Wait(c.insist ? 1000 : Connection::kMaxDrainMs + 1500);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - endBegan);
  stop = true;
  sender.join();
  ASSERT_NE(status, -1) << "still running " << took.count() << " ms after the end began";
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  // Only a second signal under a dialog ends by itself, with a failure.
  EXPECT_EQ(WEXITSTATUS(status), c.insist && c.underAbout ? 1 : 0);
  std::printf("[ %s ended %lld ms after the end began ]\n", c.name,
              static_cast<long long>(took.count()));
  EXPECT_TRUE(FolderEntries(lockDir).empty()) << "the lock file stayed: " << FolderEntries(lockDir)[0];
  termios after{};
  ASSERT_TRUE(settings(after));
  EXPECT_TRUE(SameLine(before, after)) << "the line kept the program's settings";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndWhileConnected,
    ::testing::Values(EndCase{"QuitKey", false, "alt+F4", 0, nullptr, false, false},
                      EndCase{"QuitKeyReallyQuitYes", true, "alt+F4", 0, "alt+y", false, false},
                      EndCase{"Terminate", true, nullptr, SIGTERM, nullptr, false, false},
                      EndCase{"Interrupt", true, nullptr, SIGINT, nullptr, false, false},
                      EndCase{"HangUp", false, nullptr, SIGHUP, nullptr, false, false},
                      EndCase{"TerminateTwice", true, nullptr, SIGTERM, nullptr, true, false},
                      EndCase{"TerminateUnderAbout", true, nullptr, SIGTERM, nullptr, false, true},
                      EndCase{"TerminateTwiceUnderAbout", true, nullptr, SIGTERM, nullptr, true, true}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A start, a picture arriving, the settings dialog opened and closed and the
// help viewer opened leave nothing on standard error: no complaint of GTK about a widget
// given less room than it needs, no warning of the toolkit.
TEST_F(ProgramTest, StartPictureAndSettingsLeaveStandardErrorQuiet) {
  testpty::PtyPair line(/*raw=*/true);
  ASSERT_TRUE(line.ok());
  line.CloseSlave();
  const testfiles::ScopedTempDir lockFolder("grabix-lock");
  // Auto-save tells when the picture has arrived whole.
  const testfiles::ScopedTempDir pictures("grabix-quiet");
  Program p(BinaryDir() + "/grabix", {"-p", line.path(), "-s", pictures.path()}, BinaryDir(),
            {"GRABIX_LOCK_DIR=" + lockFolder.path()});
  const std::string frame = WaitForWindow(p.pid(), kTitle);
  ASSERT_FALSE(frame.empty()) << "no main window; stderr:\n" << p.Err();
  PressKeys(frame, "ctrl+o");
  const auto openBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (FolderEntries(lockFolder.path()).empty() && std::chrono::steady_clock::now() < openBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(FolderEntries(lockFolder.path()).size(), 1u) << "the port was not opened";

  ASSERT_TRUE(line.Send(testdump::RandomDump(320, 240, 8, 7).Encode()));
  const auto savedBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (FolderEntries(pictures.path()).empty() && std::chrono::steady_clock::now() < savedBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(FolderEntries(pictures.path()).size(), 1u) << "no picture arrived; stderr:\n" << p.Err();

  // Options > Preferences, the menu's only entry.
  PressKeys(frame, "alt+o Return");
  const std::string settings = WaitForWindow(p.pid(), "Settings Dialog", 8000);
  ASSERT_FALSE(settings.empty()) << "no settings dialog; windows:\n" << WindowNames(p.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  PressKeys(settings, "Escape");
  std::this_thread::sleep_for(std::chrono::seconds(1));

  // The help viewer: its title names the book's first page.
  PressKeys(frame, "F1");
  const std::string help = WaitForWindow(p.pid(), "Help: TRV Screendump Utility: Overview", 8000);
  EXPECT_FALSE(help.empty()) << "no help viewer; windows:\n" << WindowNames(p.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  const std::string err = p.Err();
  for (const char* complaint : {"Gtk-CRITICAL", "Gtk-WARNING", "Gdk-CRITICAL", "*** BUG ***"}) {
    EXPECT_EQ(err.find(complaint), std::string::npos) << complaint << " in:\n" << err;
  }
}

}  // namespace
