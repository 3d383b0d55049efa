// The receive loop end to end: the main frame with its real 50 ms timer reads
// a pseudo-terminal whose master side plays the instrument. Dumps arrive in
// blocks of many sizes across ticks; pictures are compared pixel by pixel
// with colours computed from the layout rules.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cerrno>
#include <fstream>

#include <poll.h>
#include <termios.h>
#include <sys/file.h>

#include <wx/button.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "app/command_ids.h"
#include "app/receive_timer.h"
#include "serial/serialport.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/test_files.h"

using frametest::Command;
using frametest::ExpectMessage;
using frametest::Gauge;
using frametest::ShowsDump;
using frametest::StatusLine;
using testdump::Dump;

namespace {

class ReceiveTest : public frametest::FrameFixture {
 protected:
  void SetUp() override {
    frame = OpenMainFrame();
    context.connection.portName = wxString::FromUTF8(pty.Path());
  }

  void Connect() {
    Command(frame, ID_OPEN_PORT);
    ASSERT_TRUE(frame->IsPortOpen());
  }

  size_t WindowCount() const { return frame->GetPictureWindows().size(); }

  // Pumps events until `n` more receive ticks have run. False when they did
  // not come within the time.
  bool WaitTicks(int n) {
    int ticks = 0;
    auto count = [&ticks](wxUpdateUIEvent& e) {
      ++ticks;
      e.Skip();
    };
    frame->Bind(wxEVT_UPDATE_UI, count, ID_RECEIVE_TICK);
    const bool ran = guitest::WaitFor([&] { return ticks >= n; });
    frame->Unbind(wxEVT_UPDATE_UI, count, ID_RECEIVE_TICK);
    return ran;
  }
  ImageWindow* Newest() const {
    const auto all = frame->GetPictureWindows();
    return all.empty() ? nullptr : all.back();
  }

  // Waits until the dump that was sent last has been taken in completely.
  bool WaitComplete(size_t windowsExpected) {
    return guitest::WaitFor(
        [&] { return WindowCount() == windowsExpected && !frame->GetCurrentImage() && pty.Pending() == 0; },
        5000);
  }

  // Writes `d` in pieces of the given sizes (cycled). After every piece that
  // reaches into the data it waits until the picture holds exactly the bytes
  // sent so far, and records them with the gauge.
  std::vector<std::pair<uint32_t, int>> SendInPieces(const Dump& d, const std::vector<size_t>& sizes) {
    const std::string wire = d.Encode();
    const size_t dataStart = d.Header().size();
    const size_t dataEnd = dataStart + 2 * d.raster.size();
    std::vector<std::pair<uint32_t, int>> gauge;
    size_t at = 0;
    for (size_t k = 0; at < wire.size(); ++k) {
      const size_t n = std::min(sizes[k % sizes.size()], wire.size() - at);
      EXPECT_TRUE(pty.Write(wire.substr(at, n)));
      at += n;
      if (at < dataStart || at == wire.size()) continue;
      const uint32_t bytes = static_cast<uint32_t>((std::min(at, dataEnd) - dataStart) / 2);
      EXPECT_TRUE(guitest::WaitFor([&] {
        ImageWindow* w = frame->GetCurrentImage();
        return w && w->GetPicture().Filled() == bytes;
      })) << "picture did not reach " << bytes << " bytes";
      gauge.emplace_back(bytes, Gauge(frame));
    }
    return gauge;
  }

