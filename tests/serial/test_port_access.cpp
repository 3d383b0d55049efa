// Who else uses a device: the console, other processes, lock files; and what
// the port leaves behind on the device. Real pseudo-terminals throughout; the
// console list and the lock directory are files of the test's own, never the
// system's.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "serial/port_access.h"
#include "serial/serialport.h"
#include "tests/common/pty.h"
#include "tests/common/test_files.h"
#include "tests/serial/port_test_support.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Another program with the device open: "sleep" with the device as its
// standard input.
class Holder {
 public:
  explicit Holder(const std::string& device) {
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (fd < 0) _exit(2);
      dup2(fd, 0);
      for (int other = 3; other < 1024; ++other) close(other);  // only what it opened
      execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
      _exit(3);
    }
    // Until it has become `sleep`, the child still holds every descriptor
    // of this process, the test's own device included.
    const std::string comm = "/proc/" + std::to_string(pid_) + "/comm";
    for (int i = 0; i < 500; ++i) {
      std::ifstream in(comm);
      std::string name;
      if (std::getline(in, name) && name == "sleep") break;
      usleep(10000);
    }
  }
  ~Holder() { Stop(); }
  pid_t pid() const { return pid_; }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The access paths of the whole process point into a directory of the test's
// own while the fixture lives.
class PortAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    ASSERT_FALSE(dir_.path().empty());
    saved_ = wxSerialPort::GetAccessPaths();
    paths_.activeConsoles = dir_.path() + "/console-active";
    paths_.lockDir = dir_.path() + "/lock";
    mkdir(paths_.lockDir.c_str(), 0755);
    WriteFile(paths_.activeConsoles, "tty0 ttyS0\n");
    wxSerialPort::SetAccessPaths(paths_);
  }
  void TearDown() override { wxSerialPort::SetAccessPaths(saved_); }

  // The pty's path below /dev, as the console list names devices.
  std::string KernelName() const { return pty_.path().substr(5); }
  std::string LockFile() const { return LockFilePath(paths_.lockDir, pty_.path()); }

  testpty::PtyPair pty_{/*raw=*/false};
  testfiles::ScopedTempDir dir_{"grabix-access"};
  SerialAccessPaths paths_;
  wxSerialPort port_;

 private:
  SerialAccessPaths saved_;
};

TEST_F(PortAccessTest, TheActiveConsoleIsRefusedUntouched) {
  termios before{};
  ASSERT_TRUE(pty_.Settings(before));
  WriteFile(paths_.activeConsoles, "tty0 " + KernelName() + "\n");
  wxSerialPort::SetAccessPaths(paths_);
  SerialSettings s = Instrument();
  errno = 0;
  EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, port_.Open(pty_.path().c_str(), &s));
  EXPECT_EQ(EBUSY, errno);
  EXPECT_EQ(SerialOpenRefusal::kConsole, port_.GetOpenRefusal().reason);
  EXPECT_EQ(pty_.path(), port_.GetOpenRefusal().devicePath);
  EXPECT_FALSE(port_.IsOpen());
  termios after{};
  ASSERT_TRUE(pty_.Settings(after));
  EXPECT_EQ(before.c_cflag, after.c_cflag);
  EXPECT_EQ(cfgetospeed(&before), cfgetospeed(&after));

  // Once the console list leaves it out, it opens.
  WriteFile(paths_.activeConsoles, "tty0\n");
  EXPECT_EQ(SERIAL_OPEN_OK, port_.Open(pty_.path().c_str(), &s));
  EXPECT_EQ(SerialOpenRefusal::kNone, port_.GetOpenRefusal().reason);

  // A link to the console is the console too.
  EXPECT_TRUE(IsActiveConsole(pty_.path(), KernelName()));
  const std::string link = dir_.path() + "/link";
  ASSERT_EQ(0, symlink(pty_.path().c_str(), link.c_str()));
  EXPECT_TRUE(IsActiveConsole(link, "tty0 " + KernelName()));
  EXPECT_FALSE(IsActiveConsole(link, "tty0 ttyS0"));
}

TEST_F(PortAccessTest, CloseGivesTheDeviceItsFormerSettingsBack) {
  termios before{};
  ASSERT_TRUE(pty_.Settings(before));
  SerialSettings s = Instrument();
  ASSERT_EQ(SERIAL_OPEN_OK, port_.Open(pty_.path().c_str(), &s));
  termios during{};
  ASSERT_TRUE(pty_.Settings(during));
  // The port really changed the line (raw, 115200, handshake) ...
  ASSERT_NE(before.c_lflag, during.c_lflag);
  ASSERT_TRUE(during.c_cflag & CRTSCTS);
  port_.SetBaudRate(38400);
  port_.Close();
  // ... and Close put every setting back.
  termios after{};
  ASSERT_TRUE(pty_.Settings(after));
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(before.c_cflag, after.c_cflag);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(cfgetispeed(&before), cfgetispeed(&after));
  EXPECT_EQ(cfgetospeed(&before), cfgetospeed(&after));
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(before.c_cc[i], after.c_cc[i]) << "c_cc[" << i << "]";
}

