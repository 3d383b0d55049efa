// The main frame's status line in English and German, with a long
// /dev/serial/by-id/ port name on a real pseudo-terminal: in every state of
// the connection, at the size the frame opens with and at a narrower one, the
// line keeps its state word and shows whole in its field, the port name
// shortened in the middle where the field is too narrow; the zoom field
// shows its text whole too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/intl.h>

#include "app/screen_dump_app.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/pty.h"
#include "tests/common/locale_environment.h"
#include "tests/common/test_files.h"

namespace {

using frametest::Command;
using frametest::StatusLine;

wxString BinaryDir() {
  const char* dir = std::getenv("GRABIX_BINARY_DIR");
  return dir ? wxString(dir) : wxString();
}

using LocaleVariables = testlocale::LocaleEnvironment;

// The text of `field` lies inside the field as the bar draws it: two pixels
// in from either edge of the field, in the bar's font, and in the last field
// clear of the size grip in the bar's right corner. (Right ends are the
// first column past the text or the room.)
::testing::AssertionResult ShownWhole(wxStatusBar* bar, int field) {
  const wxString text = bar->GetStatusText(field);
  wxRect rect;
  if (!bar->GetFieldRect(field, rect)) return ::testing::AssertionFailure() << "no field " << field;
  int right = rect.x + rect.width - 2;
  const wxSize barSize = bar->GetClientSize();
  if (field == bar->GetFieldsCount() - 1) right = std::min(right, barSize.x - barSize.y - 2);
  const int textRight = rect.x + 2 + bar->GetTextExtent(text).x;
  if (textRight > right)
    return ::testing::AssertionFailure()
           << "\"" << text.utf8_string() << "\" ends at " << textRight << ", field " << field
           << " (" << rect.x << ".." << rect.GetRight() << ") shows up to " << right;
  return ::testing::AssertionSuccess();
}

// The parameter is the language: 1 English, 2 German.
class StatusLineTest : public frametest::FrameFixture, public ::testing::WithParamInterface<int> {
 protected:
  // The frame in the test's language on a port named like a USB adapter
  // under /dev/serial/by-id/, a link to the test's terminal.
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    const std::string folder = dir.path() + "/serial/by-id";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    link = folder + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    ASSERT_EQ(symlink(pty.path().c_str(), link.c_str()), 0);
    variables = std::make_unique<LocaleVariables>("en_US.UTF-8");
    locale = std::make_unique<wxLocale>();
    ScreenDumpApp::InitLocale(*locale, GetParam());
    const bool german = ScreenDumpApp::LoadCatalog(*locale, BinaryDir());
    ASSERT_EQ(german, GetParam() == 2);
    context.connection.portName = wxString::FromUTF8(link);
    frame = OpenMainFrame();
  }
  void TearDown() override {
    FrameFixture::TearDown();
    locale.reset();
    variables.reset();
  }

  // The line names the state last, keeps at least `kept` characters of the
  // port name's start and of its end, and shows whole.
  void ExpectLine(const char* state, size_t kept = 12) {
    const wxString line = StatusLine(frame);
    const wxString port = wxString::FromUTF8(link);
    const wxString word = wxGetTranslation(state, "grabix");
    EXPECT_TRUE(line.StartsWith("8N1 115200 " + port.Left(kept))) << line.utf8_string();
    EXPECT_TRUE(line.EndsWith(port.Right(kept) + " " + word)) << line.utf8_string();
    if (!line.Contains(port)) {
      EXPECT_TRUE(line.Contains(wxString(wxUniChar(0x2026)))) << line.utf8_string();
    }
    EXPECT_TRUE(ShownWhole(frame->GetStatusBar(), 0));
  }

  testpty::PtyPair pty{true};
  testfiles::ScopedTempDir dir{"grabix-status-line"};
  std::string link;
  std::unique_ptr<LocaleVariables> variables;
  std::unique_ptr<wxLocale> locale;
  MainFrame* frame = nullptr;
};

TEST_P(StatusLineTest, EveryStateShowsWhole) {
    ASSERT_NE(frame, nullptr);
    const wxSize screen = wxGetDisplaySize();
    EXPECT_LE(frame->GetSize().x, screen.x);
    // At the size the frame opens with, the whole name fits or at least as
    // much of it as the frame was made wide enough for.
    const size_t shownAtStart = StatusLine(frame).length();
    ExpectLine("disconnect");

    // A picture in front fills the zoom field, which shows whole as well.
    frametest::AddPicture(frame, testdump::RandomDump(1600, 1200, 8, 3));
    const int zoom = frame->GetZoomField();
    ASSERT_TRUE(guitest::WaitFor([&] { return !frame->GetStatusBar()->GetStatusText(zoom).empty(); }));
    EXPECT_TRUE(frame->GetStatusBar()->GetStatusText(zoom).StartsWith(
        wxString(wxGetTranslation("Fit %s", "grabix")).BeforeFirst('%')));
    EXPECT_TRUE(ShownWhole(frame->GetStatusBar(), zoom));
    ExpectLine("disconnect");

    Command(frame, ID_OPEN_PORT);
    ASSERT_TRUE(frame->IsPortOpen());
    ExpectLine("connect");

    // Narrower than the frame opens: the port name gives way, not the state.
    const int narrower = 720;
    ASSERT_GT(frame->GetSize().x, narrower);
    frame->SetSize(wxSize(narrower, frame->GetSize().y));
    ASSERT_TRUE(guitest::WaitFor([&] {
      return frame->GetStatusBar()->GetSize().x == frame->GetClientSize().x &&
             StatusLine(frame).length() < shownAtStart;
    })) << StatusLine(frame).utf8_string();
    ExpectLine("connect");
    EXPECT_TRUE(ShownWhole(frame->GetStatusBar(), zoom));

    pty.CloseMaster();
    ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsWaitingForDevice(); }, 3000));
    ExpectLine("waiting for the device...", 4);
}

INSTANTIATE_TEST_SUITE_P(Languages, StatusLineTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 1 ? "English" : "German");
                         });

}  // namespace
