// The preferences command: the settings dialog over the main frame (run
// modally, ports are pseudo-terminals), what Cancel and OK leave in the
// connection record, and the connection OK opens.

#include <gtest/gtest.h>

#include <termios.h>

#include <functional>
#include <memory>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/uiaction.h>

#include "app/command_ids.h"
#include "awx/awx_page_dialog.h"
#include "awx/awx_toggle_button.h"
#include "settings/connection_page.h"
#include "tests/app/frame_test_support.h"
#include "tests/settings/pty_ports.h"

using frametest::Command;
using frametest::ExpectMessage;
using frametest::StatusLine;

namespace {

// Runs `drive` on the settings dialog once it is shown modally over
// `parent` and ends the dialog with its answer.
class SettingsDialogRun : public wxExpectModalBase<awxPageDialog, SettingsDialogRun> {
 public:
  SettingsDialogRun(wxWindow* parent, std::function<int(awxPageDialog*)> drive)
      : parent_(parent), drive_(std::move(drive)) {}

 protected:
  int OnInvoked(awxPageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetTitle(), "Settings Dialog");
    EXPECT_EQ(dialog->GetParent(), parent_);
    return drive_(dialog);
  }

 private:
  wxWindow* parent_;
  std::function<int(awxPageDialog*)> drive_;
};

wxChoice* PortChoice(awxPageDialog* dialog) {
  return wxDynamicCast(dialog->FindWindow(ID_CONN_PORT), wxChoice);
}
wxCheckBox* ModelBox(awxPageDialog* dialog) {
  return wxDynamicCast(dialog->FindWindow(ID_CONN_MODEL), wxCheckBox);
}

speed_t LineSpeed(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return B0;
  return cfgetispeed(&t);
}

class PreferencesTest : public frametest::FrameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(spare->ok());
    // The port search sees the instrument's port and a spare one.
    scope = std::make_unique<CandidatesScope>(std::vector<wxString>{Spare(), Instrument()});
    context.connection = ConnectionSettings{Spare(), 115200, false};
    frame = OpenMainFrame();
    plug = frametest::ReadyPlug(frame);
    ASSERT_NE(plug, nullptr);
  }
  void TearDown() override {
    FrameFixture::TearDown();
    scope.reset();
  }

  wxString Instrument() const { return wxString::FromUTF8(pty.Path()); }
  wxString Spare() const { return spare->path(); }

  // The preferences command, with the dialog answered by `drive`.
  void Preferences(const std::function<int(awxPageDialog*)>& drive) {
    wxTEST_DIALOG(Command(frame, ID_PREFERENCES), SettingsDialogRun(frame, drive));
  }

  bool PlugIn() const { return plug->IsToggled() && plug->IsPressed(); }

  testdump::PtyInstrument pty;
  std::unique_ptr<PtyPort> spare = std::make_unique<PtyPort>();
  std::unique_ptr<CandidatesScope> scope;
  MainFrame* frame = nullptr;
  awxToggleButton* plug = nullptr;
};

// Cancel leaves the record exactly as before, even after the dialog changed
// its controls and the record itself on the way, and connects nothing.
TEST_F(PreferencesTest, CancelRestoresTheRecordAndLeavesThePortClosed) {
  const ConnectionSettings before = context.connection;
  const wxString status = StatusLine(frame);
  Preferences([&](awxPageDialog* dialog) {
    EXPECT_TRUE(dialog->GetPage(0)->IsThisEnabled());
    EXPECT_EQ(PortChoice(dialog)->GetStringSelection(), Spare());
    EXPECT_TRUE(PortChoice(dialog)->SetStringSelection(Instrument()));
    ModelBox(dialog)->SetValue(true);
    context.connection = ConnectionSettings{Instrument(), 38400, true};
    return wxID_CANCEL;
  });
  EXPECT_EQ(context.connection.portName, before.portName);
  EXPECT_EQ(context.connection.baudRate, before.baudRate);
  EXPECT_EQ(context.connection.olderModel, before.olderModel);
  EXPECT_FALSE(frame->IsPortOpen());
  EXPECT_FALSE(PlugIn());
  EXPECT_EQ(StatusLine(frame), status);
}

// OK with a free port and the older-model flag: the port opens at 38400
// baud, the status line and the plug say so.
TEST_F(PreferencesTest, OkWithTheOlderModelConnectsAt38400) {
  Preferences([&](awxPageDialog* dialog) {
    EXPECT_TRUE(PortChoice(dialog)->SetStringSelection(Instrument()));
    ModelBox(dialog)->SetValue(true);
    return wxID_OK;
  });
  ASSERT_TRUE(frame->IsPortOpen());
  EXPECT_EQ(context.connection.portName, Instrument());
  EXPECT_TRUE(context.connection.olderModel);
  EXPECT_EQ(context.connection.baudRate, 38400);
  EXPECT_EQ(LineSpeed(pty.SlaveFd()), B38400);
  EXPECT_EQ(StatusLine(frame), "8N1 38400 " + Instrument() + " connect");
  EXPECT_TRUE(PlugIn());
}