  testdump::PtyInstrument pty;
  MainFrame* frame = nullptr;
};

TEST_F(ReceiveTest, StatusLineFollowsTheConnection) {
  const wxString port = context.connection.portName;
  // Straight after start-up, before anything was changed.
  EXPECT_EQ(StatusLine(frame), "8N1 115200 com1 disconnect");

  context.connection.olderModel = true;
  Connect();
  EXPECT_EQ(StatusLine(frame), "8N1 38400 " + port + " connect");
  EXPECT_EQ(context.connection.baudRate, 38400);
  EXPECT_EQ(frame->GetPort()->GetSettings().baudRate, 38400);

  // Open again while open: the line is redrawn, the port is not reopened.
  frame->SetStatusText("", 0);
  Command(frame, ID_OPEN_PORT);
  EXPECT_TRUE(frame->IsPortOpen());
  EXPECT_EQ(StatusLine(frame), "8N1 38400 " + port + " connect");

  // Closing drains the line from the ticks first, and says so meanwhile.
  Command(frame, ID_CLOSE_PORT);
  EXPECT_EQ(StatusLine(frame), "8N1 38400 " + port + " closing the connection...");
  EXPECT_TRUE(guitest::WaitFor([&] { return !frame->IsPortOpen(); }, 3000));
  EXPECT_EQ(StatusLine(frame), "8N1 38400 " + port + " disconnect");

  context.connection.olderModel = false;
  Command(frame, ID_TOGGLE_PORT);
  EXPECT_TRUE(frame->IsPortOpen());
  EXPECT_EQ(StatusLine(frame), "8N1 115200 " + port + " connect");
  Command(frame, ID_TOGGLE_PORT);
  EXPECT_TRUE(guitest::WaitFor([&] { return !frame->IsPortOpen(); }, 3000));
  EXPECT_EQ(StatusLine(frame), "8N1 115200 " + port + " disconnect");
}

TEST_F(ReceiveTest, APortThatCannotBeOpenedIsReported) {
  context.connection.portName = "/dev/grabix-no-such-port";
  const wxString before = StatusLine(frame);
  wxTEST_DIALOG(Command(frame, ID_OPEN_PORT),
                ExpectMessage("Cannot open /dev/grabix-no-such-port\nPlease check the parameter\n"
                              "for the connection!\n\nDevice: /dev/grabix-no-such-port\n"
                              "There is no such device.",
                              wxID_OK));
  EXPECT_FALSE(frame->IsPortOpen());
  EXPECT_EQ(StatusLine(frame), before);

  // The toolbar's toggle fails quietly.
  Command(frame, ID_TOGGLE_PORT);
  EXPECT_FALSE(frame->IsPortOpen());
  EXPECT_EQ(StatusLine(frame), before);
}

// Each layout arrives in pieces of many sizes across ticks: one window per
// dump titled with the counter, the gauge follows the received share and
// drops to 0 at the end, and the bitmap holds exactly the dump's pixels.
TEST_F(ReceiveTest, DumpsArrivingOverManyTicksEachGetTheirWindow) {
  Connect();
  struct Case {
    int width, height, bpp;
    std::vector<size_t> pieces;
  };
  const Case cases[] = {
      {64, 40, 1, {1, 7, 100, 33}},
      {320, 240, 3, {1024, 3000, 500, 1}},
      {90, 61, 8, {200, 1, 1023, 2, 777}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
    const Dump d = testdump::RandomDump(c.width, c.height, c.bpp, 100u + c.bpp);
    const int32_t number = frame->GetNextPictureNumber();
    const size_t before = WindowCount();

    const auto gauge = SendInPieces(d, c.pieces);
    ASSERT_TRUE(WaitComplete(before + 1));

    ImageWindow* w = Newest();
    EXPECT_EQ(w->GetTitle(), wxString::Format("%d unnamed", number));
    EXPECT_EQ(frame->GetActiveChild(), w);
    EXPECT_TRUE(ShowsDump(w, d, d.raster.size()));
    EXPECT_EQ(Gauge(frame), 0);
    // While the data arrived the gauge showed the received share.
    ASSERT_GT(gauge.size(), 3u);
    for (const auto& [bytes, percent] : gauge)
      EXPECT_EQ(percent, static_cast<int>(uint64_t{bytes} * 100 / d.ByteSize())) << bytes << " bytes";
    EXPECT_GT(gauge[gauge.size() / 2].second, 0);
  }
  EXPECT_EQ(WindowCount(), 3u);
}

// What follows a finished dump in the same block is the next dump: nothing
// of it may be lost, also when a dump starts and ends inside one block.
TEST_F(ReceiveTest, DumpsBackToBackAllAppear) {
  Connect();
  const Dump small1 = testdump::RandomDump(16, 8, 1, 7);
  const Dump small2 = testdump::RandomDump(24, 4, 8, 8);
  const Dump large = testdump::RandomDump(40, 30, 8, 9);  // spans three blocks
  const int32_t number = frame->GetNextPictureNumber();

  ASSERT_TRUE(pty.Write(small1.Encode() + "noise" + small2.Encode() + large.Encode() + small1.Encode()));
  ASSERT_TRUE(WaitComplete(4));
  const auto windows = frame->GetPictureWindows();
  const Dump* expected[] = {&small1, &small2, &large, &small1};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(windows[i]->GetTitle(), wxString::Format("%d unnamed", number + static_cast<int>(i)));
    EXPECT_TRUE(ShowsDump(windows[i], *expected[i], expected[i]->raster.size()));
  }
  EXPECT_EQ(Gauge(frame), 0);
}

// A valid header may announce no raster at all (2 x 2 at one bit per pixel).
TEST_F(ReceiveTest, ADumpWithAnEmptyRasterIsHarmless) {
  Connect();
  Dump d;
  d.width = 2;
  d.height = 2;
  d.bitsPerPixel = 1;
  ASSERT_EQ(d.ByteSize(), 0u);
  ASSERT_TRUE(pty.Write(d.Header()));
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->GetCurrentImage() != nullptr; }));
  ASSERT_TRUE(pty.Write(d.Trailer()));
  ASSERT_TRUE(WaitComplete(1));
  EXPECT_TRUE(ShowsDump(Newest(), d, 0));
  EXPECT_EQ(Gauge(frame), 0);
}

