// The gauge on a real window under Xvfb: a new value reaches the screen
// without a paint of the gauge (it draws itself at once), filled in
// proportion to the value as the X server shows it; values beyond the range
// are clamped; a repaint shows the same as the drawing at once did; and a
// value taken for later shows with the next drawing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gdk/gdk.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "awx/awx_gauge.h"
#include "tests/common/gui_test.h"

namespace {

// Waits until the X server has carried out every request the program sent
// it, drawing included.
void SyncWithTheXServer() {
  gdk_display_sync(gdk_display_get_default());
}

// One row of the screen as the X server has it.
std::vector<unsigned> ScreenRow(int x, int y, int width) { return guitest::ScreenPixels(x, y, width, 1); }

int Differing(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

class GaugeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "gauge", wxPoint(40, 40), wxSize(320, 120));
    auto* panel = new wxPanel(frame_);
    gauge_ = new awxGauge(panel, wxID_ANY, 100, wxPoint(10, 10), wxSize(200, 20));
    gauge_->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
      ++paints_;
      e.Skip();
    });
    frame_->Show();
    ASSERT_TRUE(guitest::WaitFor([&] { return gauge_->IsShownOnScreen(); }));
    ASSERT_TRUE(guitest::WaitRepainted({gauge_}));
  }
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  // The gauge's middle row on the screen, once the X server has carried out
  // everything drawn so far.
  std::vector<unsigned> Row() {
    SyncWithTheXServer();
    const wxPoint at = gauge_->ClientToScreen(wxPoint(0, gauge_->GetClientSize().y / 2));
    return ScreenRow(at.x, at.y, gauge_->GetClientSize().x);
  }

  wxFrame* frame_ = nullptr;
  awxGauge* gauge_ = nullptr;
  int paints_ = 0;
};

TEST_F(GaugeTest, NewValuesShowAtOnceInProportionAndClamped) {
  EXPECT_EQ(gauge_->GetName(), "gauge");
  EXPECT_EQ(gauge_->GetRange(), 100);
  const std::vector<unsigned> empty = Row();
  gauge_->SetValue(100);
  const int full = Differing(Row(), empty);
  // Nearly the whole width is bar when full.
  ASSERT_GT(full, gauge_->GetClientSize().x * 3 / 4);

  struct Case {
    int set, value;
  };
  const Case cases[] = {{25, 25}, {50, 50}, {75, 75}, {0, 0}, {150, 100}, {-5, 0}, {60, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const int paintsBefore = paints_;
    gauge_->SetValue(c.set);
    EXPECT_EQ(gauge_->GetValue(), c.value);
    const std::vector<unsigned> shown = Row();
    EXPECT_NEAR(Differing(shown, empty), full * c.value / 100, 2);
    // Drawn by the gauge itself, without a repaint of it: none comes.
    EXPECT_FALSE(guitest::WaitFor([&] { return paints_ > paintsBefore; }, 50)) << "a repaint";
    // A repaint (as after being covered) shows the same.
    gauge_->Refresh();
    ASSERT_TRUE(guitest::WaitFor([&] { return paints_ > paintsBefore; }));
    EXPECT_EQ(Row(), shown);
  }
}

TEST_F(GaugeTest, AnotherRangeScalesTheBar) {
  const std::vector<unsigned> empty = Row();
  gauge_->SetValue(100);
  const int full = Differing(Row(), empty);
  // A new range shows with the repaint it asks for.
  int paintsBefore = paints_;
  gauge_->SetRange(400);
  EXPECT_EQ(gauge_->GetValue(), 100);
  ASSERT_TRUE(guitest::WaitFor([&] { return paints_ > paintsBefore; }));
  EXPECT_NEAR(Differing(Row(), empty), full / 4, 2);
  paintsBefore = paints_;
  gauge_->SetRange(50);  // below the value: the value follows
  EXPECT_EQ(gauge_->GetValue(), 50);
  ASSERT_TRUE(guitest::WaitFor([&] { return paints_ > paintsBefore; }));
  EXPECT_EQ(Differing(Row(), empty), full);
}

TEST_F(GaugeTest, AValueForLaterShowsWithTheNextDrawing) {
  const std::vector<unsigned> empty = Row();
  gauge_->SetValue(100);
  const int full = Differing(Row(), empty);
  gauge_->SetValue(20);
  const std::vector<unsigned> twenty = Row();
  int paintsBefore = paints_;
  gauge_->SetValueLater(80);
  EXPECT_EQ(gauge_->GetValue(), 80);
  EXPECT_FALSE(guitest::WaitFor([&] { return paints_ > paintsBefore; }, 50)) << "a repaint";
  EXPECT_EQ(Row(), twenty);
  // Drawn now, although the value is the one it already holds.
  gauge_->SetValue(80);
  EXPECT_NEAR(Differing(Row(), empty), full * 80 / 100, 2);
  // A repaint shows the value taken for later too.
  gauge_->SetValueLater(40);
  paintsBefore = paints_;
  gauge_->Refresh();
  ASSERT_TRUE(guitest::WaitFor([&] { return paints_ > paintsBefore; }));
  EXPECT_NEAR(Differing(Row(), empty), full * 40 / 100, 2);
}

}  // namespace
