// The main frame on network ports: Debian's ser2net (fetched, never
// installed) on 127.0.0.1 in front of pseudo-terminals whose masters play the
// instrument. Dumps arrive pixel for pixel over rfc2217:// and socket://, a
// server that goes and comes back is reconnected by itself, failures give
// their reasons in the status line while the window keeps answering, and a
// close lets go while data flows.

#include <gtest/gtest.h>

#include <termios.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <wx/textdlg.h>

#include "app/command_ids.h"
#include "app/connection.h"
#include "app/receive_timer.h"
#include "porttext/network_port_text.h"
#include "serial/network_port.h"
#include "settings/connection_page.h"
#include "settings/serial_port_choice.h"
#include "tests/app/frame_test_support.h"
#include "tests/serial/network_peers.h"

using frametest::Command;
using frametest::ShowsDump;
using frametest::StatusLine;
using testdump::Dump;

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Pumps events until `done` or `ms` passed; *longestMs gets the longest
// single pass of the event loop, which a blocking tick would stretch.
bool PumpUntil(const std::function<bool()>& done, int ms, long* longestMs) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  *longestMs = 0;
  while (!done()) {
    if (Clock::now() >= until) return false;
    const auto pass = Clock::now();
    wxYield();
    *longestMs = std::max(*longestMs, MsSince(pass));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class NetworkPortTest : public frametest::FrameFixture {
 protected:
  void SetUp() override {
    rfcPort = netpeers::FreeTcpPort();
    rawPort = netpeers::FreeTcpPort();
    while (rawPort == rfcPort) rawPort = netpeers::FreeTcpPort();
    server = std::make_unique<netpeers::Ser2net>(std::vector<netpeers::Accepter>{
        {true, rfcPort, rfcPty.Path()}, {false, rawPort, rawPty.Path()}});
    if (!server->up()) GTEST_SKIP() << "ser2net did not come up: " << server->Err();
    frame = OpenMainFrame();
  }

  // The connection's line with the port name whole (the status bar
  // shortens a long one in its middle), and the note behind it.
  wxString Line() const { return frame->GetConnection().StatusText(context.connection); }
  wxString Note() const { return StatusLine(frame).AfterFirst(';').Strip(wxString::leading); }

  wxString Name(bool rfc2217) const {
    return wxString::Format("%s://127.0.0.1:%d", rfc2217 ? "rfc2217" : "socket",
                            rfc2217 ? rfcPort : rawPort);
  }

  void SendAndCheck(testdump::PtyInstrument& pty, uint32_t seed) {
    const size_t before = frame->GetPictureWindows().size();
    const Dump d = testdump::RandomDump(64, 48, 8, seed);
    pty.WriteAsync(d.Encode(), 4096, 0);
    ASSERT_TRUE(guitest::WaitFor(
        [&] {
          return frame->GetPictureWindows().size() == before + 1 && !frame->GetCurrentImage();
        },
        8000))
        << "no picture arrived; status: " << StatusLine(frame);
    EXPECT_TRUE(ShowsDump(frame->GetPictureWindows().back(), d, d.raster.size()));
  }

  int rfcPort = 0;
  int rawPort = 0;
  testdump::PtyInstrument rfcPty;
  testdump::PtyInstrument rawPty;
  std::unique_ptr<netpeers::Ser2net> server;
  MainFrame* frame = nullptr;
};

TEST_F(NetworkPortTest, DumpsArriveOverBothKindsOfPort) {
  for (const bool rfc2217 : {true, false}) {
    SCOPED_TRACE(rfc2217 ? "rfc2217" : "socket");
    testdump::PtyInstrument& pty = rfc2217 ? rfcPty : rawPty;
    const wxString name = Name(rfc2217);
    context.connection.portName = name;
    Command(frame, ID_OPEN_PORT);
    // The connection is made in the background: the window is back first.
    EXPECT_TRUE(frame->GetConnection().IsConnecting());
    EXPECT_TRUE(StatusLine(frame).Contains(
        wxString::Format("connecting to 127.0.0.1:%d...", rfc2217 ? rfcPort : rawPort)))
        << StatusLine(frame);
    ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsPortOpen(); }, 6000)) << StatusLine(frame);
    if (rfc2217) {
      // ser2net's own line is 9600 without handshake: the settings came
      // through the server. It confirms no DTR/RTS on a pty: a warning.
      termios t{};
      ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
      EXPECT_EQ(cfgetospeed(&t), B115200);
      EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
      EXPECT_EQ(Line(), "8N1 115200 " + name + " connect");
      EXPECT_EQ(Note(), "the server did not confirm DTR and RTS");
    } else {
      EXPECT_EQ(Line(), name + " (line as the server sets it) connect");
      EXPECT_EQ(Note(), "");
    }
    SendAndCheck(pty, rfc2217 ? 1 : 2);
    EXPECT_EQ(frame->GetPictureWindows().back()->Origin().port, name);
    Command(frame, ID_CLOSE_PORT);
    ASSERT_TRUE(guitest::WaitFor([&] { return !frame->IsPortOpen(); }, 4000));
  }
}

