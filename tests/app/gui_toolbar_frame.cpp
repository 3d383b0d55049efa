// The button bar in the main frame, driven by real mouse clicks: where it
// sits (window positions and the pixels on the screen), the plug that opens
// and closes a pseudo-terminal port and follows every other way the
// connection changes, and the buttons that reach the menu's handlers.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "app/command_ids.h"
#include "awx/awx_page_dialog.h"
#include "awx/awx_toggle_button.h"
#include "awx/awx_toolbar.h"
#include "tests/app/frame_test_support.h"
#include "tests/settings/pty_ports.h"

using frametest::Command;
using frametest::ExpectMessage;
using frametest::ShowsDump;
using frametest::StatusLine;
using testdump::Colour;
using testdump::Dump;

namespace {

using AnswerSettingsDialog = guitest::DriveModal<awxPageDialog>;

// The colours of a column of the screen, read by ImageMagick from the X
// server (top to bottom, `height` pixels from (x, y)).
std::vector<Colour> ScreenColumn(int x, int y, int height) {
  std::vector<Colour> column;
  for (unsigned rgb : guitest::ScreenPixels(x, y, 1, height)) {
    column.push_back(rgb == ~0u ? Colour{-1, -1, -1}
                                : Colour{int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)});
  }
  return column;
}

class ToolbarFrameTest : public frametest::FrameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wxTheApp);
    scope = std::make_unique<CandidatesScope>(std::vector<wxString>{PortName()});
    context.connection.portName = PortName();
    frame = OpenMainFrame();
    bar = frame->GetToolbar();
    ASSERT_NE(bar, nullptr);
    plug = frametest::ReadyPlug(bar);
    ASSERT_NE(plug, nullptr);
  }
  void TearDown() override {
    FrameFixture::TearDown();
    scope.reset();
  }

  wxString PortName() const { return wxString::FromUTF8(pty.Path()); }

  // A real click in the middle of a button of the bar.
  void Click(int id) {
    wxWindow* button = bar->FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxUIActionSimulator sim;
    ASSERT_TRUE(guitest::MovePointerTo(sim, button->ClientToScreen(wxPoint(button->GetSize().x / 2, 16))));
    sim.MouseClick();
  }

  ImageWindow* AddPicture(const Dump& d) { return frametest::AddPicture(frame, d); }

  bool PlugShowsConnected() const { return plug->IsToggled() && plug->IsPressed(); }
  bool PlugShowsDisconnected() const { return !plug->IsToggled() && !plug->IsPressed(); }

  testdump::PtyInstrument pty;
  std::unique_ptr<CandidatesScope> scope;
  MainFrame* frame = nullptr;
  awxToolbar* bar = nullptr;
  awxToggleButton* plug = nullptr;
};

// The bar is 44 pixels high, across the whole width, and the notebook of
// pictures really begins under it on the screen, also with a picture open
// and after a resize.
TEST_F(ToolbarFrameTest, TheBarSitsAboveThePictureArea) {
  AddPicture(testdump::RandomDump(320, 240, 3, 4));
  frame->SetSize(wxSize(760, 560));
  // Laid out for the new size on the screen, and the bar painted so.
  guitest::WaitFor([&] {
    const wxRect barOnScreen = bar->GetScreenRect();
    const wxRect area = frame->GetClientWindow()->GetScreenRect();
    return bar->GetSize() == wxSize(frame->GetClientSize().x, 44) &&
           area.GetTop() == barOnScreen.GetBottom() + 1 && area.width == barOnScreen.width &&
           frame->GetPictureWindows().at(0)->GetCanvas()->GetScreenRect().GetTop() >
               barOnScreen.GetBottom();
  });
  EXPECT_TRUE(guitest::WaitRepainted({bar}));

  EXPECT_EQ(bar->GetPosition(), wxPoint(0, 0));
  EXPECT_EQ(bar->GetSize(), wxSize(frame->GetClientSize().x, 44));
  const wxRect barOnScreen = bar->GetScreenRect();
  const wxRect area = frame->GetClientWindow()->GetScreenRect();
  EXPECT_EQ(area.GetTop(), barOnScreen.GetBottom() + 1);
  EXPECT_EQ(area.GetLeft(), barOnScreen.GetLeft());
  EXPECT_EQ(area.width, barOnScreen.width);
  const wxRect canvas = frame->GetPictureWindows().at(0)->GetCanvas()->GetScreenRect();
  EXPECT_GT(canvas.GetTop(), barOnScreen.GetBottom());

  // Right of the last button the screen shows the bar's gradient from its
  // first row to its last (lightest at both edges, the middle band in the
  // darkest blue-grey), and something else right under it.
  int rightmost = 0;
  for (wxWindow* child : bar->GetChildren()) rightmost = std::max(rightmost, child->GetRect().GetRight());
  ASSERT_LT(rightmost + 10, barOnScreen.width);
  const int x = barOnScreen.GetRight() - 4;
  const std::vector<Colour> column = ScreenColumn(x, barOnScreen.GetTop(), 45);
  const Colour lightest{243, 247, 249}, middle{217, 226, 234};
  EXPECT_EQ(column[0], lightest);
  EXPECT_EQ(column[1], lightest);
  for (int row = 14; row <= 29; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(column[row], middle);
  }
  EXPECT_EQ(column[42], lightest);
  EXPECT_EQ(column[43], lightest);
  EXPECT_FALSE(column[44] == lightest);
  EXPECT_FALSE(column[44] == middle);
}

