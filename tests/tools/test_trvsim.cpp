// trvsim end to end: pictures sent through real pseudo-terminals (and a file,
// and the serial library on a pseudo-terminal), decoded by trvdecode and read
// back with Debian's python3-pil. The expected pictures are quantised here, in
// Python, from the layout rules; nothing of trvsim's own code is used to
// compute them.

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/dump_frames.h"
#include "tests/common/pty.h"
#include "tests/tools/tool_test_support.h"

namespace {

using namespace tooltest;

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The 256 colours of the packed layout, written once more in Python, for the
// scripts below.
const char* const kPalettePython = R"PY(
import sys
from PIL import Image

def palette():
    def channel(n): return n * 64 + 63
    def halfway(c, t): return c + int((t - c) * 50 / 100)
    colours = []
    for v in range(256):
        r, g, b = channel((v >> 4) & 3), channel((v >> 2) & 3), channel(v & 3)
        if v >> 6 == 1: r, g, b = halfway(r, 255), halfway(g, 255), halfway(b, 0)
        elif v >> 6 == 2: r, g, b = halfway(r, 0), halfway(g, 0), halfway(b, 255)
        colours.append((r, g, b))
    return colours
)PY";

// The layout rules, written once more in Python: the palette, the luminance
// threshold of the monochrome layout, the channel threshold of the planes,
// the white padding to whole bytes. Compares the expected picture with the
// decoded one and prints the differences.
const std::string kChecker = std::string(kPalettePython) + R"PY(
PALETTE = palette()
nearest = {}

def quantise(layout, c):
    if layout == 1:
        return (0, 0, 0) if (299 * c[0] + 587 * c[1] + 114 * c[2]) // 1000 < 128 else (255, 255, 255)
    if layout == 3:
        return tuple(255 if v >= 128 else 0 for v in c)
    if c not in nearest:
        nearest[c] = PALETTE[min(range(256), key=lambda v: (sum((a - b) ** 2 for a, b in zip(c, PALETTE[v])), v))]
    return nearest[c]

layout, source, decoded = int(sys.argv[1]), sys.argv[2], sys.argv[3]
src = Image.open(source).convert('RGB')
w, h = src.size
padded = Image.new('RGB', (w if layout == 3 else (w + 7) // 8 * 8, h), (255, 255, 255))
padded.paste(src, (0, 0))
got = Image.open(decoded).convert('RGB')
if got.size != padded.size:
    print('size', got.size, 'want', padded.size)
    sys.exit(1)
p, g = padded.load(), got.load()
bad = []
for y in range(padded.size[1]):
    for x in range(padded.size[0]):
        want = quantise(layout, p[x, y])
        if g[x, y] != want:
            bad.append((x, y, p[x, y], g[x, y], want))
print(len(bad), 'differences', bad[:5])
sys.exit(1 if bad else 0)
)PY";

// Seeded random colours, written as PNG.
const char* const kRandomPicture = R"PY(
import sys, random
from PIL import Image
w, h, seed, path = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rnd = random.Random(seed)
im = Image.new('RGB', (w, h))
im.putdata([(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)) for _ in range(w * h)])
im.save(path)
)PY";

class Trvsim : public tooltest::ToolTest {
 protected:
  Trvsim() : ToolTest("trvsim") {}