TEST_F(ReceiveTest, AFrameErrorHalfWayKeepsThePartialPicture) {
  Connect();
  const Dump d = testdump::RandomDump(64, 32, 8, 11);  // 2048 bytes
  const std::string wire = d.Encode();
  const size_t half = d.Header().size() + 2 * 1000;
  ASSERT_TRUE(pty.Write(wire.substr(0, half)));
  ASSERT_TRUE(guitest::WaitFor([&] {
    return frame->GetCurrentImage() && frame->GetCurrentImage()->GetPicture().Filled() == 1000;
  }));
  ImageWindow* partial = frame->GetCurrentImage();
  const wxString title = partial->GetTitle();
  EXPECT_EQ(Gauge(frame), 1000 * 100 / 2048);

  ASSERT_TRUE(pty.Write("\r"));  // breaks the frame
  ASSERT_TRUE(WaitComplete(1));
  EXPECT_EQ(Gauge(frame), 1000 * 100 / 2048);
  EXPECT_TRUE(ShowsDump(partial, d, 1000));
  // It says that it is incomplete, and it is not a saved picture.
  EXPECT_EQ(partial->GetTitle(), title + " (incomplete)");
  EXPECT_FALSE(partial->IsSaved());

  const Dump next = testdump::RandomDump(30, 20, 8, 12);
  ASSERT_TRUE(pty.Write(next.Encode()));
  ASSERT_TRUE(WaitComplete(2));
  EXPECT_NE(Newest(), partial);
  EXPECT_TRUE(ShowsDump(Newest(), next, next.raster.size()));
  EXPECT_TRUE(ShowsDump(partial, d, 1000));
}

// Cancel in the status bar, clicked for real, is about the picture being
// received, whichever window is in front: it asks about closing that one
// (it cannot be saved yet); Yes closes it and nothing more is drawn, No lets
// the reception go on. The older picture is neither asked about nor closed.
// With nothing arriving the button is off.
TEST_F(ReceiveTest, CancelClosesOnlyThePictureBeingReceived) {
  Connect();
  wxButton* cancel = frame->GetReceiveStatusBar()->GetCancelButton();
  const struct {
    const char* what;
    bool olderInFront;
    bool olderSaved;
    int answer;
  } cases[] = {
      {"new picture in front, No", false, false, wxID_NO},
      {"saved older picture in front, Yes", true, true, wxID_YES},
      {"unsaved older picture in front, No", true, false, wxID_NO},
  };
  uint32_t seed = 13;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wxWeakRef<ImageWindow> older = frametest::AddPicture(frame, testdump::RandomDump(16, 8, 1, ++seed));
    older->SetSaved(c.olderSaved);
    ASSERT_TRUE(WaitTicks(1));
    EXPECT_FALSE(cancel->IsEnabled());

    const Dump d = testdump::RandomDump(64, 32, 8, ++seed);
    const std::string wire = d.Encode();
    const size_t half = d.Header().size() + 2 * 700;
    ASSERT_TRUE(pty.Write(wire.substr(0, half)));
    ASSERT_TRUE(guitest::WaitFor([&] {
      return frame->GetCurrentImage() && frame->GetCurrentImage()->GetPicture().Filled() == 700;
    }));
    wxWeakRef<ImageWindow> w = frame->GetCurrentImage();
    ASSERT_NE(w.get(), older.get());
    ASSERT_GT(Gauge(frame), 0);
    EXPECT_TRUE(guitest::WaitFor([&] { return cancel->IsEnabled(); }));
    if (c.olderInFront) {
      older->Activate();
      guitest::WaitFor([&] { return frame->GetActiveChild() == older.get(); });
      ASSERT_EQ(frame->GetActiveChild(), older.get());
    }
    // The status line shows the details of the picture in front, and the
    // fields (the Cancel button's among them) have moved to fit them.
    ASSERT_TRUE(guitest::WaitFor([&] {
      return frame->GetStatusBar()
          ->GetStatusText(frame->GetPictureInfoField())
          .StartsWith(c.olderInFront ? "16 x 8," : "64 x 32,");
    }));
    guitest::Pump(50);

    const size_t windows = WindowCount();
    const wxRect r = cancel->GetScreenRect();
    bool asked = false;
    wxTEST_DIALOG(
        {
          wxUIActionSimulator sim;
          guitest::MovePointerTo(sim, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
          sim.MouseClick();
          guitest::WaitFor([&] { return asked; }, 3000);
        },
        ExpectMessage("This is an unsaved image!", c.answer, 0, [&] { asked = true; }));
    ASSERT_TRUE(asked);
    EXPECT_FALSE(guitest::WaitFor([&] { return !older; }, 50));
    wxTheApp->ProcessIdle();
    ASSERT_TRUE(older) << "the older picture was closed";

    ASSERT_TRUE(pty.Write(wire.substr(half)));
    if (c.answer == wxID_NO) {
      EXPECT_FALSE(frame->IsReceiveCancelled());
      ASSERT_TRUE(WaitComplete(windows));
      ASSERT_TRUE(w);
      EXPECT_TRUE(ShowsDump(w, d, d.raster.size()));  // drawn to the end
      w->SetSaved(true);
    } else {
      EXPECT_TRUE(guitest::WaitFor([&] { return !w; }));
      EXPECT_EQ(Gauge(frame), 0);
      ASSERT_TRUE(guitest::WaitFor([&] { return pty.Pending() == 0; }));
      EXPECT_FALSE(guitest::WaitFor([&] { return WindowCount() != windows - 1; }, 150));
      EXPECT_EQ(WindowCount(), windows - 1);  // the rest opened no window
    }
    EXPECT_EQ(Gauge(frame), 0);
    EXPECT_TRUE(ShowsDump(older, testdump::RandomDump(16, 8, 1, seed - 1), 16));
    EXPECT_TRUE(guitest::WaitFor([&] { return !cancel->IsEnabled(); }));
    older->SetSaved(true);
  }

  const Dump next = testdump::RandomDump(20, 10, 8, 99);
  const size_t before = WindowCount();
  ASSERT_TRUE(pty.Write(next.Encode()));
  ASSERT_TRUE(WaitComplete(before + 1));
  EXPECT_TRUE(ShowsDump(Newest(), next, next.raster.size()));
}