// Clicking the plug opens the port (a dump sent then shows up), clicking it
// again closes it; the menu's open and close move the plug too, and a click
// after a menu open closes.
TEST_F(ToolbarFrameTest, ThePlugSwitchesTheConnection) {
  const wxString disconnected = StatusLine(frame);
  Click(ID_TOGGLE_PORT);
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsPortOpen(); }));
  EXPECT_TRUE(PlugShowsConnected());
  EXPECT_EQ(StatusLine(frame), "8N1 115200 " + PortName() + " connect");

  const Dump d = testdump::RandomDump(64, 24, 8, 31);
  ASSERT_TRUE(pty.Write(d.Encode()));
  ASSERT_TRUE(guitest::WaitFor([&] {
    return frame->GetPictureWindows().size() == 1 && !frame->GetCurrentImage();
  }));
  EXPECT_TRUE(ShowsDump(frame->GetPictureWindows()[0], d, d.raster.size()));

  Click(ID_TOGGLE_PORT);
  ASSERT_TRUE(guitest::WaitFor([&] { return !frame->IsPortOpen(); }));
  EXPECT_TRUE(PlugShowsDisconnected());
  EXPECT_EQ(StatusLine(frame), disconnected);

  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());
  EXPECT_TRUE(PlugShowsConnected());
  Command(frame, ID_CLOSE_PORT);
  ASSERT_TRUE(guitest::WaitFor([&] { return !frame->IsPortOpen(); }, 3000));
  EXPECT_TRUE(PlugShowsDisconnected());

  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());
  Click(ID_TOGGLE_PORT);
  ASSERT_TRUE(guitest::WaitFor([&] { return !frame->IsPortOpen(); }));
  EXPECT_TRUE(PlugShowsDisconnected());
  EXPECT_EQ(StatusLine(frame), disconnected);
}

// A click whose open fails says nothing, but the plug must not show a
// connection that is not there; the next click tries again.
TEST_F(ToolbarFrameTest, APlugClickThatCannotOpenLeavesThePlugOut) {
  context.connection.portName = "/dev/grabix-no-such-port";
  const wxString before = StatusLine(frame);
  int toggles = 0;
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { ++toggles; e.Skip(); }, ID_TOGGLE_PORT);
  Click(ID_TOGGLE_PORT);
  ASSERT_TRUE(guitest::WaitFor([&] { return toggles == 1; }));
  EXPECT_FALSE(frame->IsPortOpen());
  EXPECT_TRUE(PlugShowsDisconnected());
  EXPECT_EQ(StatusLine(frame), before);

  context.connection.portName = PortName();
  Click(ID_TOGGLE_PORT);
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsPortOpen(); }));
  EXPECT_TRUE(PlugShowsConnected());
}