TEST_F(NetworkPortTest, AServerThatGoesAndComesBackIsReconnected) {
  context.connection.portName = Name(true);
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsPortOpen(); }, 6000)) << StatusLine(frame);
  SendAndCheck(rfcPty, 3);

  server->Kill();
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsWaitingForDevice(); }, 4000))
      << StatusLine(frame);
  EXPECT_TRUE(StatusLine(frame).Contains("waiting for the device...")) << StatusLine(frame);
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->GetConnection().GetLostNotice(); }, 3000));
  EXPECT_TRUE(frametest::NoticeText(frame->GetConnection().GetLostNotice()).Contains("server"));
  // Retries against nothing that listens cost the window nothing.
  long longest = 0;
  PumpUntil([] { return false; }, 2500, &longest);
  EXPECT_LT(longest, 500) << "the event loop stood still for " << longest << " ms";
  EXPECT_FALSE(frame->IsPortOpen());

  ASSERT_TRUE(server->Start()) << server->Err();
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsPortOpen(); }, 8000)) << StatusLine(frame);
  SendAndCheck(rfcPty, 4);
  EXPECT_EQ(frame->GetConnection().GetLostNotice(), nullptr) << "the notice goes when the server is back";
}

TEST_F(NetworkPortTest, FailuresGiveTheirReasonsWhileTheWindowAnswers) {
  netpeers::SilentListener silent;
  const struct {
    wxString name;
    const char* reason;
    long leastMs;  // the failure comes no sooner (the open's limit)
  } cases[] = {
      {wxString::Format("rfc2217://127.0.0.1:%d", netpeers::FreeTcpPort()),
       "cannot connect: connection refused (no server listens on that port)", 0},
      // The resolver's own words follow in brackets.
      {"rfc2217://grabix-no-such-host.invalid:2000", "cannot connect: host not found", 0},
      {wxString::Format("rfc2217://127.0.0.1:%d", silent.port()),
       "cannot connect: the server took the connection but did not answer within 5 seconds", 4500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.utf8_string());
    context.connection.portName = c.name;
    const auto start = Clock::now();
    // The plug: a failure releases it, with no message box.
    Command(frame, ID_TOGGLE_PORT);
    long longest = 0;
    ASSERT_TRUE(PumpUntil([&] { return StatusLine(frame).Contains(c.reason); }, 9000, &longest))
        << StatusLine(frame);
    EXPECT_GE(MsSince(start), c.leastMs);
    EXPECT_LT(longest, 500) << "the event loop stood still for " << longest << " ms";
    EXPECT_FALSE(frame->IsPortOpen());
    EXPECT_FALSE(frame->GetConnection().IsConnecting());
    EXPECT_EQ(Line(), "8N1 115200 " + c.name + " disconnect");
    EXPECT_TRUE(Note().StartsWith(c.reason)) << Note();
  }
  // A connection under way is given up by the plug at once.
  context.connection.portName = wxString::Format("rfc2217://127.0.0.1:%d", silent.port());
  Command(frame, ID_TOGGLE_PORT);
  ASSERT_TRUE(frame->GetConnection().IsConnecting());
  Command(frame, ID_TOGGLE_PORT);
  EXPECT_FALSE(frame->GetConnection().IsConnecting());
  EXPECT_EQ(Line(), "8N1 115200 " + context.connection.portName + " disconnect");
  // And so by File > Close.
  Command(frame, ID_TOGGLE_PORT);
  ASSERT_TRUE(frame->GetConnection().IsConnecting());
  Command(frame, ID_CLOSE_PORT);
  EXPECT_FALSE(frame->GetConnection().IsConnecting());
  EXPECT_FALSE(frame->GetReceiveTimer()->IsRunning()) << "no connection, no ticks";
  EXPECT_EQ(Line(), "8N1 115200 " + context.connection.portName + " disconnect");
}