// Save As while the dump still arrives writes what has come so far and
// names the window after the file, but the picture stays unsaved: the rest
// changes it, so quitting asks until it is saved complete.
TEST_F(ReceiveTest, APictureSavedHalfWayStaysUnsavedUntilSavedComplete) {
  Connect();
  const testfiles::ScopedTempDir temp("grabix-receive");
  const Dump d = testdump::RandomDump(64, 32, 8, 40);  // 2048 bytes
  const std::string wire = d.Encode();
  const size_t half = d.Header().size() + 2 * 1024;
  ASSERT_TRUE(pty.Write(wire.substr(0, half)));
  ASSERT_TRUE(guitest::WaitFor([&] {
    return frame->GetCurrentImage() && frame->GetCurrentImage()->GetPicture().Filled() == 1024;
  }));
  ImageWindow* w = frame->GetCurrentImage();

  const std::string path = temp.path() + "/half.png";
  wxTEST_DIALOG(frametest::Command(frame, ID_SAVE_AS),
                guitest::ExpectFileDialog(wxString::FromUTF8(path)));
  EXPECT_EQ(w->GetTitle(), wxString::FromUTF8(path));
  EXPECT_FALSE(w->IsSaved());
  // The file holds the upper half (16 of 32 rows) and white below, as an
  // independent reader sees it.
  const std::string probe =
      testfiles::Python() +
      " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
      "print(im.format, im.size[0], im.size[1], *im.convert('RGB').getpixel((5, 0)), "
      "*im.convert('RGB').getpixel((5, 31)))\" " +
      testfiles::Quote(path);
  std::string seen;
  if (FILE* p = popen(probe.c_str(), "r")) {
    char line[128] = {0};
    if (fgets(line, sizeof line, p)) seen = line;
    pclose(p);
  }
  const testdump::Colour top = testdump::ExpectedPixel(d, 5, 0, 1024);
  EXPECT_EQ(seen, "PNG 64 32 " + std::to_string(top.r) + " " + std::to_string(top.g) + " " +
                      std::to_string(top.b) + " 255 255 255\n");

  const struct {
    const char* when;
    std::function<void()> step;
  } stages[] = {
      {"half way", [] {}},
      {"complete", [&] {
         ASSERT_TRUE(pty.Write(wire.substr(half)));
         ASSERT_TRUE(WaitComplete(1));
         EXPECT_TRUE(ShowsDump(w, d, d.raster.size()));
       }},
  };
  for (const auto& stage : stages) {
    SCOPED_TRACE(stage.when);
    stage.step();
    EXPECT_FALSE(w->IsSaved());
    wxTEST_DIALOG(frametest::Command(frame, ID_EXIT), ExpectMessage("Really quit?", wxID_NO));
    EXPECT_FALSE(guitest::WaitFor([&] { return frame->IsBeingDeleted(); }, 30));
    wxTheApp->ProcessIdle();
    ASSERT_FALSE(frame->IsBeingDeleted());
  }

  // Saved again once complete: quitting asks nothing (the strict hook
  // would fail on a question).
  wxTEST_DIALOG(frametest::Command(frame, ID_SAVE_AS),
                guitest::ExpectFileDialog(wxString::FromUTF8(path)));
  EXPECT_TRUE(w->IsSaved());
  wxWeakRef<MainFrame> alive = frame;
  frametest::Command(frame, ID_EXIT);
  EXPECT_TRUE(guitest::WaitFor([&] {
    wxTheApp->ProcessIdle();
    return !alive;
  }, 3000));
}