  void SetUp() override {
    ToolTest::SetUp();
    RequireBuilt(TrvdecodePath());
  }
  void TearDown() override {
    for (pid_t pid : children_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    ToolTest::TearDown();
  }

  void RandomPicture(int w, int h, int seed, const std::string& name) {
    const Result r = Shell(Python() + " -c " + Quote(kRandomPicture) + " " + std::to_string(w) + " " +
                           std::to_string(h) + " " + std::to_string(seed) + " " + Quote(Path(name)));
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // Decodes `capture` with trvdecode into `outDir`; returns its report lines.
  std::vector<std::string> Decode(const std::string& capture, const std::string& outDir) {
    const Result r = Shell(Quote(TrvdecodePath()) + " -o " + Quote(Path(outDir)) + " " + Quote(Path(capture)));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return Lines(r.out);
  }

  // Checks a decoded picture against the quantised source picture.
  void ExpectQuantised(int layout, const std::string& source, const std::string& decoded) {
    const Result r = Shell(Python() + " -c " + Quote(kChecker) + " " + std::to_string(layout) + " " +
                           Quote(Path(source)) + " " + Quote(Path(decoded)));
    EXPECT_EQ(r.status, 0) << "layout " << layout << ", " << source << ": " << r.out << r.err;
  }

  // Starts trvsim in the background; its standard error goes to `errName`.
  pid_t Start(const std::vector<std::string>& args, const std::string& errName) {
    const std::string errPath = Path(errName);
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      unsetenv("DISPLAY");
      // English whatever the user's language (see ToolTest::Shell).
      for (const char* name : {"LANGUAGE", "LC_MESSAGES", "LANG"}) unsetenv(name);
      setenv("LC_ALL", "C", 1);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      std::vector<char*> argv;
      const std::string program = TrvsimPath();
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (pid > 0) children_.push_back(pid);
    return pid;
  }

  // Waits for a child started with Start; the raw wait status, or -1 after
  // the time limit (the child is then killed).
  int Wait(pid_t pid, double seconds) {
    const double until = Now() + seconds;
    for (;;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        for (auto it = children_.begin(); it != children_.end(); ++it) {
          if (*it == pid) {
            children_.erase(it);
            break;
          }
        }
        return status;
      }
      if (Now() > until) {
        ADD_FAILURE() << "trvsim did not end within " << seconds << " s";
        return -1;
      }
      usleep(20000);
    }
  }

  bool WaitForLink(const std::string& link, double seconds) {
    const double until = Now() + seconds;
    struct stat st;
    while (lstat(link.c_str(), &st) != 0) {
      if (Now() > until) return false;
      usleep(20000);
    }
    return S_ISLNK(st.st_mode);
  }

  std::vector<pid_t> children_;
};

// Opens the link's terminal as a receiver does (raw) and reads until `dumps`
// complete dumps arrived, `maxSeconds` passed, or `stopAfter` seconds of
// reading when that is given.
std::string Receive(const std::string& link, size_t dumps, double maxSeconds, double stopAfter = 0) {
  const int fd = open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0) << link << ": " << std::strerror(errno);
  if (fd < 0) return "";
  termios t;
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  std::string data;
  const double start = Now();
  while (Count(data, "@END\n") < dumps) {
    const double now = Now();
    if (now - start > maxSeconds || (stopAfter > 0 && now - start > stopAfter)) break;
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      char buf[65536];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) data.append(buf, size_t(n));
    }
  }
  close(fd);
  return data;
}

