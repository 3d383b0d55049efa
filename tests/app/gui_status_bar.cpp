// The receive status bar in a plain frame: field layout, the gauge and the
// Cancel button over their fields at every size, a real click on Cancel
// arriving at the frame, and texts too long for their field shortened in the
// middle.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include "awx/awx_gauge.h"
#include <wx/uiaction.h>

#include "app/receive_status_bar.h"
#include "app/shortened_text.h"
#include "tests/common/gui_test.h"

namespace {

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "bar", wxPoint(20, 20), wxSize(600, 300));
    bar = new ReceiveStatusBar(frame);
    frame->SetStatusBar(bar);
    frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
      ++cancelClicks;
      lastId = e.GetId();
    });
    frame->Show();
    EXPECT_TRUE(guitest::WaitFor([this] { return frame->IsShownOnScreen() && ControlsOverFields(); }));
  }

  // The gauge and the button cover their fields exactly.
  bool ControlsOverFields() const {
    wxRect gaugeField, buttonField;
    return bar->GetFieldRect(1, gaugeField) && bar->GetFieldRect(2, buttonField) &&
           bar->GetGauge()->GetRect() == gaugeField &&
           bar->GetCancelButton()->GetRect() == buttonField;
  }
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  wxFrame* frame = nullptr;
  ReceiveStatusBar* bar = nullptr;
  int cancelClicks = 0;
  int lastId = 0;
};

TEST_F(StatusBarTest, ThreeFieldsWithTheControlsOverTheirFields) {
  ASSERT_EQ(bar->GetFieldsCount(), 3);
  EXPECT_EQ(bar->GetStatusWidth(0), -1);
  EXPECT_EQ(bar->GetStatusWidth(1), 100);
  EXPECT_EQ(bar->GetStatusWidth(2), 100);
  EXPECT_EQ(bar->GetGauge()->GetName(), "gauge");
  EXPECT_EQ(bar->GetGauge()->GetRange(), 100);
  EXPECT_EQ(bar->GetCancelButton()->GetName(), "button");
  EXPECT_EQ(bar->GetCancelButton()->GetId(), wxID_CANCEL);
  EXPECT_EQ(bar->GetCancelButton()->GetLabel(), "Cancel");
  EXPECT_EQ(bar->GetGaugeValue(), 0);  // nothing received at the start

  for (const wxSize size : {wxSize(600, 300), wxSize(900, 400), wxSize(420, 250), wxSize(1100, 300)}) {
    SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y);
    frame->SetSize(size);
    guitest::WaitFor([&] {
      return frame->GetSize() == size && bar->GetSize().x == frame->GetClientSize().x &&
             ControlsOverFields();
    });
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(1, field));
    EXPECT_EQ(bar->GetGauge()->GetRect(), field);
    ASSERT_TRUE(bar->GetFieldRect(2, field));
    EXPECT_EQ(bar->GetCancelButton()->GetRect(), field);
    // The fields follow the new width (only the size grip lies right of field 2).
    EXPECT_GT(field.GetRight(), bar->GetClientSize().x - 40);
    EXPECT_LE(field.GetRight(), bar->GetClientSize().x);
  }
}

TEST_F(StatusBarTest, GaugeTakesPercentages) {
  bar->SetGaugeValue(42);
  EXPECT_EQ(bar->GetGaugeValue(), 42);
  bar->SetGaugeValue(250);
  EXPECT_EQ(bar->GetGaugeValue(), 100);
  bar->SetGaugeValue(-3);
  EXPECT_EQ(bar->GetGaugeValue(), 0);
}

TEST_F(StatusBarTest, ACancelClickReachesTheFrame) {
  bar->SetGaugeValue(30);
  const wxRect r = bar->GetCancelButton()->GetScreenRect();
  wxUIActionSimulator sim;
  ASSERT_TRUE(guitest::MovePointerTo(sim, wxPoint(r.x + r.width / 2, r.y + r.height / 2)));
  sim.MouseClick();
  ASSERT_TRUE(guitest::WaitFor([&] { return cancelClicks > 0; }, 3000));
  EXPECT_EQ(cancelClicks, 1);
  EXPECT_EQ(lastId, wxID_CANCEL);
  EXPECT_EQ(bar->GetGaugeValue(), 30);  // the bar itself changes nothing
}

// A text shows whole where it fits, loses its middle where it does not, and
// shows not at all where not even its shortest form fits; the bar keeps the
// whole text, which shows again once there is room. A field sized by its
// text takes the width of the whole text, up to a third of the bar.
TEST_F(StatusBarTest, TextsThatDoNotFitTheirFieldLoseTheirMiddle) {
  const int info = bar->AddField(0);
  const wxString message = "capture.log: 2 pictures, 1 incomplete, 1 broken frame, and more";
  const wxString source = "1600 x 1200, 8 bpp, 23:59:59, usb-FTDI_FT232R_USB_UART_A50285BI";
  enum Shown { kWhole, kShortened, kNothing };
  const struct {
    int width;
    int field;
    wxString text;
    Shown shown;
  } cases[] = {
      {1100, 0, message, kWhole},
      {600, 0, message, kShortened},
      {1100, info, source, kShortened},  // a third of the bar at most
      {600, info, source, kShortened},
      {300, info, source, kNothing},
      {1100, info, "64 x 48, 8 bpp", kWhole},
  };
  const auto never = [](const wxString&) { return false; };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " px, field " << c.field << ": " << c.text);
    frame->SetSize(wxSize(c.width, 300));
    ASSERT_TRUE(guitest::WaitFor([&] { return bar->GetSize().x == frame->GetClientSize().x; }));
    bar->SetStatusText(c.text, c.field);
    guitest::Pump(50);
    const wxString shown = bar->GetStatusText(c.field);
    EXPECT_EQ(bar->GetFullText(c.field), c.text);
    EXPECT_TRUE(bar->FitsField(c.field, shown)) << shown;
    switch (c.shown) {
      case kWhole:
        EXPECT_EQ(shown, c.text);
        break;
      case kShortened:
        EXPECT_TRUE(shown.Contains(wxString(wxUniChar(0x2026)))) << shown;
        EXPECT_TRUE(shown.StartsWith(c.text.Left(4))) << shown;
        EXPECT_TRUE(shown.EndsWith(c.text.Right(4))) << shown;
        break;
      case kNothing:
        EXPECT_EQ(shown, "");
        EXPECT_FALSE(bar->FitsField(c.field, ShortenInMiddle(c.text, never)));
        break;
    }
    if (c.field == info) {
      EXPECT_LE(bar->GetStatusWidth(info), std::max(0, bar->GetClientSize().x / 3));
    }
    EXPECT_TRUE(ControlsOverFields());
  }
  // The whole text again once the bar is wide enough.
  bar->SetStatusText(message, 0);
  frame->SetSize(wxSize(1100, 300));
  EXPECT_TRUE(guitest::WaitFor([&] { return bar->GetStatusText(0) == message; }))
      << bar->GetStatusText(0);
}

}  // namespace
