// The receive status bar in a plain frame: field layout, the gauge and the
// Cancel button over their fields at every size, and a real click on Cancel
// arriving at the frame.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include "awx/awx_gauge.h"
#include <wx/uiaction.h>

#include "app/receive_status_bar.h"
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

}  // namespace