// Closing the receiving window (Yes) leaves nothing that could be drawn into;
// the rest of the dump is parsed but opens no window of its own.
TEST_F(ReceiveTest, ClosingTheReceivingWindowStopsTheDrawing) {
  Connect();
  const Dump d = testdump::RandomDump(64, 32, 8, 15);
  const std::string wire = d.Encode();
  const size_t half = d.Header().size() + 2 * 900;
  ASSERT_TRUE(pty.Write(wire.substr(0, half)));
  ASSERT_TRUE(guitest::WaitFor([&] {
    return frame->GetCurrentImage() && frame->GetCurrentImage()->GetPicture().Filled() == 900;
  }));
  wxWeakRef<ImageWindow> w = frame->GetCurrentImage();
  wxTEST_DIALOG(w->Close(), ExpectMessage("Really close?", wxID_YES));
  ASSERT_TRUE(guitest::WaitFor([&] { return !w; }));
  EXPECT_EQ(frame->GetCurrentImage(), nullptr);
  EXPECT_EQ(Gauge(frame), 0);

  const int32_t number = frame->GetNextPictureNumber();
  ASSERT_TRUE(pty.Write(wire.substr(half)));
  ASSERT_TRUE(guitest::WaitFor([&] { return pty.Pending() == 0; }));
  EXPECT_FALSE(guitest::WaitFor([&] { return WindowCount() != 0; }, 150));
  EXPECT_EQ(WindowCount(), 0u);
  EXPECT_EQ(frame->GetNextPictureNumber(), number);

  const Dump next = testdump::RandomDump(20, 10, 1, 16);
  ASSERT_TRUE(pty.Write(next.Encode()));
  ASSERT_TRUE(WaitComplete(1));
  EXPECT_EQ(Newest()->GetTitle(), wxString::Format("%d unnamed", number));
  EXPECT_TRUE(ShowsDump(Newest(), next, next.raster.size()));
}

TEST_F(ReceiveTest, ClosingAnOlderWindowAlsoStopsTheCurrentDrawing) {
  Connect();
  const Dump first = testdump::RandomDump(16, 8, 1, 17);
  ASSERT_TRUE(pty.Write(first.Encode()));
  ASSERT_TRUE(WaitComplete(1));
  wxWeakRef<ImageWindow> older = Newest();

  const Dump d = testdump::RandomDump(50, 20, 8, 18);
  const std::string wire = d.Encode();
  const size_t half = d.Header().size() + 2 * 400;
  ASSERT_TRUE(pty.Write(wire.substr(0, half)));
  ASSERT_TRUE(guitest::WaitFor([&] {
    return frame->GetCurrentImage() && frame->GetCurrentImage()->GetPicture().Filled() == 400;
  }));
  ImageWindow* current = frame->GetCurrentImage();
  older->SetSaved(true);
  older->Close();  // saved: no question
  ASSERT_TRUE(guitest::WaitFor([&] { return !older; }));
  EXPECT_TRUE(frame->IsReceiveCancelled());

  ASSERT_TRUE(pty.Write(wire.substr(half)));
  ASSERT_TRUE(WaitComplete(1));
  EXPECT_TRUE(ShowsDump(current, d, 400));
}

