// The connection over a simulated instrument that comes and goes: trvsim
// makes a pseudo-terminal behind a link, is stopped (the adapter is pulled)
// and started again at the same link, while the main frame waits for the
// device and reconnects by itself.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/weakref.h>

#include "app/command_ids.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/test_files.h"

using frametest::Command;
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

// An instrument held back by the hardware handshake: it sends its dump the
// moment the program has set the line up (the master sees the slave's
// settings: the handshake on), not a moment later.
class SendsOnceTheLineIsUp {
 public:
  SendsOnceTheLineIsUp(testdump::PtyInstrument& pty, std::string bytes)
      : thread_([this, &pty, bytes = std::move(bytes)] {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
          termios t{};
          while (!stop_ && std::chrono::steady_clock::now() < until) {
            if (tcgetattr(pty.MasterFd(), &t) == 0 && (t.c_cflag & CRTSCTS)) {
              sent_ = pty.Write(bytes);
              return;
            }
          }
        }) {}
  ~SendsOnceTheLineIsUp() {
    stop_ = true;
    thread_.join();
  }
  bool Sent() const { return sent_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> sent_{false};
  std::thread thread_;
};

// Points `link` at `target`, replacing what it pointed at in one step.
bool RelinkTo(const std::string& link, const std::string& target) {
  const std::string fresh = link + ".new";
  std::remove(fresh.c_str());
  return symlink(target.c_str(), fresh.c_str()) == 0 && rename(fresh.c_str(), link.c_str()) == 0;
}

class ConnectionTest : public frametest::FrameFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    link = dir.path() + "/ttyTRV";
    context.connection.portName = wxString::FromUTF8(link);
    frame = OpenMainFrame();
  }

  // Opens `pty`'s port with every byte received going to `capturePath`.
  void OpenCapturing(const testdump::PtyInstrument& pty, const wxString& capturePath) {
    context.connection.portName = wxString::FromUTF8(pty.Path());
    context.connection.rawCapture = true;
    context.connection.rawCapturePath = capturePath;
    Command(frame, ID_OPEN_PORT);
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
// so in a notice and waits, reopens the port by itself, and receives again;
// the notice goes once the device is back.
TEST_F(ConnectionTest, ReconnectsWhenTheDeviceComesBack) {
  Trvsim sim;
  sim.Start(link);
  ASSERT_TRUE(guitest::WaitFor([&] { return Exists(link); }, 5000)) << "trvsim made no link";
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());
  ASSERT_TRUE(guitest::WaitFor([&] { return Received(3); }, 15000)) << Pictures();
  EXPECT_EQ(frame->GetConnection().GetLostNotice(), nullptr);

  sim.Stop();
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->GetConnection().GetLostNotice(); }, 5000))
      << "no notice of the lost device";
  wxWeakRef<wxDialog> notice = frame->GetConnection().GetLostNotice();
  EXPECT_FALSE(notice->IsModal());
  EXPECT_TRUE(frametest::NoticeText(notice).Contains("was lost")) << frametest::NoticeText(notice);
  EXPECT_TRUE(frametest::NoticeText(notice).Contains(wxString::FromUTF8(link)));
  EXPECT_FALSE(frame->IsPortOpen());
  EXPECT_TRUE(frame->IsWaitingForDevice());
  EXPECT_TRUE(StatusLine(frame).Contains(" waiting for the device...")) << StatusLine(frame);
  // The adapter is plugged in again while the notice is read.
  sim.Start(link);
  EXPECT_TRUE(guitest::WaitFor([&] { return Received(6); }, 15000)) << Pictures();
  EXPECT_TRUE(frame->IsPortOpen());
  EXPECT_FALSE(frame->IsWaitingForDevice());
  EXPECT_TRUE(StatusLine(frame).EndsWith(" connect")) << StatusLine(frame);
  EXPECT_TRUE(guitest::WaitFor([&] { return !notice; })) << "the notice outlived the loss";
  EXPECT_EQ(frame->GetConnection().GetLostNotice(), nullptr);
  EXPECT_EQ(frametest::OpenNotices(), 0);

  // A second loss says it in the status line only, and the reconnect works
  // the same.
  sim.Stop();
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsWaitingForDevice(); }, 5000));
  sim.Start(link);
  EXPECT_TRUE(guitest::WaitFor([&] { return Received(9); }, 15000)) << Pictures();
  EXPECT_TRUE(frame->IsPortOpen());
  EXPECT_EQ(frametest::OpenNotices(), 0);
}