// A picture of each layout goes through a real pseudo-terminal, is decoded
// by trvdecode and equals the quantised source exactly; the bytes on the line
// are those trvsim writes to a file; --count repeats; the line stays up
// until the receiver closes it, and the link is gone after the run. Widths that are not whole bytes are padded with white.
TEST_F(Trvsim, PictureThroughPseudoTerminalDecodesToTheQuantisedPicture) {
  struct Case {
    int layout, width, height, count;
  };
  const Case cases[] = {{8, 37, 23, 2}, {1, 45, 30, 1}, {3, 320, 240, 1}};
  for (const Case& c : cases) {
    const std::string tag = "l" + std::to_string(c.layout);
    SCOPED_TRACE("layout " + std::to_string(c.layout));
    const std::string source = tag + ".png";
    RandomPicture(c.width, c.height, c.layout * 7 + 1, source);
    const std::string link = Path(tag + "-link");

    const pid_t pid = Start({"--pty", link, "--baud", "921600", "--bpp", std::to_string(c.layout),
                             "--count", std::to_string(c.count), "--interval", "0.1", source},
                            tag + ".err");
    ASSERT_TRUE(WaitForLink(link, 10)) << ReadFile(Path(tag + ".err"));
    // A second receiver side that stays open: like the instrument, trvsim
    // keeps the line up after the last dump until the program closes it.
    const int holder = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    const std::string received = Receive(link, size_t(c.count), 30);
    usleep(500000);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "trvsim closed the line after the last dump";
    EXPECT_NE(ReadFile(Path(tag + ".err")).find("stays open until the program closes it"),
              std::string::npos);
    close(holder);
    const int status = Wait(pid, 15);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(Path(tag + ".err"));
    struct stat st;
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link outlived trvsim";

    const Result file = Run("--bpp " + std::to_string(c.layout) + " --output " + tag + ".txt " + source);
    ASSERT_EQ(file.status, 0) << file.err;
    std::string once = ReadFile(Path(tag + ".txt"));
    std::string expected;
    for (int i = 0; i < c.count; ++i) expected += once;
    EXPECT_TRUE(received == expected) << "received " << received.size() << " bytes, want "
                                      << expected.size();
    EXPECT_EQ(received.compare(0, 5, "@BMP\n"), 0);

    WriteFile(Path(tag + "-capture.txt"), received);
    const std::vector<std::string> report = Decode(tag + "-capture.txt", tag + "-out");
    ASSERT_EQ(report.size(), size_t(c.count));
    const int width = c.layout == 3 ? 320 : (c.width + 7) / 8 * 8;
    const std::string bits = c.layout == 1 ? "1 bit per pixel" : std::to_string(c.layout) + " bits per pixel";
    EXPECT_EQ(report[0], Path(tag + "-out/dump-0001.png") + ": " + std::to_string(width) + " x " +
                             std::to_string(c.height) + " pixels, " + bits);
    for (int i = 1; i <= c.count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "-out/dump-%04d.png", i);
      ExpectQuantised(c.layout, source, tag + name);
    }
  }
}

// The serial-device path (the project's serial library) on the slave side
// of a pseudo-terminal that the test holds: the same bytes as in a file.
TEST_F(Trvsim, SerialPortPathSendsTheSameStream) {
  RandomPicture(16, 12, 5, "small.png");
  ASSERT_EQ(Run("--output small.txt small.png").status, 0);
  const std::string once = ReadFile(Path("small.txt"));
  testpty::PtyPair pty(/*raw=*/true);
  ASSERT_TRUE(pty.ok());
  pty.CloseSlave();  // trvsim opens it exclusively

  const pid_t pid = Start({"--port", pty.path(), "--baud", "115200", "--count", "2", "--interval",
                           "0", "small.png"},
                          "port.err");
  // Until trvsim has the slave open the master reports a hang-up; Receive
  // waits that out.
  const std::string data = pty.Receive(2 * once.size(), 20000);
  const int status = Wait(pid, 15);
  pty.CloseMaster();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(Path("port.err"));
  EXPECT_TRUE(data == once + once) << data.size() << " bytes, want " << 2 * once.size();
}