// The instrument goes away in the middle of a dump: the connection closes at
// once (no drain), the user is told, the pictures stay, and the frame waits
// for the device to come back.
TEST_F(ReceiveTest, ALostDeviceClosesTheConnection) {
  Connect();
  const Dump d = testdump::RandomDump(64, 32, 8, 19);
  const std::string wire = d.Encode();
  ASSERT_TRUE(pty.Write(wire.substr(0, d.Header().size() + 2 * 500)));
  ASSERT_TRUE(guitest::WaitFor([&] {
    return frame->GetCurrentImage() && frame->GetCurrentImage()->GetPicture().Filled() == 500;
  }));
  ImageWindow* w = frame->GetCurrentImage();

  const auto start = std::chrono::steady_clock::now();
  pty.CloseMaster();
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->GetConnection().GetLostNotice(); }, 3000));
  const auto untilTold = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(frame->IsPortOpen());
  EXPECT_TRUE(frametest::NoticeText(frame->GetConnection().GetLostNotice()).Contains("was lost"));
  // Closed without the drain loop, which takes half a second at least.
  EXPECT_LT(untilTold, std::chrono::milliseconds(450));
  // While the notice is read, ticks go on firing; they must not run the loop
  // again (no second notice).
  guitest::Pump(300);
  EXPECT_EQ(frametest::OpenNotices(), 1);
  // The cut-off picture does not pass for a finished one.
  EXPECT_TRUE(StatusLine(frame).Contains(" waiting for the device...; ")) << StatusLine(frame);
  EXPECT_TRUE(frame->IsWaitingForDevice());
  EXPECT_TRUE(StatusLine(frame).EndsWith("is incomplete")) << StatusLine(frame);
  EXPECT_EQ(frame->GetCurrentImage(), nullptr);
  ASSERT_EQ(WindowCount(), 1u);
  EXPECT_EQ(Newest(), w);
  EXPECT_TRUE(w->GetTitle().EndsWith("(incomplete)")) << w->GetTitle();
  EXPECT_TRUE(ShowsDump(w, d, 500));
  EXPECT_TRUE(WaitTicks(4));  // later ticks find the port closed and do nothing
}

// An instrument that sends one endless dump (a large picture, paced at about
// 100 kB/s) until told to stop; it never blocks, so it stops at once.
class EndlessSender {
 public:
  explicit EndlessSender(testdump::PtyInstrument& pty)
      : wire_(testdump::RandomDump(640, 480, 8, 77).Encode()) {
    thread_ = std::thread([this, master = pty.MasterFd()] {
      size_t at = 0;
      while (!stop_) {
        pollfd p = {master, POLLOUT, 0};
        if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLOUT)) continue;
        const size_t n = std::min<size_t>(1024, wire_.size() - at);
        const ssize_t put = write(master, wire_.data() + at, n);
        if (put > 0) at += static_cast<size_t>(put);
        if (at >= wire_.size()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  ~EndlessSender() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::string wire_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Close COM while the instrument keeps sending: the command returns at once,
// the window goes on working (timers fire, repaints happen) while the line is
// drained, the port is closed within the bound, and the cut-off picture says
// it is incomplete.
TEST_F(ReceiveTest, ClosingWhileTheInstrumentSendsNeverFreezesTheWindow) {
  Connect();
  EndlessSender sender(pty);
  ASSERT_TRUE(guitest::WaitFor(
      [&] { return frame->GetCurrentImage() && frame->GetCurrentImage()->GetPicture().Filled() > 2000; }));
  wxWeakRef<ImageWindow> cut = frame->GetCurrentImage();
  const wxString title = cut->GetTitle();

  Command(frame, ID_CLOSE_PORT);
  // Control is back while the port is still being drained.
  EXPECT_TRUE(frame->IsPortOpen());
  EXPECT_TRUE(frame->IsPortClosing());
  EXPECT_TRUE(StatusLine(frame).Contains(" closing the connection...")) << StatusLine(frame);
  auto* plug = dynamic_cast<awxToggleButton*>(frame->FindWindow(ID_TOGGLE_PORT));
  ASSERT_NE(plug, nullptr);
  EXPECT_FALSE(plug->IsButtonEnabled());  // the plug shows that it cannot be switched now

  int timerTicks = 0;
  int paints = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++timerTicks; });
  timer.Start(20);
  cut->GetCanvas()->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
    ++paints;
    e.Skip();
  });
  int paintsWhileClosing = 0;
  int ticksWhileClosing = 0;
  EXPECT_TRUE(guitest::WaitFor(
      [&] {
        if (frame->IsPortClosing()) {
          paintsWhileClosing = paints;
          ticksWhileClosing = timerTicks;
          cut->GetCanvas()->Refresh();
        }
        return !frame->IsPortOpen();
      },
      Connection::kMaxDrainMs + 500));
  timer.Stop();
  sender.Stop();
  EXPECT_FALSE(frame->IsPortOpen());
  EXPECT_GT(ticksWhileClosing, 3);
  EXPECT_GT(paintsWhileClosing, 1);

