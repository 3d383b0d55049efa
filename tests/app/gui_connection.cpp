// The connection over a simulated instrument that comes and goes: trvsim
// makes a pseudo-terminal behind a link, is stopped (the adapter is pulled)
// and started again at the same link, while the main frame waits for the
// device and reconnects by itself.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/test_files.h"

using frametest::Command;
using frametest::ExpectMessage;
using frametest::StatusLine;

namespace {

std::string TrvsimPath() {
  const char* bin = std::getenv("GRABIX_BINARY_DIR");
  return std::string(bin ? bin : "..") + "/trvsim";
}

// trvsim --pty LINK with the three built-in screens, monochrome and fast.
class Trvsim {
 public:
  ~Trvsim() { Stop(); }
  void Start(const std::string& link) {
    Stop();
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string path = TrvsimPath();
      execl(path.c_str(), path.c_str(), "--pty", link.c_str(), "--baud", "921600", "--bpp", "1",
            "--count", "1", "--interval", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // The instrument goes away: trvsim ends, its line hangs up and its link
  // goes.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class ConnectionTest : public frametest::FrameFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    link = dir.path() + "/ttyTRV";
    context.connection.portName = wxString::FromUTF8(link);
    frame = OpenMainFrame();
  }

  size_t Pictures() const { return frame->GetPictureWindows().size(); }
  // All dumps sent so far have arrived completely.
  bool Received(size_t pictures) const {
    return Pictures() == pictures && frame->GetCurrentImage() == nullptr;
  }

  testfiles::ScopedTempDir dir{"grabix-connection"};
  std::string link;
  MainFrame* frame = nullptr;
};

// The instrument goes away and comes back at the same path: the frame says
// it waits, reopens the port by itself, and receives again, also while the
// "Connection lost" message is still open.
TEST_F(ConnectionTest, ReconnectsWhenTheDeviceComesBack) {
  Trvsim sim;
  sim.Start(link);
  ASSERT_TRUE(guitest::WaitFor([&] { return Exists(link); }, 5000)) << "trvsim made no link";
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());
  ASSERT_TRUE(guitest::WaitFor([&] { return Received(3); }, 15000)) << Pictures();

  bool waitedWhileTold = false;
  bool receivedWhileTold = false;
  wxTEST_DIALOG(
      {
        sim.Stop();
        guitest::WaitFor([&] { return !frame->IsPortOpen(); }, 5000);
      },
      ExpectMessage("was lost", wxID_OK, 0, [&] {
        waitedWhileTold = frame->IsWaitingForDevice() &&
                          StatusLine(frame).Contains(" waiting for the device...");
        // The adapter is plugged in again while the message is read.
        sim.Start(link);
        receivedWhileTold = guitest::WaitFor([&] { return Received(6); }, 15000);
      }));
  EXPECT_TRUE(waitedWhileTold);
  EXPECT_TRUE(receivedWhileTold) << Pictures();
  EXPECT_TRUE(frame->IsPortOpen());
  EXPECT_FALSE(frame->IsWaitingForDevice());
  EXPECT_TRUE(StatusLine(frame).EndsWith(" connect")) << StatusLine(frame);

  // A second loss says it in the status line only: no message box (one
  // would fail the test), and the reconnect works the same.
  sim.Stop();
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsWaitingForDevice(); }, 5000));
  sim.Start(link);
  EXPECT_TRUE(guitest::WaitFor([&] { return Received(9); }, 15000)) << Pictures();
  EXPECT_TRUE(frame->IsPortOpen());
}

// The raw capture holds exactly the bytes the instrument sent, written tick
// by tick (before the port closes), whatever they are.
TEST_F(ConnectionTest, TheRawCaptureHoldsEveryByteSent) {
  testdump::PtyInstrument pty;
  const std::string capture = dir.path() + "/line.cap";
  context.connection.portName = wxString::FromUTF8(pty.Path());
  context.connection.rawCapture = true;
  context.connection.rawCapturePath = wxString::FromUTF8(capture);
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());

  std::string sent = "noise before\r\n";
  sent += testdump::RandomDump(64, 16, 8, 3).Encode();
  std::string junk;
  for (int b = 0; b < 256; ++b) junk += static_cast<char>(b);
  sent += junk;
  sent += testdump::RandomDump(32, 8, 1, 4).Encode();
  pty.WriteAsync(sent, 700, 5);
  ASSERT_TRUE(guitest::WaitFor(
      [&] { return pty.AsyncDone() && pty.Pending() == 0 && Received(2); }, 10000));
  // Flushed by the ticks while the port is still open.
  EXPECT_TRUE(guitest::WaitFor([&] { return testfiles::ReadFile(capture) == sent; }, 3000))
      << testfiles::ReadFile(capture).size() << " of " << sent.size() << " bytes";
  EXPECT_TRUE(frame->IsPortOpen());
}

// A capture that cannot be written (the disk is full) is reported once, and
// reception goes on.
TEST_F(ConnectionTest, AFailingCaptureIsReportedOnceAndReceptionGoesOn) {
  testdump::PtyInstrument pty;
  context.connection.portName = wxString::FromUTF8(pty.Path());
  context.connection.rawCapture = true;
  context.connection.rawCapturePath = "/dev/full";
  bool told = false;
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());
  wxTEST_DIALOG(
      {
        ASSERT_TRUE(pty.Write(testdump::RandomDump(64, 16, 8, 5).Encode()));
        guitest::WaitFor([&] { return Received(1); }, 5000);
        // The message comes after the tick that failed to write.
        guitest::WaitFor([&] { return told; }, 3000);
      },
      ExpectMessage("could not be written to the capture file\n/dev/full", wxID_OK, 0,
                    [&] { told = true; }));
  EXPECT_TRUE(told);
  // Later failures say nothing (a second message would fail the test).
  ASSERT_TRUE(pty.Write(testdump::RandomDump(64, 16, 8, 6).Encode()));
  EXPECT_TRUE(guitest::WaitFor([&] { return Received(2); }, 5000));
  // Time for a second message to come, which must not.
  guitest::Pump(300);
  EXPECT_TRUE(frame->IsPortOpen());
}

}  // namespace