// The instrument goes away: the connection is gone, but the plug stays in
// while the frame waits for the device; a click on it stops waiting, also
// while the notice of the loss is open.
TEST_F(ToolbarFrameTest, ALostDeviceKeepsThePlugInUntilClicked) {
  Click(ID_TOGGLE_PORT);
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsPortOpen(); }));
  ASSERT_TRUE(PlugShowsConnected());
  pty.CloseMaster();
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->GetConnection().GetLostNotice(); }, 3000));
  EXPECT_TRUE(frametest::NoticeText(frame->GetConnection().GetLostNotice()).Contains("was lost"));
  EXPECT_FALSE(frame->IsPortOpen());
  EXPECT_TRUE(frame->IsWaitingForDevice());
  EXPECT_TRUE(PlugShowsConnected());
  EXPECT_TRUE(StatusLine(frame).Contains(" waiting for the device...")) << StatusLine(frame);
  Click(ID_TOGGLE_PORT);
  ASSERT_TRUE(guitest::WaitFor([&] { return !frame->IsWaitingForDevice(); }));
  EXPECT_TRUE(PlugShowsDisconnected());
  EXPECT_TRUE(StatusLine(frame).EndsWith(" disconnect")) << StatusLine(frame);
  EXPECT_NE(frame->GetConnection().GetLostNotice(), nullptr) << "the click went to the frame";
}

// Quit, Copy, Save as, Cut and Settings clicked for real do what their menu
// items do.
TEST_F(ToolbarFrameTest, TheButtonsReachTheMenuHandlers) {
  const Dump first = testdump::RandomDump(40, 16, 8, 32);
  wxWeakRef<ImageWindow> a = AddPicture(first);
  const wxImage shownA = a->GetPicture().GetBitmap().ConvertToImage();

  // Quit with an unsaved picture asks; No keeps the program running.
  bool asked = false;
  wxTEST_DIALOG(
      {
        Click(ID_EXIT);
        guitest::WaitFor([&] { return asked; }, 3000);
      },
      ExpectMessage("Really quit?", wxID_NO, 0, [&] { asked = true; }));
  ASSERT_TRUE(frame->IsShown());

  auto clipboardHolds = [](const wxImage& shown) {
    wxBitmapDataObject data;
    if (!wxTheClipboard->Open()) return false;
    const bool got = wxTheClipboard->IsSupported(wxDF_BITMAP) && wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    if (!got) return false;
    const wxImage img = data.GetBitmap().ConvertToImage();
    return img.GetSize() == shown.GetSize() &&
           std::equal(img.GetData(), img.GetData() + shown.GetWidth() * shown.GetHeight() * 3,
                      shown.GetData());
  };
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
  Click(ID_COPY);
  EXPECT_TRUE(guitest::WaitFor([&] { return clipboardHolds(shownA); }, 3000));

  char tmpl[] = "/tmp/grabix-bar-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/bar.bmp";
  wxTEST_DIALOG(
      {
        Click(ID_SAVE_AS);
        guitest::WaitFor([&] { return a && a->IsSaved(); }, 3000);
      },
      guitest::ExpectFileDialog(wxString::FromUTF8(path)));
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->IsSaved());
  EXPECT_EQ(a->GetTitle(), wxString::FromUTF8(path));
  EXPECT_EQ(access(path.c_str(), R_OK), 0);
  std::remove(path.c_str());
  rmdir(tmpl);

  const Dump second = testdump::RandomDump(24, 8, 8, 33);
  wxWeakRef<ImageWindow> b = AddPicture(second);
  const wxImage shownB = b->GetPicture().GetBitmap().ConvertToImage();
  wxTEST_DIALOG(
      {
        Click(ID_CUT);
        guitest::WaitFor([&] { return !b; }, 3000);
      },
      ExpectMessage("Really close?", wxID_YES));
  EXPECT_FALSE(b);
  EXPECT_TRUE(a);
  EXPECT_TRUE(clipboardHolds(shownB));

  // Settings: the dialog comes up over the frame; OK on the free port
  // connects and presses the plug.
  bool dialogSeen = false;
  wxTEST_DIALOG(
      {
        Click(ID_PREFERENCES);
        guitest::WaitFor([&] { return frame->IsPortOpen(); }, 5000);
      },
      AnswerSettingsDialog([&](awxPageDialog* dialog) {
        dialogSeen = true;
        EXPECT_EQ(dialog->GetTitle(), "Settings Dialog");
        EXPECT_EQ(dialog->GetParent(), frame);
        return wxID_OK;
      }));
  EXPECT_TRUE(dialogSeen);
  EXPECT_TRUE(frame->IsPortOpen());
  EXPECT_TRUE(PlugShowsConnected());

  // Only saved pictures are left: Quit ends the program without a question
  // and closes the port on the way.
  wxWeakRef<MainFrame> alive = frame;
  Click(ID_EXIT);
  EXPECT_TRUE(guitest::WaitFor([&] {
    wxTheApp->ProcessIdle();
    return !alive;
  }, 5000));
  frame = nullptr;
  // The port is free again: it can be opened and locked by someone else.
  const int fd = open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

