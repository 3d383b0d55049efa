// Image buttons with real windows: the state machines of the plain and the
// toggle button (real pointer input and direct event calls), the commands
// they send, and the looks they compose in their back buffer.

#include <gtest/gtest.h>

#include <vector>

#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include "awx/awx_button.h"
#include "awx/awx_separator.h"
#include "awx/awx_toggle_button.h"
#include "tests/common/gui_test.h"

// Readable colours in failure messages.
void PrintTo(const wxColour& c, std::ostream* os) {
  *os << "(" << int(c.Red()) << "," << int(c.Green()) << "," << int(c.Blue()) << ")";
}

namespace {

// 16 x 16 test images, opaque except for a transparent first column, so a
// test can see both where the image lies and that transparency shows the
// background.
#define ROW16(c) " " c c c c c c c c c c c c c c c
// Expands to XPM text: "16 16 2 1" means 16 columns, 16 rows, 2 colours and 1 character per pixel.
// A space is transparent and a dot has the given colour. Each ROW16 is one space and fifteen dots,
// so an image placed at x = 8 shows its colour from x = 9 to x = 23.
#define IMAGE16(name, colour)                                                                  \
  const char* const name[] = {"16 16 2 1", "  c None", ". c " colour,                          \
                              ROW16("."), ROW16("."), ROW16("."), ROW16("."), ROW16("."),      \
                              ROW16("."), ROW16("."), ROW16("."), ROW16("."), ROW16("."),      \
                              ROW16("."), ROW16("."), ROW16("."), ROW16("."), ROW16("."),      \
                              ROW16(".")}
IMAGE16(kRed, "#FF0000");
IMAGE16(kBlue, "#0000FF");
IMAGE16(kGreen, "#00FF00");
IMAGE16(kYellow, "#FFFF00");

const wxColour kRedC(255, 0, 0), kBlueC(0, 0, 255), kGreenC(0, 255, 0), kYellowC(255, 255, 0);
// The hot and pressed looks are checked against these: white and grey for the frame lines, kFill
// for the area inside them.
const wxColour kWhite(255, 255, 255), kGrey(128, 128, 128), kFill(232, 232, 232);

// Asked from the system at each call, because the face colour depends on the desktop theme and
// cannot be a constant here.
wxColour Face() { return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE); }

wxColour At(const wxImage& img, int x, int y) {
  return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

// Draws the button's current look and returns its back buffer.
wxImage Look(awxButton* b) {
  // State changes draw nothing before the first paint, and many tests never wait for one. The
  // explicit Draw makes the buffer match the current state in any case.
  b->Draw();
  return b->GetBuffer().ConvertToImage();
}

// One received menu event, copied field by field because the event itself is gone once the handler
// returns.
struct Command {
  int id;
  int value;
  wxObject* object;
};

// Handles the event synchronously, without the pointer or the event loop, so a test can check the
// state on the next line. The default point (5, 5) lies inside a 32 x 32 button; tests of the
// edges pass their own.
void SendMouse(wxWindow* w, wxEventType type, int x = 5, int y = 5) {
  wxMouseEvent ev(type);
  ev.SetEventObject(w);
  ev.SetId(w->GetId());
  ev.m_x = x;
  ev.m_y = y;
  w->GetEventHandler()->ProcessEvent(ev);
}

// Fixture with a shown frame and a panel that records the commands of its buttons. Buttons made on
// the stack go at the end of the test body, before TearDown, and so take themselves off the panel
// while it still exists. Buttons made with new belong to their parent window and must not be
// deleted by the test.
class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(40, 40), wxSize(420, 300));
    panel_ = new wxPanel(frame_);
    // Buttons report clicks as wxEVT_MENU. Recording them in order lets tests check the number of
    // commands as well as their content.
    panel_->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
      commands_.push_back({e.GetId(), e.GetInt(), e.GetEventObject()});
    });
    frame_->Show();
    // Real pointer input and screen pixels need a window that is really on screen. A fatal failure
    // here makes gtest skip the test body.
    ASSERT_TRUE(guitest::WaitFor([&] { return panel_->IsShownOnScreen(); }, 5000));
  }
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  // Waits until the button had its first paint.
  void WaitPainted(awxButton* b) {
    // IsReady turns true with the first paint; until then state changes leave the back buffer
    // alone.
    ASSERT_TRUE(guitest::WaitFor([&] { return b->IsReady(); }, 5000)) << "never painted";
  }

  // Plain pointers, since the frame is destroyed in TearDown and takes the panel with it.
  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
  std::vector<Command> commands_;
};

// --- class information, construction, label ---------------------------------