  EXPECT_TRUE(plug->IsButtonEnabled());
  EXPECT_FALSE(plug->IsToggled());
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->GetTitle(), title + " (incomplete)");
  EXPECT_FALSE(cut->IsReceiving());
  EXPECT_TRUE(StatusLine(frame).EndsWith(" disconnect; picture \"" + title + "\" is incomplete"))
      << StatusLine(frame);
  // Opening again clears the note.
  Connect();
  EXPECT_TRUE(StatusLine(frame).EndsWith(" connect")) << StatusLine(frame);
}

// A line that brings dumps faster than the program takes them in: the window
// goes on answering (its timers fire) while they pour in, and the dumps still
// arrive.
TEST_F(ReceiveTest, ALineFasterThanTheProgramLeavesTheWindowAnswering) {
  Connect();
  std::string burst;
  for (uint32_t i = 0; i < 64; ++i) burst += testdump::RandomDump(16, 16, 8, 900 + i).Encode();
  std::atomic<bool> flooding{true};
  std::thread flood([&, master = pty.MasterFd()] {
    // The burst is whole dumps, so the stream may wrap around at its end.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    size_t at = 0;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p = {master, POLLOUT, 0};
      if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLOUT)) continue;
      const ssize_t put = write(master, burst.data() + at, burst.size() - at);
      if (put > 0) at = (at + static_cast<size_t>(put)) % burst.size();
    }
    flooding = false;
  });
  int beats = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (flooding) ++beats;
  });
  timer.Start(20);
  EXPECT_TRUE(guitest::WaitFor([&] { return !flooding; }, 10000));
  timer.Stop();
  flood.join();
  EXPECT_GE(beats, 5) << "a 20 ms timer fired " << beats << " times in 1.5 s of input";
  EXPECT_GT(WindowCount(), 10u);
}

// Quit while the instrument keeps sending: the program still ends, after a
// bounded drain.
TEST_F(ReceiveTest, QuitWhileTheInstrumentSendsEndsTheProgram) {
  Connect();
  EndlessSender sender(pty);
  ASSERT_TRUE(guitest::WaitFor(
      [&] { return frame->GetCurrentImage() && frame->GetCurrentImage()->GetPicture().Filled() > 2000; }));
  wxWeakRef<MainFrame> alive = frame;
  wxTEST_DIALOG(Command(frame, ID_EXIT), ExpectMessage("Really quit?", wxID_YES));
  EXPECT_TRUE(guitest::WaitFor(
      [&] {
        wxTheApp->ProcessIdle();
        return !alive;
      },
      Connection::kMaxDrainMs + 1000));
  sender.Stop();
  frame = nullptr;
  // The device is free again.
  EXPECT_EQ(flock(pty.SlaveFd(), LOCK_EX | LOCK_NB), 0);
}

// The active console is refused with its reason (the console list is the
// test's own file naming the pseudo-terminal), and the device is untouched.
TEST_F(ReceiveTest, TheSystemConsoleIsNeverOpened) {
  testfiles::ScopedTempDir dir("grabix-console");
  const SerialAccessPaths saved = wxSerialPort::GetAccessPaths();
  SerialAccessPaths paths = saved;
  paths.activeConsoles = dir.path() + "/active";
  std::ofstream(paths.activeConsoles) << "tty0 " << pty.Path().substr(5) << "\n";
  wxSerialPort::SetAccessPaths(paths);
  termios before{};
  ASSERT_EQ(0, tcgetattr(pty.SlaveFd(), &before));
  wxTEST_DIALOG(Command(frame, ID_OPEN_PORT),
                ExpectMessage("Device: " + wxString::FromUTF8(pty.Path()) +
                                  "\nThe device is the system console",
                              wxID_OK));
  wxSerialPort::SetAccessPaths(saved);
  EXPECT_FALSE(frame->IsPortOpen());
  termios after{};
  ASSERT_EQ(0, tcgetattr(pty.SlaveFd(), &after));
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  EXPECT_EQ(before.c_cflag, after.c_cflag);
}