// Save as, Cut and Copy (buttons and menu items) are usable only while a
// picture is open.
TEST_F(ToolbarFrameTest, PictureButtonsAreDisabledWithoutAPicture) {
  const int ids[] = {ID_SAVE_AS, ID_CUT, ID_COPY};
  auto states = [&](bool enabled) {
    for (int id : ids) {
      auto* button = dynamic_cast<awxButton*>(bar->FindWindow(id));
      if (!button || button->IsButtonEnabled() != enabled) return false;
      frame->GetMenuBar()->UpdateMenus();
      if (frame->GetMenuBar()->IsEnabled(id) != enabled) return false;
    }
    return true;
  };
  EXPECT_TRUE(guitest::WaitFor([&] {
    wxTheApp->ProcessIdle();
    return states(false);
  }));
  ImageWindow* w = AddPicture(testdump::RandomDump(16, 8, 1, 4));
  EXPECT_TRUE(guitest::WaitFor([&] {
    wxTheApp->ProcessIdle();
    return states(true);
  }));
  w->SetSaved(true);
  w->Close(false);
  EXPECT_TRUE(guitest::WaitFor([&] {
    wxTheApp->ProcessIdle();
    return states(false);
  }));
}

// A button that was under the pointer when a dialog opened loses its raised
// frame when the frame is active again, unless the pointer is still there.
TEST_F(ToolbarFrameTest, ActivationDropsAHoverLookWhoseLeaveWasLost) {
  auto* settings = dynamic_cast<awxButton*>(bar->FindWindow(ID_PREFERENCES));
  ASSERT_NE(settings, nullptr);
  wxUIActionSimulator sim;
  sim.MouseMove(settings->ClientToScreen(wxPoint(settings->GetSize().x / 2, 16)));
  ASSERT_TRUE(guitest::WaitFor([&] { return settings->GetState() == awxButton::STATE_HOT; }));
  // Activated with the pointer still over it: it stays hot.
  wxActivateEvent stay(wxEVT_ACTIVATE, true, frame->GetId());
  frame->GetEventHandler()->ProcessEvent(stay);
  EXPECT_EQ(settings->GetState(), awxButton::STATE_HOT);

  // The pointer leaves while another window has it, so the button never
  // hears of it.
  int leaves = 0;
  auto deaf = [&leaves](wxMouseEvent&) { ++leaves; };  // not passed on
  settings->Bind(wxEVT_LEAVE_WINDOW, deaf);
  sim.MouseMove(frame->ClientToScreen(wxPoint(frame->GetClientSize().x / 2,
                                              frame->GetClientSize().y / 2)));
  guitest::WaitFor([&] { return leaves >= 1; });
  settings->Unbind(wxEVT_LEAVE_WINDOW, deaf);
  EXPECT_GE(leaves, 1);
  ASSERT_EQ(settings->GetState(), awxButton::STATE_HOT);
  wxActivateEvent back(wxEVT_ACTIVATE, true, frame->GetId());
  frame->GetEventHandler()->ProcessEvent(back);
  EXPECT_EQ(settings->GetState(), awxButton::STATE_NORMAL);
}

}  // namespace