// A receiver that closes the line in the middle of a dump does not leave a
// torn dump for the next one: the next receiver gets the whole dump from its
// start. Bytes never arrive faster than the line rate.
TEST_F(Trvsim, DumpInterruptedByTheReceiverIsSentWholeToTheNext) {
  RandomPicture(64, 32, 9, "pic.png");
  ASSERT_EQ(Run("--output pic.txt pic.png").status, 0);
  const std::string dump = ReadFile(Path("pic.txt"));
  const std::string link = Path("link");
  const int baud = 19200;  // 1920 bytes per second: the dump takes over 2 s

  const pid_t pid = Start({"--pty", link, "--baud", std::to_string(baud), "pic.png"}, "sim.err");
  ASSERT_TRUE(WaitForLink(link, 10));
  const std::string torn = Receive(link, 1, 10, 0.9);
  EXPECT_GT(torn.size(), 0u);
  EXPECT_LT(torn.size(), dump.size());
  // At most 0.9 s of line time (the sender waits a moment for a new reader).
  EXPECT_LE(torn.size(), size_t(0.9 * baud / 10) + 64);

  usleep(300000);
  const double start = Now();
  const std::string whole = Receive(link, 1, 30);
  const double seconds = Now() - start;
  const int status = Wait(pid, 15);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(Path("sim.err"));
  EXPECT_TRUE(whole == dump) << whole.size() << " bytes, starting " << whole.substr(0, 12);
  EXPECT_GE(seconds, 0.95 * double(dump.size()) / (baud / 10.0));
  EXPECT_NE(ReadFile(Path("sim.err")).find("was closed in the middle of the dump"), std::string::npos);
}

// A stop signal while waiting for a receiver ends trvsim by that signal and
// removes its link; a file that is not a link is never replaced.
TEST_F(Trvsim, StopSignalRemovesTheLinkAndOtherFilesAreLeftAlone) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const std::string link = Path("stop-link");
    const pid_t pid = Start({"--pty", link}, "stop.err");
    ASSERT_TRUE(WaitForLink(link, 10));
    usleep(200000);
    kill(pid, sig);
    const int status = Wait(pid, 10);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    struct stat st;
    EXPECT_NE(lstat(link.c_str(), &st), 0);
  }

  // A stale link from an earlier run is replaced.
  ASSERT_EQ(symlink("/nonexistent", Path("stale").c_str()), 0);
  const pid_t pid = Start({"--pty", Path("stale")}, "stale.err");
  const double until = Now() + 10;
  char target[256] = {0};
  while (Now() < until) {
    const ssize_t n = readlink(Path("stale").c_str(), target, sizeof target - 1);
    if (n > 0) target[n] = 0;
    if (std::string(target).rfind("/dev/pts/", 0) == 0) break;
    usleep(20000);
  }
  EXPECT_EQ(std::string(target).rfind("/dev/pts/", 0), 0u) << target;
  kill(pid, SIGTERM);
  Wait(pid, 10);

  WriteFile(Path("notes.txt"), "keep me");
  const Result r = Run("--pty notes.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not a symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(Path("notes.txt")), "keep me");
}

// Without pictures trvsim sends its three test screens, one per layout, each
// using only colours its layout shows; the colour bars hold every colour of
// the packed layout. --bpp puts all of them in one layout.
TEST_F(Trvsim, BuiltInScreensExerciseEveryLayout) {
  ASSERT_EQ(Run("--output screens.txt").status, 0);
  const std::vector<std::string> report = Decode("screens.txt", "screens");
  ASSERT_EQ(report.size(), 3u);
  EXPECT_NE(report[0].find("320 x 240 pixels, 8 bits per pixel"), std::string::npos) << report[0];
  EXPECT_NE(report[1].find("320 x 240 pixels, 1 bit per pixel"), std::string::npos) << report[1];
  EXPECT_NE(report[2].find("320 x 240 pixels, 3 bits per pixel"), std::string::npos) << report[2];

  const std::string colours = std::string(kPalettePython) + R"PY(
bars, grid, wave = [set(Image.open(f).convert('RGB').getdata()) for f in sys.argv[1:4]]
ok = bars == set(palette())
ok = ok and grid == {(0, 0, 0), (255, 255, 255)}
planes = {(r, g, b) for r in (0, 255) for g in (0, 255) for b in (0, 255)}
ok = ok and wave <= planes and len(wave) >= 6
print(len(bars), len(set(palette())), sorted(grid), sorted(wave))
sys.exit(0 if ok else 1)
)PY";
  const Result r = Shell(Python() + " -c " + Quote(colours) + " screens/dump-0001.png screens/dump-0002.png screens/dump-0003.png");
  EXPECT_EQ(r.status, 0) << r.out << r.err;

  ASSERT_EQ(Run("--bpp 1 --output mono.txt").status, 0);
  const std::vector<std::string> mono = Decode("mono.txt", "mono");
  ASSERT_EQ(mono.size(), 3u);
  for (const std::string& line : mono) EXPECT_NE(line.find("1 bit per pixel"), std::string::npos) << line;
}