TEST_F(ButtonTest, AllVariantsReportThemselvesAsButtons) {
  awxButton plain(panel_, 101, wxPoint(0, 0));
  awxToggleButton toggle(panel_, 102, wxPoint(40, 0));
  awxSeparator separator(panel_);
  // The list holds base pointers, so GetClassInfo is answered by each object itself. All three
  // give the same name, which means class information cannot tell a toggle button or a separator
  // from a plain button.
  for (wxWindow* w : std::initializer_list<wxWindow*>{&plain, &toggle, &separator}) {
    EXPECT_TRUE(wxDynamicCast(w, awxButton));
    EXPECT_EQ(w->GetClassInfo()->GetClassName(), wxString("awxButton"));
    EXPECT_EQ(wxString(w->GetClassInfo()->GetBaseClassName1()), "wxWindow");
  }
  EXPECT_TRUE(wxClassInfo::FindClass("awxButton"));
  EXPECT_EQ(plain.GetSize(), wxSize(32, 32));
  EXPECT_EQ(separator.GetSize(), wxSize(8, 32));
  EXPECT_LT(separator.GetId(), 0) << "the toolkit assigns separator ids";
  awxSeparator second(panel_);
  EXPECT_NE(second.GetId(), separator.GetId());
}

TEST_F(ButtonTest, SizeImagePositionAndLabelGrowth) {
  awxButton sized(panel_, 101, wxPoint(0, 0), wxSize(50, 40), kRed);
  EXPECT_EQ(sized.GetSize(), wxSize(50, 40));
  // The 16 pixel image is centred across the width and sits at the top: (50 - 16) / 2 = 17.
  EXPECT_EQ(sized.GetIconPosition(), wxPoint(17, 0));
  awxButton narrow(panel_, 102, wxPoint(60, 0), wxSize(10, 20), kRed);
  // Centring would give (10 - 16) / 2 = -3; the position is held at 0 so that the left part of the
  // image stays visible.
  EXPECT_EQ(narrow.GetIconPosition(), wxPoint(0, 0)) << "an image wider than the button";

  awxButton b(panel_, 103, wxPoint(0, 50), wxDefaultSize, kRed);
  b.SetText("Cut");
  EXPECT_EQ(b.GetText(), "Cut");
  EXPECT_EQ(b.GetSize(), wxSize(32, 42)) << "a short label keeps the width, adds 10 in height";
  // The back buffer has to grow along with the window, or the label would have no room in it.
  EXPECT_EQ(b.GetBuffer().GetSize(), wxSize(32, 42));

  wxMemoryDC dc;
  // Must be the same font as the button's label, because the expected widths below are computed
  // from this measurement.
  dc.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
  const wxString wide = "Serial connection";
  const int tw = dc.GetTextExtent(wide).x;
  // Guards the test itself: a label no wider than the default 32 pixels would not prove that the
  // button grows.
  ASSERT_GT(tw, 32);
  awxButton w(panel_, 104, wxPoint(0, 100), wxDefaultSize, kRed);
  w.SetText(wide);
  // The width becomes the text width plus 8, and the height again 32 + 10 = 42.
  EXPECT_EQ(w.GetSize(), wxSize(tw + 8, 42));
  EXPECT_EQ(w.GetBuffer().GetSize(), wxSize(tw + 8, 42));
  EXPECT_EQ(w.GetIconPosition(), wxPoint((tw + 8 - 16) / 2, 0)) << "the image stays centred";
}

// --- state machine through direct event calls -------------------------------