// A dump the instrument starts the moment the port is open arrives whole:
// at every open, and when the device came back after it went away. The
// moment is a race, so it is run a few times.
TEST_F(ConnectionTest, ADumpSentAsThePortOpensArrivesWhole) {
  std::vector<testdump::Dump> sent;
  std::unique_ptr<testdump::PtyInstrument> pty;
  for (uint32_t round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    pty = std::make_unique<testdump::PtyInstrument>();
    ASSERT_TRUE(RelinkTo(link, pty->Path()));
    sent.push_back(testdump::RandomDump(64, 32, 8, 40 + round));
    SendsOnceTheLineIsUp instrument(*pty, sent.back().Encode());
    Command(frame, ID_OPEN_PORT);
    ASSERT_TRUE(frame->IsPortOpen());
    ASSERT_TRUE(guitest::WaitFor([&] { return instrument.Sent() && Received(sent.size()); }, 5000))
        << Pictures() << " pictures, sent " << instrument.Sent();
    Command(frame, ID_CLOSE_PORT);
    ASSERT_TRUE(guitest::WaitFor([&] { return !frame->IsPortOpen(); }, 5000));
  }

  // The device goes away while the port is open and comes back at the same
  // path, its instrument waiting for the line again.
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());
  for (uint32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    pty->CloseMaster();
    ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsWaitingForDevice(); }, 5000));
    pty = std::make_unique<testdump::PtyInstrument>();
    sent.push_back(testdump::RandomDump(64, 32, 8, 50 + round));
    SendsOnceTheLineIsUp instrument(*pty, sent.back().Encode());
    ASSERT_TRUE(RelinkTo(link, pty->Path()));
    ASSERT_TRUE(guitest::WaitFor([&] { return instrument.Sent() && Received(sent.size()); }, 5000))
        << Pictures() << " pictures, sent " << instrument.Sent();
    EXPECT_TRUE(frame->IsPortOpen());
  }
  const std::vector<ImageWindow*> windows = frame->GetPictureWindows();
  ASSERT_EQ(windows.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(frametest::ShowsDump(windows[i], sent[i], sent[i].raster.size()));
  }
}

// The raw capture holds exactly the bytes the instrument sent, written tick
// by tick (before the port closes), whatever they are.
TEST_F(ConnectionTest, TheRawCaptureHoldsEveryByteSent) {
  testdump::PtyInstrument pty;
  const std::string capture = dir.path() + "/line.cap";
  OpenCapturing(pty, wxString::FromUTF8(capture));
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

// A capture that cannot be written (the disk is full) is reported once, in
// a notice, and reception goes on.
TEST_F(ConnectionTest, AFailingCaptureIsReportedOnceAndReceptionGoesOn) {
  testdump::PtyInstrument pty;
  OpenCapturing(pty, "/dev/full");
  ASSERT_TRUE(frame->IsPortOpen());
  ASSERT_TRUE(pty.Write(testdump::RandomDump(64, 16, 8, 5).Encode()));
  EXPECT_TRUE(guitest::WaitFor([&] { return Received(1); }, 5000));
  // The notice comes with the tick that failed to write.
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->GetConnection().GetCaptureNotice(); }, 3000));
  wxDialog* notice = frame->GetConnection().GetCaptureNotice();
  EXPECT_FALSE(notice->IsModal());
  EXPECT_EQ(notice->GetTitle(), "Raw capture");
  EXPECT_TRUE(frametest::NoticeText(notice).Contains(
      "could not be written to the capture file\n/dev/full"))
      << frametest::NoticeText(notice);
  // Later failures add nothing while reception goes on.
  ASSERT_TRUE(pty.Write(testdump::RandomDump(64, 16, 8, 6).Encode()));
  EXPECT_TRUE(guitest::WaitFor([&] { return Received(2); }, 5000));
  guitest::Pump(300);
  EXPECT_EQ(frame->GetConnection().GetCaptureNotice(), notice);
  EXPECT_EQ(frametest::OpenNotices(), 1);
  EXPECT_TRUE(frame->IsPortOpen());
}

// The capture file is removed while the bytes come in: the user is told
// once, and what arrives from then on is in a new file at the same path.
TEST_F(ConnectionTest, ARemovedCaptureFileIsNoticedAndStartedAgain) {
  testdump::PtyInstrument pty;
  const std::string capture = dir.path() + "/line.cap";
  OpenCapturing(pty, wxString::FromUTF8(capture));
  ASSERT_TRUE(frame->IsPortOpen());
  const std::string before = testdump::RandomDump(64, 16, 8, 7).Encode();
  ASSERT_TRUE(pty.Write(before));
  ASSERT_TRUE(guitest::WaitFor([&] { return testfiles::ReadFile(capture) == before; }, 5000));

  ASSERT_EQ(0, unlink(capture.c_str()));
  // Sent in pieces over many ticks: every one of them must land in the new
  // file, and the user hears of the removal once.
  std::string after = testdump::RandomDump(64, 16, 8, 8).Encode();
  after += testdump::RandomDump(32, 8, 1, 9).Encode();
  pty.WriteAsync(after, 500, 20);
  ASSERT_TRUE(guitest::WaitFor(
      [&] { return pty.AsyncDone() && pty.Pending() == 0 && Received(3); }, 10000));
  EXPECT_TRUE(guitest::WaitFor([&] { return testfiles::ReadFile(capture) == after; }, 3000))
      << testfiles::ReadFile(capture).size() << " of " << after.size() << " bytes";
  wxDialog* notice = frame->GetConnection().GetCaptureNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->IsModal());
  EXPECT_TRUE(frametest::NoticeText(notice).Contains("was removed")) << frametest::NoticeText(notice);
  EXPECT_TRUE(frametest::NoticeText(notice).Contains(wxString::FromUTF8(capture)));
  EXPECT_EQ(frametest::OpenNotices(), 1);
  EXPECT_TRUE(frame->IsPortOpen());
}

}  // namespace