// OK while connected: the page cannot be changed, the plug is pressed again
// and the status line redrawn, and the open port is not touched (a reopen
// would set the line speed again).
TEST_F(PreferencesTest, OkWhileConnectedKeepsTheOpenPort) {
  context.connection.portName = Instrument();
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());
  termios t{};
  ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  ASSERT_EQ(tcsetattr(pty.SlaveFd(), TCSANOW, &t), 0);
  plug->Release();
  frame->SetStatusText("", 0);
  const ConnectionSettings before = context.connection;

  Preferences([&](awxPageDialog* dialog) {
    EXPECT_FALSE(dialog->GetPage(0)->IsThisEnabled());
    EXPECT_EQ(PortChoice(dialog)->GetCount(), 1u);
    EXPECT_EQ(PortChoice(dialog)->GetStringSelection(), Instrument());
    return wxID_OK;
  });
  ASSERT_TRUE(frame->IsPortOpen());
  EXPECT_EQ(LineSpeed(pty.SlaveFd()), B9600);
  EXPECT_TRUE(PlugIn());
  EXPECT_EQ(StatusLine(frame), "8N1 115200 " + Instrument() + " connect");
  EXPECT_EQ(context.connection.portName, before.portName);
  EXPECT_EQ(context.connection.olderModel, before.olderModel);
}

// OK with a port that vanished while the dialog was open: "Cannot open"
// names it, nothing connects, and the chosen name stays for the next try.
TEST_F(PreferencesTest, OkWithAPortThatCannotBeOpenedSaysSo) {
  const wxString gone = Spare();
  const wxString status = StatusLine(frame);
  wxTEST_DIALOG(Command(frame, ID_PREFERENCES),
                SettingsDialogRun(frame,
                                  [&](awxPageDialog* dialog) {
                                    EXPECT_TRUE(PortChoice(dialog)->SetStringSelection(gone));
                                    spare.reset();  // the adapter is pulled out
                                    return wxID_OK;
                                  }),
                ExpectMessage("Cannot open " + gone +
                                  "\nPlease check the parameter\nfor the connection!",
                              wxID_OK));
  EXPECT_FALSE(frame->IsPortOpen());
  EXPECT_FALSE(PlugIn());
  EXPECT_EQ(StatusLine(frame), status);
  EXPECT_EQ(context.connection.portName, gone);
}

// Return in the dialog presses OK, and the chosen port opens.
TEST_F(PreferencesTest, ReturnInTheDialogOpensThePort) {
  Preferences([&](awxPageDialog* dialog) {
    EXPECT_TRUE(PortChoice(dialog)->SetStringSelection(Instrument()));
    dialog->Move(100, 100);
    dialog->Show();
    EXPECT_TRUE(guitest::WaitFor([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_TRUE(guitest::WaitRepainted({dialog}));
    // Keys go to the window under the pointer (no window manager): the
    // headline, away from every button. The focus is on the port list,
    // which would take Return to open itself.
    wxUIActionSimulator sim;
    EXPECT_TRUE(guitest::MovePointerTo(
        sim, dialog->GetHeadlineControl()->GetScreenRect().GetPosition() + wxPoint(5, 5)));
    PortChoice(dialog)->SetFocus();
    EXPECT_TRUE(guitest::WaitFor([&] { return wxWindow::FindFocus() == PortChoice(dialog); }));
    // Shown without a modal loop, the dialog only hides itself on OK: the
    // button's command tells.
    int pressed = wxID_NONE;
    dialog->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
      pressed = e.GetId();
      e.Skip();
    });
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(guitest::WaitFor([&] { return pressed == wxID_OK; }, 3000));
    return pressed;
  });
  EXPECT_TRUE(frame->IsPortOpen());
  EXPECT_EQ(context.connection.portName, Instrument());
  EXPECT_TRUE(PlugIn());
}

// OK with no port to choose opens nothing and says no "Cannot open" with an
// empty name; the stored port stays.
TEST_F(PreferencesTest, OkWithNoPortFoundOpensNothing) {
  CandidatesScope none({"/dev/pts/no-such-terminal"});
  const wxString before = context.connection.portName;
  Preferences([&](awxPageDialog* dialog) {
    EXPECT_EQ(PortChoice(dialog)->GetCount(), 0u);
    return wxID_OK;
  });
  EXPECT_FALSE(frame->IsPortOpen());
  EXPECT_EQ(context.connection.portName, before);
}

}  // namespace