TEST_F(ButtonTest, PlainButtonStatesAndCommandsForAllThreeMouseButtons) {
  awxButton b(panel_, 4711, wxPoint(10, 10), wxDefaultSize, kRed);
  const struct {
    const char* name;
    wxEventType down, up, dclick;
  } buttons[] = {{"left", wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK},
                 {"middle", wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK},
                 {"right", wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK}};
  for (const auto& mb : buttons) {
    SCOPED_TRACE(mb.name);
    // Each mouse button starts from an empty list, so the counts below hold for every round.
    commands_.clear();
    SendMouse(&b, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(b.GetState(), awxButton::STATE_HOT);
    SendMouse(&b, mb.down);
    EXPECT_EQ(b.GetState(), awxButton::STATE_PRESSED);
    EXPECT_TRUE(b.IsPressed());
    EXPECT_TRUE(commands_.empty()) << "the command comes with the release";
    // (31, 31) is the last pixel inside a 32 x 32 button, so this release still counts as a click.
    SendMouse(&b, mb.up, 31, 31);
    EXPECT_EQ(b.GetState(), awxButton::STATE_HOT);
    ASSERT_EQ(commands_.size(), 1u);
    EXPECT_EQ(commands_[0].id, 4711);
    EXPECT_EQ(commands_[0].value, 0);
    EXPECT_EQ(commands_[0].object, panel_) << "the event object is the parent";

    // Released outside (the far edges): hot again, but no command.
    SendMouse(&b, mb.down);
    // Coordinate 32 is the first one outside, here to the right and two lines below at the bottom.
    // Together with the release at 31 this pins the edge exactly.
    SendMouse(&b, mb.up, 32, 5);
    SendMouse(&b, mb.down);
    SendMouse(&b, mb.up, 5, 32);
    EXPECT_EQ(b.GetState(), awxButton::STATE_HOT);
    EXPECT_EQ(commands_.size(), 1u);

    // A double-click event by itself changes nothing, nor do motion and wheel.
    SendMouse(&b, mb.dclick);
    SendMouse(&b, wxEVT_MOTION);
    SendMouse(&b, wxEVT_MOUSEWHEEL);
    EXPECT_EQ(b.GetState(), awxButton::STATE_HOT);
    EXPECT_EQ(commands_.size(), 1u);

    SendMouse(&b, wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(b.GetState(), awxButton::STATE_NORMAL);
    // The press comes without an enter event before it: a button in the normal state accepts it
    // too.
    SendMouse(&b, mb.down);
    SendMouse(&b, wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(b.GetState(), awxButton::STATE_NORMAL) << "leaving while pressed";
  }
}

TEST_F(ButtonTest, PressReleaseFromOutside) {
  awxButton b(panel_, 101, wxPoint(10, 10), wxDefaultSize, kRed);
  // Press and Release report whether they changed anything, and neither sends a command.
  EXPECT_TRUE(b.Press());
  EXPECT_EQ(b.GetState(), awxButton::STATE_PRESSED);
  EXPECT_FALSE(b.Press()) << "already pressed";
  EXPECT_TRUE(b.Release());
  // Release from outside ends in the normal state, whereas releasing the mouse over the button
  // ends in the hot one.
  EXPECT_EQ(b.GetState(), awxButton::STATE_NORMAL);
  EXPECT_FALSE(b.Release());
  SendMouse(&b, wxEVT_ENTER_WINDOW);
  EXPECT_FALSE(b.Release()) << "hot is not pressed";
  EXPECT_EQ(b.GetState(), awxButton::STATE_HOT);

  // Press and Release do not look at the enabled flag.
  b.Disable();
  // The drawn state and the enabled flag are separate: after this call the state is pressed while
  // IsButtonEnabled still says false. Code that needs to know whether the button is usable must
  // ask the flag, not the state.
  EXPECT_TRUE(b.Press());
  EXPECT_EQ(b.GetState(), awxButton::STATE_PRESSED);
  EXPECT_FALSE(b.IsButtonEnabled());
  EXPECT_TRUE(commands_.empty());
}

TEST_F(ButtonTest, DisabledButtonsIgnoreInputAndEnableRestoresTheHotLook) {
  awxButton plain(panel_, 201, wxPoint(10, 10), wxDefaultSize, kRed);
  awxToggleButton toggle(panel_, 202, wxPoint(50, 10), wxDefaultSize, kRed);
  // The casts give both buttons one common type, so the same steps run on the plain and on the
  // toggle variant.
  for (awxButton* b : {static_cast<awxButton*>(&plain), static_cast<awxButton*>(&toggle)}) {
    SCOPED_TRACE(b->GetId());
    SendMouse(b, wxEVT_ENTER_WINDOW);
    ASSERT_EQ(b->GetState(), awxButton::STATE_HOT);
    // Called through the wxWindow interface, as toolkit code would do it; Enable is virtual there,
    // so the button's own handling runs.
    EXPECT_TRUE(static_cast<wxWindow*>(b)->Enable(false)) << "Enable(bool) always reports true";
    EXPECT_EQ(b->GetState(), awxButton::STATE_DISABLED);
    // Since the native window stays enabled, mouse events keep arriving and the button has to
    // ignore them itself. IsEnabled therefore says nothing about the button; IsButtonEnabled does.
    EXPECT_TRUE(b->IsEnabled()) << "the native window is never disabled";
    // Full clicks with all three mouse buttons, then leave, enter and leave, so the pointer counts
    // as outside at the end. Enabling must still bring back the state saved on disabling.
    for (wxEventType t : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                          wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_LEAVE_WINDOW,
                          wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
      SendMouse(b, t);
    EXPECT_EQ(b->GetState(), awxButton::STATE_DISABLED);
    b->Disable();  // twice: the saved state must survive
    EXPECT_TRUE(static_cast<wxWindow*>(b)->Enable(true));
    EXPECT_EQ(b->GetState(), awxButton::STATE_HOT) << "hot although the pointer left meanwhile";
    EXPECT_TRUE(b->IsButtonEnabled());
  }
  auto* t = &toggle;
  // The clicks sent while disabled must not have flipped the toggle flag behind the disabled look.
  EXPECT_FALSE(t->IsToggled());
  EXPECT_TRUE(commands_.empty());
}

TEST_F(ButtonTest, ToggleButtonStatesAndCommands) {
  // The images are given in the order normal, hot, pressed; a null pointer leaves one out.
  awxToggleButton t(panel_, 6003, wxPoint(10, 10), wxDefaultSize, kRed, nullptr, kGreen);
  SendMouse(&t, wxEVT_ENTER_WINDOW);
  EXPECT_EQ(t.GetState(), awxButton::STATE_HOT);
  SendMouse(&t, wxEVT_RIGHT_DOWN);
  EXPECT_EQ(t.GetState(), awxButton::STATE_PRESSED);
  SendMouse(&t, wxEVT_RIGHT_UP);
  EXPECT_TRUE(t.IsToggled());
  // A plain button would go back to hot here. Being on is shown by staying pressed after the
  // release.
  EXPECT_EQ(t.GetState(), awxButton::STATE_PRESSED);
  ASSERT_EQ(commands_.size(), 1u);
  EXPECT_EQ(commands_[0].id, 6003);
  EXPECT_EQ(commands_[0].value, 1);
  EXPECT_EQ(commands_[0].object, panel_);

  // While on, the pointer passing over changes nothing.
  SendMouse(&t, wxEVT_LEAVE_WINDOW);
  EXPECT_EQ(t.GetState(), awxButton::STATE_PRESSED);
  SendMouse(&t, wxEVT_ENTER_WINDOW);
  EXPECT_EQ(t.GetState(), awxButton::STATE_PRESSED);

  // A release outside does nothing at all.
  SendMouse(&t, wxEVT_MIDDLE_DOWN);
  // x = 40 is outside the 32 pixel width, so the release neither flips the flag nor sends a
  // command.
  SendMouse(&t, wxEVT_MIDDLE_UP, 40, 5);
  EXPECT_TRUE(t.IsToggled());
  EXPECT_EQ(commands_.size(), 1u);

  // Clicking again switches it off and leaves it hot.
  SendMouse(&t, wxEVT_LEFT_DOWN);
  SendMouse(&t, wxEVT_LEFT_UP);
  EXPECT_FALSE(t.IsToggled());
  EXPECT_EQ(t.GetState(), awxButton::STATE_HOT);
  ASSERT_EQ(commands_.size(), 2u);
  // The value carries the new on or off state, 1 after the first click and 0 after this one.
  EXPECT_EQ(commands_[1].value, 0);
  SendMouse(&t, wxEVT_LEAVE_WINDOW);
  EXPECT_EQ(t.GetState(), awxButton::STATE_NORMAL);

  // The owner switches it from outside without any command.
  EXPECT_TRUE(t.Press());
  EXPECT_TRUE(t.IsToggled());
  EXPECT_FALSE(t.Press());
  EXPECT_TRUE(t.IsToggled()) << "a failed Press keeps the flag";
  SendMouse(&t, wxEVT_LEAVE_WINDOW);
  EXPECT_EQ(t.GetState(), awxButton::STATE_PRESSED);
  EXPECT_TRUE(t.Release());
  EXPECT_FALSE(t.IsToggled());
  EXPECT_FALSE(t.Release());
  EXPECT_FALSE(t.IsToggled());
  // Still the two commands from the clicks: Press and Release added none.
  EXPECT_EQ(commands_.size(), 2u);
}

// A variant that overrides only the handler still gets every mouse event:
// the event table calls the handlers through their virtual slots.
class CountingButton : public awxButton {
 public:
  using awxButton::awxButton;
  // Counts first and then hands the event on, so the button behaves as usual while being watched.
  void OnMouseEvent(wxMouseEvent& event) override {
    ++calls;
    awxButton::OnMouseEvent(event);
  }
  int calls = 0;
};

TEST_F(ButtonTest, EventTableRoutesAllThirteenMouseEventsThroughTheVirtualHandler) {
  CountingButton b(panel_, 101, wxPoint(10, 10));
  const wxEventType types[] = {wxEVT_LEFT_DOWN,    wxEVT_LEFT_UP,      wxEVT_MIDDLE_DOWN,
                               wxEVT_MIDDLE_UP,    wxEVT_RIGHT_DOWN,   wxEVT_RIGHT_UP,
                               wxEVT_MOTION,       wxEVT_LEFT_DCLICK,  wxEVT_MIDDLE_DCLICK,
                               wxEVT_RIGHT_DCLICK, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
                               wxEVT_MOUSEWHEEL};
  for (wxEventType t : types) SendMouse(&b, t);
  EXPECT_EQ(b.calls, 13);
  // A mouse event outside the thirteen listed must leave the counter where it is.
  SendMouse(&b, wxEVT_AUX1_DOWN);
  EXPECT_EQ(b.calls, 13) << "extra mouse buttons are not routed";
}

// --- real pointer input -----------------------------------------------------

TEST_F(ButtonTest, RealMouseClicksWithEachButton) {
  // Owned by the panel, which destroys it in TearDown.
  auto* b = new awxButton(panel_, 4712, wxPoint(20, 20), wxDefaultSize, kRed);
  WaitPainted(b);
  wxUIActionSimulator sim;
  // The simulator works in screen coordinates. Panel point (200, 200) is well clear of the button,
  // which covers 20 to 51 in both directions.
  const wxPoint outside = panel_->ClientToScreen(wxPoint(200, 200));
  const wxPoint inside = b->ClientToScreen(wxPoint(16, 16));
  const struct {
    const char* name;
    int button;
  } buttons[] = {{"left", wxMOUSE_BTN_LEFT}, {"middle", wxMOUSE_BTN_MIDDLE},
                 {"right", wxMOUSE_BTN_RIGHT}};
  size_t expected = 0;
  for (const auto& mb : buttons) {
    SCOPED_TRACE(mb.name);
    sim.MouseMove(outside);
    // Starting each round outside makes sure that the next move really crosses the edge and
    // produces an enter event.
    ASSERT_TRUE(guitest::WaitFor([&] { return b->GetState() == awxButton::STATE_NORMAL; }));
    sim.MouseMove(inside);
    ASSERT_TRUE(guitest::WaitFor([&] { return b->GetState() == awxButton::STATE_HOT; }))
        << "no enter event";
    sim.MouseDown(mb.button);
    ASSERT_TRUE(guitest::WaitFor([&] { return b->GetState() == awxButton::STATE_PRESSED; }));
    EXPECT_EQ(commands_.size(), expected);
    sim.MouseUp(mb.button);
    ++expected;
    // Simulated input arrives through the event loop, so the test waits for each effect instead of
    // checking it at once.
    ASSERT_TRUE(guitest::WaitFor([&] { return commands_.size() == expected; }));
    EXPECT_EQ(commands_.back().id, 4712);
    EXPECT_EQ(commands_.back().value, 0);
    EXPECT_EQ(b->GetState(), awxButton::STATE_HOT);
  }
  // A double-click sends two commands, one per release.
  sim.MouseDblClick();
  // The three rounds left expected at 3, so the double-click must bring the count to 5.
  ASSERT_TRUE(guitest::WaitFor([&] { return commands_.size() == expected + 2; }));
  // This wait is meant to run out: it gives a surplus command 50 ms to show up.
  EXPECT_FALSE(guitest::WaitFor([&] { return commands_.size() > expected + 2; }, 50))
      << "a third command";

  // Disabled: real clicks do nothing.
  b->Disable();
  sim.MouseClick();
  EXPECT_FALSE(guitest::WaitFor([&] { return commands_.size() > expected + 2; }, 150))
      << "a disabled button sent a command";
  EXPECT_EQ(b->GetState(), awxButton::STATE_DISABLED);
  // The pointer has to be away before the button is enabled again, to show that the hot look comes
  // from the saved state and not from the pointer.
  ASSERT_TRUE(guitest::MovePointerTo(sim, outside));
  b->Enable();
  EXPECT_EQ(b->GetState(), awxButton::STATE_HOT) << "the look saved when it was disabled";
}

TEST_F(ButtonTest, RealMouseTogglesOnAndOff) {
  auto* t = new awxToggleButton(panel_, 6003, wxPoint(20, 20), wxDefaultSize, kRed, nullptr,
                                kGreen);
  WaitPainted(t);
  wxUIActionSimulator sim;
  const wxPoint outside = panel_->ClientToScreen(wxPoint(200, 200));
  // Known starting point outside the button, so that moving in gives an enter event.
  ASSERT_TRUE(guitest::MovePointerTo(sim, outside));
  sim.MouseMove(t->ClientToScreen(wxPoint(10, 10)));
  ASSERT_TRUE(guitest::WaitFor([&] { return t->GetState() == awxButton::STATE_HOT; }));
  sim.MouseClick();
  ASSERT_TRUE(guitest::WaitFor([&] { return commands_.size() == 1; }));
  EXPECT_EQ(commands_[0].value, 1);
  EXPECT_TRUE(t->IsToggled());
  ASSERT_TRUE(guitest::MovePointerTo(sim, outside));
  // The leave event has been handled by now, and a button that is on does not react to it.
  EXPECT_EQ(t->GetState(), awxButton::STATE_PRESSED) << "stays pressed while on";
  ASSERT_TRUE(guitest::MovePointerTo(sim, t->ClientToScreen(wxPoint(12, 12))));
  // Any of the mouse buttons may switch it off, not just the one that switched it on.
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(guitest::WaitFor([&] { return commands_.size() == 2; }));
  EXPECT_EQ(commands_[1].value, 0);
  EXPECT_FALSE(t->IsToggled());
  EXPECT_EQ(t->GetState(), awxButton::STATE_HOT);
  sim.MouseMove(outside);
  EXPECT_TRUE(guitest::WaitFor([&] { return t->GetState() == awxButton::STATE_NORMAL; }));
}

// --- the looks in the back buffer --------------------------------------------

TEST_F(ButtonTest, DrawsOnlyAfterTheFirstPaint) {
  // Hidden parent: no paint arrives, so state changes draw nothing yet.
  auto* hidden = new wxPanel(panel_, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
  hidden->Hide();
  auto* b = new awxButton(hidden, 101, wxPoint(0, 0), wxDefaultSize, kRed);
  {
    // Fills the buffer with black, a colour the button would not leave there, so any drawing shows
    // up. The cast is needed because GetBuffer returns a const bitmap. The block ends the DC's
    // hold on the bitmap before it is read or drawn to again.
    wxMemoryDC dc(const_cast<wxBitmap&>(b->GetBuffer()));
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
  }
  b->Press();
  b->Release();
  EXPECT_FALSE(b->IsReady());
  // (20, 5) lies inside the image, which covers x 8 to 23 and y 0 to 15, so a drawn button would
  // show red here.
  EXPECT_EQ(At(b->GetBuffer().ConvertToImage(), 20, 5), *wxBLACK) << "nothing drawn yet";
  hidden->Show();
  WaitPainted(b);
  EXPECT_EQ(At(b->GetBuffer().ConvertToImage(), 20, 5), kRedC);
}

// A button that the update-UI pass enables or disables gets a paint of its
// own, and the screen then shows the new look: under Wayland drawing outside
// a paint never reaches the screen, so the paint is what the user sees.
TEST_F(ButtonTest, UpdateUiEnablingRepaintsTheButton) {
  // Red when enabled and blue when disabled, so one screen pixel tells the two looks apart.
  auto* b = new awxButton(panel_, 101, wxPoint(10, 10), wxDefaultSize, kRed, nullptr, nullptr,
                          kBlue);
  WaitPainted(b);
  // The idle-time pass asks too: the answer changes only at each step.
  bool enable = true;
  panel_->Bind(wxEVT_UPDATE_UI, [&enable](wxUpdateUIEvent& e) { e.Enable(enable); }, 101);
  int paints = 0;
  b->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& e) {
    ++paints;
    // Without Skip the button's own paint handler would not run, and nothing would be drawn.
    e.Skip();
  });
  // The colour the screen shows in the middle of the image.
  auto shown = [b] {
    // (16, 8) is in the middle of the image, away from its transparent column and from any frame
    // line.
    const wxPoint at = b->ClientToScreen(wxPoint(16, 8));
    return guitest::ScreenPixels(at.x, at.y, 1, 1).at(0);
  };
  // The colours are packed as 0xRRGGBB. The first step differs from the enabled start and each
  // later one from the step before it, so every step is a real change.
  const struct {
    bool enable;
    unsigned rgb;
  } steps[] = {{false, 0x0000FF}, {true, 0xFF0000}, {false, 0x0000FF}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.enable);
    // Lets paints left over from before run out. One arriving after the counter is reset would
    // pass for the repaint being tested.
    guitest::Pump(100);
    paints = 0;
    // Set before UpdateWindowUI, which sends the update event at once and takes its answer from
    // this variable.
    enable = step.enable;
    b->UpdateWindowUI();
    ASSERT_EQ(b->IsButtonEnabled(), step.enable);
    EXPECT_TRUE(guitest::WaitFor([&] { return paints > 0; }, 3000)) << "no repaint";
    EXPECT_EQ(shown(), step.rgb);
  }
}

TEST_F(ButtonTest, FramesImagesAndOffsetsOffAToolbar) {
  awxButton b(panel_, 101, wxPoint(10, 10), wxDefaultSize, kRed);
  const int W = 32, H = 32;
  // Normal: button face around the image at (8, 0); its transparent first
  // column shows the face.
  wxImage img = Look(&b);
  EXPECT_EQ(At(img, 0, 0), Face());
  EXPECT_EQ(At(img, 8, 0), Face());
  EXPECT_EQ(At(img, 9, 0), kRedC);
  EXPECT_EQ(At(img, 23, 15), kRedC);
  EXPECT_EQ(At(img, 24, 15), Face());
  EXPECT_EQ(At(img, 23, 16), Face());

  // Hot: filled, raised frame: white top and left, grey bottom and right at
  // full length.
  SendMouse(&b, wxEVT_ENTER_WINDOW);
  img = Look(&b);
  EXPECT_EQ(At(img, 0, 0), kFill);
  EXPECT_EQ(At(img, 5, 20), kFill);
  // The image is drawn over the frame: its opaque columns cover the top line.
  for (int x = 1; x <= W - 2; ++x)
    EXPECT_EQ(At(img, x, 0), x >= 9 && x <= 23 ? kRedC : kWhite) << "top x=" << x;
  for (int y = 1; y <= H - 2; ++y) EXPECT_EQ(At(img, 0, y), kWhite) << "left y=" << y;
  // The grey lines include the corners on their way and so run the full 32 pixels, while the white
  // ones cover only 1 to 30.
  for (int x = 0; x <= W - 1; ++x) EXPECT_EQ(At(img, x, H - 1), kGrey) << "bottom x=" << x;
  for (int y = 0; y <= H - 2; ++y) EXPECT_EQ(At(img, W - 1, y), kGrey) << "right y=" << y;
  EXPECT_EQ(At(img, 9, 1), kRedC);
  EXPECT_EQ(At(img, 8, 1), kFill);

  // Pressed: sunken frame stopping one pixel short at both ends; the image
  // one pixel right and down.
  SendMouse(&b, wxEVT_LEFT_DOWN);
  img = Look(&b);
  for (int x = 1; x <= W - 2; ++x) {
    EXPECT_EQ(At(img, x, 0), kGrey) << "top x=" << x;
    EXPECT_EQ(At(img, x, H - 1), kWhite) << "bottom x=" << x;
  }
  for (int y = 1; y <= H - 2; ++y) {
    EXPECT_EQ(At(img, 0, y), kGrey) << "left y=" << y;
    EXPECT_EQ(At(img, W - 1, y), kWhite) << "right y=" << y;
  }
  for (auto corner : {wxPoint(0, 0), wxPoint(W - 1, 0), wxPoint(0, H - 1), wxPoint(W - 1, H - 1)})
    EXPECT_EQ(At(img, corner.x, corner.y), kFill) << corner.x << "," << corner.y;
  EXPECT_EQ(At(img, 9, 1), kFill) << "transparent column, moved";
  EXPECT_EQ(At(img, 10, 1), kRedC);
  EXPECT_EQ(At(img, 24, 16), kRedC);
  EXPECT_EQ(At(img, 25, 16), kFill);
  EXPECT_EQ(At(img, 24, 17), kFill);

  // Disabled without a disabled image: an unaltered copy of the normal one.
  b.Disable();
  // The button was pressed when it was disabled, yet neither the frame nor the one pixel shift may
  // remain.
  img = Look(&b);
  EXPECT_EQ(At(img, 9, 0), kRedC);
  EXPECT_EQ(At(img, 1, 0), Face()) << "no frame";
}

TEST_F(ButtonTest, DedicatedHotPressedAndDisabledImagesReplaceTheFrames) {
  awxButton b(panel_, 101, wxPoint(10, 10), wxDefaultSize, kRed, kBlue, kGreen, kYellow);
  const struct {
    int state;
    wxColour colour;
  } cases[] = {{awxButton::STATE_NORMAL, kRedC},
               {awxButton::STATE_HOT, kBlueC},
               {awxButton::STATE_PRESSED, kGreenC},
               {awxButton::STATE_DISABLED, kYellowC}};
  // The order of the cases matters, as the same button goes on from one state to the next: enter
  // makes it hot, the press makes it pressed, and Disable comes last.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    switch (c.state) {
      case awxButton::STATE_HOT: SendMouse(&b, wxEVT_ENTER_WINDOW); break;
      case awxButton::STATE_PRESSED: SendMouse(&b, wxEVT_LEFT_DOWN); break;
      case awxButton::STATE_DISABLED: b.Disable(); break;
      default: break;
    }
    ASSERT_EQ(b.GetState(), c.state);
    const wxImage img = Look(&b);
    // x = 9 is the first opaque column of an image at x = 8. Had the pressed image moved by one
    // pixel, the face would show here.
    EXPECT_EQ(At(img, 9, 0), c.colour) << "image not moved";
    EXPECT_EQ(At(img, 23, 15), c.colour);
    EXPECT_EQ(At(img, 1, 0), Face()) << "no frame with a dedicated image";
    EXPECT_EQ(At(img, 0, 31), Face());
  }
}