// The reasons the user reads for each failure the system reports.
TEST(OpenFailureReasons, EachFailureHasItsReason) {
  SerialOpenRefusal none;
  struct Case {
    int error;
    const char* part;
  } cases[] = {
      {ENOENT, "There is no such device."},
      {ENODEV, "There is no such device."},
      {EACCES, "Permission denied."},
      {EPERM, "\"dialout\""},
      {EBUSY, "The device is busy: another program holds it."},
      {ENOTTY, "not a serial port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_TRUE(DescribeOpenFailure(c.error, none).Contains(c.part)) << DescribeOpenFailure(c.error, none);
  }
  EXPECT_TRUE(DescribeOpenFailure(0, none).empty());
  SerialOpenRefusal held;
  held.reason = SerialOpenRefusal::kHeldByProcess;
  held.pid = 4242;
  held.program = "cat";
  EXPECT_EQ(DescribeOpenFailure(EBUSY, held),
            "The device is busy: another program holds it open: cat (process 4242).");
  held.reason = SerialOpenRefusal::kLockFile;
  held.program.clear();
  EXPECT_EQ(DescribeOpenFailure(EBUSY, held),
            "The device is busy: it is locked by another program: process 4242.");
  SerialOpenRefusal console;
  console.reason = SerialOpenRefusal::kConsole;
  EXPECT_TRUE(DescribeOpenFailure(EBUSY, console).StartsWith("The device is the system console"));
}

// The heartbeat beats only while there is a connection to serve: with the
// port closed no tick comes at all, open they come, and once the drain has
// closed the port again there are none.
TEST_F(ReceiveTest, TheHeartbeatBeatsOnlyWhileConnected) {
  int ticks = 0;
  auto count = [&ticks](wxUpdateUIEvent& e) {
    ++ticks;
    e.Skip();
  };
  frame->Bind(wxEVT_UPDATE_UI, count, ID_RECEIVE_TICK);
  const auto ticksIn = [&](int ms) {
    ticks = 0;
    guitest::Pump(ms);
    return ticks;
  };
  EXPECT_FALSE(frame->GetReceiveTimer()->IsRunning());
  EXPECT_EQ(ticksIn(1000), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first connection" : "opened again");
    Connect();
    EXPECT_TRUE(frame->GetReceiveTimer()->IsRunning());
    EXPECT_GE(ticksIn(1000), 10);  // 20 a second
    Command(frame, ID_CLOSE_PORT);
    EXPECT_TRUE(frame->IsPortClosing());
    EXPECT_TRUE(guitest::WaitFor([&] { return !frame->IsPortOpen(); }, Connection::kMaxDrainMs + 500));
    EXPECT_FALSE(frame->GetReceiveTimer()->IsRunning());
    EXPECT_EQ(ticksIn(1000), 0);
  }
  frame->Unbind(wxEVT_UPDATE_UI, count, ID_RECEIVE_TICK);
}

// Input on the port is taken in when it arrives, not only on the heartbeat:
// with the next beat an hour away a dump still arrives whole, also on a port
// closed and opened again. With wake-ups on input turned off nothing is read
// until a beat comes, and the beat alone still receives everything.
TEST_F(ReceiveTest, InputOnThePortRunsTheLoopBetweenBeats) {
#ifdef __WXMSW__
  GTEST_SKIP() << "ticks come from the heartbeat alone on Windows";
#else
  constexpr int kHour = 3600 * 1000;
  Connect();
  ASSERT_TRUE(frame->GetReceiveTimer()->Start(kHour));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first connection" : "opened again");
    const Dump d = testdump::RandomDump(40, 30, 8, 40u + round);
    const size_t before = WindowCount();
    ASSERT_TRUE(pty.Write(d.Encode()));
    ASSERT_TRUE(WaitComplete(before + 1));
    EXPECT_TRUE(ShowsDump(Newest(), d, d.raster.size()));
    Command(frame, ID_CLOSE_PORT);
    Connect();
    ASSERT_TRUE(frame->GetReceiveTimer()->Start(kHour));
  }

  ReceiveTimer::SetWakeOnInput(false);
  ASSERT_TRUE(frame->GetReceiveTimer()->Start(kHour));
  const Dump d = testdump::RandomDump(40, 30, 8, 50);
  const size_t before = WindowCount();
  ASSERT_TRUE(pty.Write(d.Encode()));
  EXPECT_FALSE(guitest::WaitFor([&] { return WindowCount() != before; }, 300));
  EXPECT_EQ(WindowCount(), before);
  EXPECT_GT(pty.Pending(), 0);
  ASSERT_TRUE(frame->GetReceiveTimer()->Start(50));
  const bool complete = WaitComplete(before + 1);
  ReceiveTimer::SetWakeOnInput(true);
  ASSERT_TRUE(complete);
  EXPECT_TRUE(ShowsDump(Newest(), d, d.raster.size()));
#endif
}

}  // namespace