// Dithering keeps the mean grey where plain thresholds give all or nothing;
// layout 3 scales a picture to fit 320 x 240, centred on black.
TEST_F(Trvsim, DitheringAndScalingToThePlanes) {
  const char* const make = R"PY(
from PIL import Image
for v in (64, 128, 191):
    Image.new('RGB', (64, 64), (v, v, v)).save('grey%d.png' % v)
Image.new('RGB', (160, 60), (255, 0, 0)).save('wide.png')
)PY";
  ASSERT_EQ(Shell(Python() + " -c " + Quote(make)).status, 0);
  ASSERT_EQ(Run("--bpp 1 --output plain.txt grey64.png grey128.png grey191.png").status, 0);
  ASSERT_EQ(Run("--bpp 1 --dither --output dither.txt grey64.png grey128.png grey191.png").status, 0);
  ASSERT_EQ(Run("--bpp 3 --dither --output planes.txt grey128.png").status, 0);
  ASSERT_EQ(Run("--bpp 3 --output wide.txt wide.png").status, 0);
  ASSERT_EQ(Decode("plain.txt", "plain").size(), 3u);
  ASSERT_EQ(Decode("dither.txt", "dither").size(), 3u);
  ASSERT_EQ(Decode("planes.txt", "planes").size(), 1u);
  ASSERT_EQ(Decode("wide.txt", "wide").size(), 1u);

  const char* const check = R"PY(
from PIL import Image
def dark(path):
    px = list(Image.open(path).convert('L').getdata())
    return sum(1 for p in px if p == 0) / len(px)
problems = []
for i, (grey, plain) in enumerate([(64, 1.0), (128, 0.0), (191, 0.0)], 1):
    want = 1 - grey / 255
    got = dark('dither/dump-%04d.png' % i)
    if abs(got - want) > 0.03: problems.append('dithered grey %d: %.3f dark, want %.3f' % (grey, got, want))
    got = dark('plain/dump-%04d.png' % i)
    if got != plain: problems.append('plain grey %d: %.3f dark, want %.3f' % (grey, got, plain))
im = Image.open('planes/dump-0001.png').convert('RGB')
for c in range(3):
    on = sum(1 for p in im.crop((50, 10, 270, 230)).getdata() if p[c] == 255) / (220 * 220)
    if abs(on - 0.5) > 0.03: problems.append('dithered planes channel %d: %.3f on' % (c, on))
wide = Image.open('wide/dump-0001.png').convert('RGB').load()
for y in range(240):
    want = (255, 0, 0) if 60 <= y < 180 else (0, 0, 0)
    row = set(wide[x, y] for x in range(320))
    if row != {want}: problems.append('scaled row %d: %s, want %s' % (y, sorted(row), want)); break
print('\n'.join(problems))
raise SystemExit(1 if problems else 0)
)PY";
  const Result r = Shell(Python() + " -c " + Quote(check));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// A receiver reads a height of 819 as 820 and sizes its buffer from