TEST_F(NetworkPortTest, CloseLetsGoWhileDataFlows) {
  context.connection.portName = Name(true);
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsPortOpen(); }, 6000)) << StatusLine(frame);
  // Bytes outside any dump, without end.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const std::string noise(4096, 'x');
    while (!stop) {
      rfcPty.Write(noise);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  guitest::WaitFor([] { return false; }, 500);
  const auto start = Clock::now();
  Command(frame, ID_CLOSE_PORT);
  const bool closed = guitest::WaitFor([&] { return !frame->IsPortOpen(); }, 5000);
  const long took = MsSince(start);
  stop = true;
  writer.join();
  ASSERT_TRUE(closed) << StatusLine(frame);
  EXPECT_LE(took, Connection::kMaxDrainMs + 700);
  EXPECT_GE(took, Connection::kMaxDrainMs - 100) << "the drain ended although data kept coming";
}

// The settings page takes a typed network name and offers it again.
class TypesNetworkName : public wxExpectModalBase<wxTextEntryDialog, TypesNetworkName> {
 public:
  explicit TypesNetworkName(wxString name) : name_(std::move(name)) {}

 protected:
  int OnInvoked(wxTextEntryDialog* dialog) const override {
    dialog->SetValue(name_);
    return wxID_OK;
  }

 private:
  wxString name_;
};

TEST_F(NetworkPortTest, TheSettingsPageTakesATypedName) {
  auto* page = new ConnectionPage(frame, wxID_ANY, {});
  auto* choice = dynamic_cast<SerialPortChoice*>(page->FindWindow(ID_CONN_PORT));
  ASSERT_NE(choice, nullptr);
  const wxString name = Name(false);
  bool asked = false;
  wxTEST_DIALOG(asked = page->AskNetworkPort(), TypesNetworkName(name));
  EXPECT_TRUE(asked);
  EXPECT_EQ(choice->GetSelectedPort(), name);
  ConnectionSettings settings;
  page->GetSettings(settings);
  EXPECT_EQ(settings.portName, name);
  EXPECT_TRUE(settings.portChosen);

  // A page made again shows the stored name as it is, not as a missing device.
  auto* again = new ConnectionPage(frame, wxID_ANY, {});
  again->SetSettings(settings);
  auto* shown = dynamic_cast<SerialPortChoice*>(again->FindWindow(ID_CONN_PORT));
  EXPECT_EQ(shown->GetSelectedPort(), name);
  EXPECT_EQ(shown->GetStringSelection(), name);
  page->Destroy();
  again->Destroy();
}

}  // namespace

namespace {

// The reasons that need no server to show: the refused settings in the
// words of the line settings.
TEST(NetworkFailureText, NamesTheSettingAskedAndAnswered) {
  const auto refused = [](TelnetEngine::Setting setting, uint32_t asked, uint32_t answered) {
    NetworkOpenRefusal r;
    r.reason = NetworkOpenRefusal::kSettingRefused;
    r.setting = setting;
    r.requested = asked;
    r.answered = answered;
    return r;
  };
  NetworkOpenRefusal silent;
  silent.reason = NetworkOpenRefusal::kNoAnswer;
  const struct {
    NetworkOpenRefusal refusal;
    int error;
    const char* text;
  } cases[] = {
      {refused(TelnetEngine::kBaudRate, 115200, 9600), EINVAL,
       "the server refused the line rate: asked for 115200 baud, it answered 9600 baud"},
      {refused(TelnetEngine::kFlowControl, 3, 1), EINVAL,
       "the server refused the handshake: asked for RTS/CTS, it answered no handshake"},
      {refused(TelnetEngine::kParity, 1, 3), EINVAL,
       "the server refused the parity: asked for no parity, it answered even parity"},
      {refused(TelnetEngine::kStopSize, 1, 3), EINVAL,
       "the server refused the stop bits: asked for 1 stop bit, it answered 1.5 stop bits"},
      {silent, ETIMEDOUT, "no connection within 5 seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NetworkFailureText(c.refusal, c.error, 5000), c.text);
  }
}

}  // namespace