TEST_F(PortAccessTest, ADeviceAnotherProgramHoldsIsRefusedWithItsNameAndPid) {
  Holder other(pty_.path());
  ASSERT_TRUE(WaitFor([&] { return !FindPortHolders(pty_.path(), "/proc").empty(); }, 3000));
  const std::vector<PortHolder> holders = FindPortHolders(pty_.path(), "/proc");
  ASSERT_EQ(1u, holders.size());  // this process's own descriptor does not count
  EXPECT_EQ(other.pid(), holders[0].pid);
  EXPECT_TRUE(WaitFor([&] { return ProcessName(other.pid(), "/proc") == "sleep"; }, 3000));

  SerialSettings s = Instrument();
  errno = 0;
  EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, port_.Open(pty_.path().c_str(), &s));
  EXPECT_EQ(EBUSY, errno);
  const SerialOpenRefusal& why = port_.GetOpenRefusal();
  EXPECT_EQ(SerialOpenRefusal::kHeldByProcess, why.reason);
  EXPECT_EQ(other.pid(), why.pid);
  EXPECT_EQ("sleep", why.program);
  EXPECT_FALSE(Exists(LockFile()));  // a refused open leaves no lock behind

  other.Stop();
  EXPECT_EQ(SERIAL_OPEN_OK, port_.Open(pty_.path().c_str(), &s));
}

TEST_F(PortAccessTest, LockFilesAreWrittenHonouredAndStaleOnesReplaced) {
  EXPECT_EQ(paths_.lockDir + "/LCK.." + std::string("pts_") + pty_.path().substr(9), LockFile());
  SerialSettings s = Instrument();

  // Open writes this process's id in the usual form; Close removes it.
  ASSERT_EQ(SERIAL_OPEN_OK, port_.Open(pty_.path().c_str(), &s));
  char own[16];
  std::snprintf(own, sizeof own, "%10ld\n", static_cast<long>(getpid()));
  EXPECT_EQ(own, ReadFile(LockFile()));
  port_.Close();
  EXPECT_FALSE(Exists(LockFile()));

  // A lock of a living process keeps the port shut.
  Holder living("/dev/null");
  WriteFile(LockFile(), "     " + std::to_string(living.pid()) + "\n");
  errno = 0;
  EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, port_.Open(pty_.path().c_str(), &s));
  EXPECT_EQ(EBUSY, errno);
  EXPECT_EQ(SerialOpenRefusal::kLockFile, port_.GetOpenRefusal().reason);
  EXPECT_EQ(living.pid(), port_.GetOpenRefusal().pid);
  EXPECT_TRUE(Exists(LockFile()));  // not ours to remove

  // Once that process is gone the lock is stale and replaced.
  living.Stop();
  ASSERT_EQ(SERIAL_OPEN_OK, port_.Open(pty_.path().c_str(), &s));
  EXPECT_EQ(own, ReadFile(LockFile()));
  // A second port of this very process is kept out too.
  wxSerialPort second;
  EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, second.Open(pty_.path().c_str(), &s));
  port_.Close();
  EXPECT_FALSE(Exists(LockFile()));

  // Without a lock directory there is no lock, and the port opens.
  paths_.lockDir = dir_.path() + "/no-such-dir";
  wxSerialPort::SetAccessPaths(paths_);
  EXPECT_EQ(SERIAL_OPEN_OK, port_.Open(pty_.path().c_str(), &s));
}

TEST(PortAccess, LockFileContentsAndNames) {
  struct Case {
    std::string content;
    long pid;
  } cases[] = {
      {"      1234\n", 1234}, {"1234", 1234}, {"\t42 \n", 42}, {"", 0}, {"abc\n", 0},
      {std::string("\x39\x30\x00\x00", 4), 0},  // looks like digits: read as text "90"
      {std::string("\xd2\x04\x00\x00", 4), 1234},  // the old binary form
  };
  cases[5].pid = 90;
  for (const Case& c : cases) {
    SCOPED_TRACE("content \"" + c.content + "\"");
    EXPECT_EQ(c.pid, ParseLockPid(c.content));
  }
  EXPECT_EQ("/l/LCK..ttyUSB0", LockFilePath("/l", "/dev/ttyUSB0"));
  EXPECT_EQ("/l/LCK..odd", LockFilePath("/l", "/somewhere/odd"));
}

// A port named by a link (as /dev/serial/by-id/ names adapters) opens the
// device behind it, and its lock file carries the device's own name, the one
// other programs use.
TEST_F(PortAccessTest, APortNamedByALinkIsTheDeviceBehindIt) {
  const std::string link = dir_.path() + "/usb-Maker_Adapter_1234-if00-port0";
  ASSERT_EQ(0, symlink(pty_.path().c_str(), link.c_str()));
  SerialSettings s = Instrument();
  ASSERT_EQ(SERIAL_OPEN_OK, port_.Open(link.c_str(), &s));
  EXPECT_TRUE(Exists(LockFile()));
  ASSERT_TRUE(pty_.Send("via link"));
  EXPECT_EQ("via link", ReadPort(port_, 8));
  // The device is taken under either name.
  wxSerialPort second;
  EXPECT_EQ(SERIAL_OPEN_DEVICE_ERROR, second.Open(pty_.path().c_str(), &s));
  port_.Close();
  EXPECT_FALSE(Exists(LockFile()));
}

}  // namespace