// width x height / 8: the header announces exactly the raster that follows,
// so the decoded picture is the one sent (white padding, never a frame error).
TEST_F(Trvsim, HeaderMatchesTheRasterAReceiverExpects) {
  const char* const make = R"PY(
from PIL import Image
Image.new('RGB', (3, 819), (0, 0, 0)).save('tall.png')
)PY";
  ASSERT_EQ(Shell(Python() + " -c " + Quote(make)).status, 0);
  for (const char* bpp : {"1", "8"}) {
    SCOPED_TRACE(bpp);
    ASSERT_EQ(Run(std::string("--bpp ") + bpp + " --output tall.txt tall.png").status, 0);
    const std::string stream = ReadFile(Path("tall.txt"));
    const std::string header = dumpframes::FrameStart(dumpframes::HeaderKeys(8, 820, std::stoi(bpp)));
    EXPECT_EQ(stream.compare(0, header.size(), header), 0) << stream.substr(0, 40);
    const size_t rasterBytes = std::string(bpp) == "1" ? 820 : 8 * 820;
    EXPECT_EQ(stream.size(), header.size() + 2 * rasterBytes + 6);
    const Result r = Shell(Quote(TrvdecodePath()) + " -o tall tall.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string check = std::string(R"PY(
from PIL import Image
im = Image.open('tall/dump-0001.png').convert('RGB')
black = (0, 0, 0) if )PY") + (std::string(bpp) == "1" ? "True" : "False") + R"PY( else (63, 63, 63)
bad = [(x, y) for y in range(820) for x in range(8)
       if im.getpixel((x, y)) != (black if x < 3 and y < 819 else (255, 255, 255))]
print(im.size, bad[:5])
raise SystemExit(1 if im.size != (8, 820) or bad else 0)
)PY";
    const Result pixels = Shell(Python() + " -c " + Quote(check));
    EXPECT_EQ(pixels.status, 0) << pixels.out << pixels.err;
  }
}

// Usage errors: a clear message, the hint, exit status 2, nothing sent.
TEST_F(Trvsim, UsageErrorsExitWithStatusTwo) {
  RandomPicture(8, 8, 1, "ok.png");
  WriteFile(Path("broken.png"), "not a picture");
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"ok.png", "say where the dumps go"},
      {"--pty a --port b ok.png", "give only one of --port, --pty and --output"},
      {"--pty a --output b ok.png", "give only one of"},
      {"--output o.txt --bpp 2 ok.png", "invalid layout '2'"},
      {"--output o.txt --bpp=x ok.png", "invalid layout 'x'"},
      {"--output o.txt --baud 0 ok.png", "invalid line rate '0'"},
      {"--output o.txt --baud 96k ok.png", "invalid line rate '96k'"},
      {"--output o.txt --count -1 ok.png", "invalid count '-1'"},
      {"--output o.txt --interval -2 ok.png", "invalid interval '-2'"},
      {"--output o.txt --interval 1,5 ok.png", "invalid interval '1,5'"},
      {"--output o.txt --count", "option --count needs a value"},
      {"--output o.txt --frobnicate ok.png", "unknown option '--frobnicate'"},
      {"--output o.txt --dither=yes ok.png", "option --dither takes no value"},
      {"--pty a --rtscts ok.png", "--rtscts applies to --port only"},
      {"--output o.txt --count 0 ok.png", "--count 0 with --output needs an --interval"},
      {"--output o.txt ok.png missing.png", "cannot read the picture missing.png"},
      {"--output o.txt broken.png", "cannot read the picture broken.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    struct stat st;
    EXPECT_NE(stat(Path("o.txt").c_str(), &st), 0) << "something was written";
    EXPECT_NE(lstat(Path("a").c_str(), &st), 0) << "a link was made";
  }
  const Result help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: trvsim [--port PATH | --pty LINK | --output FILE]", 0), 0u) << help.out;

  // Failures of the line itself are status 1.
  const Result unwritable = Run("--output no/such/dir/o.txt ok.png");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("cannot write no/such/dir/o.txt"), std::string::npos) << unwritable.err;
  const Result absent = Run("--port " + Path("no-such-device") + " ok.png");
  EXPECT_EQ(absent.status, 1);
  EXPECT_NE(absent.err.find("cannot open"), std::string::npos) << absent.err;
}

}  // namespace