// Smallest rectangle around a set of points, with all four edges inclusive. It starts inside out,
// so the first point sets every edge: Add(3, 4) gives left = right = 3 and top = bottom = 4.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  void Add(int x, int y) {
    left = std::min(left, x), top = std::min(top, y);
    right = std::max(right, x), bottom = std::max(bottom, y);
  }
  // Image coordinates are never negative, so right keeps its starting value -1 only while no point
  // has been added.
  bool Empty() const { return right < 0; }
};

// Pixels that `match` accepts.
template <typename Match>
Box Ink(const wxImage& img, Match match) {
  Box box;
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x)
      if (match(At(img, x, y))) box.Add(x, y);
  return box;
}

TEST_F(ButtonTest, LabelPositionPressedOffsetAndEngravedDisabledLabel) {
  // No image, so everything in the buffer is face, frame or text.
  awxButton b(panel_, 101, wxPoint(10, 10));
  const wxString label = "Wide label text";
  b.SetText(label);
  wxMemoryDC dc;
  dc.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
  const wxSize text = dc.GetTextExtent(label);
  const int W = b.GetSize().x, H = b.GetSize().y;
  ASSERT_EQ(W, text.x + 8);
  ASSERT_EQ(H, 42);
  // Top left corner of the text box: centred across, so x0 = 8 / 2 = 4, and resting on the bottom
  // edge.
  const int x0 = (W - text.x) / 2, y0 = H - text.y;

  // Tells black text from the rest by the sum of the channels: black gives 0, while the frame grey
  // gives 3 * 128 = 384 and is not counted.
  auto dark = [](const wxColour& c) { return c.Red() + c.Green() + c.Blue() < 200; };
  // Where the glyphs' ink lies within the text's box when drawn at (0, 0).
  wxBitmap refBitmap(text.x, text.y);
  {
    wxMemoryDC ref(refBitmap);
    ref.SetBackground(wxBrush(Face()));
    ref.Clear();
    ref.SetFont(dc.GetFont());
    ref.SetTextForeground(*wxBLACK);
    ref.DrawText(label, 0, 0);
  }
  const Box ink = Ink(refBitmap.ConvertToImage(), dark);
  ASSERT_FALSE(ink.Empty());

  const Box normal = Ink(Look(&b), dark);
  ASSERT_FALSE(normal.Empty()) << "no black label";
  // Bottom-aligned, centred one pixel right of centre.
  EXPECT_EQ(normal.left, x0 + 1 + ink.left);
  EXPECT_EQ(normal.top, y0 + ink.top);
  EXPECT_EQ(normal.bottom, y0 + ink.bottom);

  SendMouse(&b, wxEVT_LEFT_DOWN);
  const Box pressed = Ink(Look(&b), dark);
  EXPECT_EQ(pressed.left, normal.left + 1);
  EXPECT_EQ(pressed.top, normal.top + 1);
  EXPECT_EQ(pressed.right, normal.right + 1);

  // Back to the normal state first, so that the button is disabled from there and not while
  // pressed.
  SendMouse(&b, wxEVT_LEAVE_WINDOW);
  b.Disable();
  const wxImage dis = Look(&b);
  EXPECT_TRUE(Ink(dis, dark).Empty()) << "no black text while disabled";
  const Box white = Ink(dis, [](const wxColour& c) { return c == wxColour(255, 255, 255); });
  const Box grey = Ink(dis, [](const wxColour& c) { return c == wxColour(128, 128, 128); });
  ASSERT_FALSE(white.Empty());
  ASSERT_FALSE(grey.Empty());
  // White underneath at the enabled label's place, grey one pixel up-left.
  EXPECT_EQ(grey.left, normal.left - 1);
  EXPECT_EQ(white.right, grey.right + 1);
  EXPECT_EQ(white.bottom, grey.bottom + 1);
}

TEST_F(ButtonTest, SeparatorDrawsTwoGroovesAndIgnoresState) {
  awxSeparator s(panel_);
  const wxColour light(192, 192, 192), dark(100, 100, 100);
  // The first round checks the untouched separator, the second the same one after an enter and a
  // press.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const wxImage img = Look(&s);
    for (int y = 0; y < 32; ++y) {
      // Two lines of 29 pixels, the dark one a column to the right and a row lower: light in rows
      // 1 to 29, dark in rows 2 to 30.
      EXPECT_EQ(At(img, 4, y), y >= 1 && y <= 29 ? light : Face()) << "y=" << y;
      EXPECT_EQ(At(img, 5, y), y >= 2 && y <= 30 ? dark : Face()) << "y=" << y;
      // The remaining six of the eight columns must stay plain face, also after the pointer
      // events, so no hot fill or pressed frame may appear.
      for (int x : {0, 1, 2, 3, 6, 7}) EXPECT_EQ(At(img, x, y), Face()) << x << "," << y;
    }
    // Pointer input may change its state, but not its look.
    SendMouse(&s, wxEVT_ENTER_WINDOW);
    SendMouse(&s, wxEVT_LEFT_DOWN);
  }
}

}  // namespace
