// The status bar base on a real frame under Xvfb: controls stay over their
// fields as the bar changes size (also after one of them is gone); a changed
// text is painted with the next frame, not at once; and its instant button
// changes between enabled and disabled with one repaint of the bar, where a
// plain button's fade repaints it many times.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>

#include "awx/awx_status_bar.h"
#include "tests/common/gui_test.h"

namespace {

class StatusBarBase : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "status bar", wxPoint(40, 40), wxSize(420, 150));
    bar_ = new awxStatusBar(frame_);
    static const int widths[3] = {-1, 90, 90};
    bar_->SetFieldsCount(3, widths);
    frame_->SetStatusBar(bar_);
    plain_ = new wxButton(bar_, wxID_ANY, "Plain");
    instant_ = bar_->AddInstantButton(wxID_ANY, "Instant", wxSize(80, 20), "instant");
    ASSERT_NE(instant_, nullptr);
    EXPECT_EQ(instant_->GetParent(), bar_);
    EXPECT_EQ(instant_->GetName(), "instant");
    bar_->PlaceOverField(plain_, 1);
    bar_->PlaceOverField(instant_, 2);
    bar_->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
      ++paints_;
      event.Skip();
    });
    frame_->Show();
    ASSERT_TRUE(guitest::WaitFor([&] { return bar_->IsShownOnScreen(); }));
    guitest::Pump(300);
  }
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  bool OverItsField(wxWindow* control, int field) const {
    wxRect rect;
    return bar_->GetFieldRect(field, rect) && control->GetRect() == rect;
  }

  wxFrame* frame_ = nullptr;
  awxStatusBar* bar_ = nullptr;
  wxButton* plain_ = nullptr;
  wxButton* instant_ = nullptr;
  int paints_ = 0;
};

TEST_F(StatusBarBase, ControlsStayOverTheirFieldsAsTheBarChangesSize) {
  int lastX = -1;
  for (int width : {640, 300, 500}) {
    SCOPED_TRACE(width);
    frame_->SetSize(wxSize(width, 150));
    // Over the new fields as soon as the bar has its new size.
    ASSERT_TRUE(guitest::WaitFor([&] { return bar_->GetSize().x == frame_->GetClientSize().x; }));
    EXPECT_TRUE(OverItsField(plain_, 1)) << "at " << plain_->GetPosition().x;
    EXPECT_TRUE(OverItsField(instant_, 2)) << "at " << instant_->GetPosition().x;
    // The fixed fields moved with the bar's right end.
    EXPECT_NE(plain_->GetPosition().x, lastX);
    lastX = plain_->GetPosition().x;
  }
  // A control that is gone is left out.
  delete plain_;
  frame_->SetSize(wxSize(420, 150));
  EXPECT_TRUE(guitest::WaitFor([&] { return OverItsField(instant_, 2); }));
}

TEST_F(StatusBarBase, ATextIsPaintedWithTheNextFrameNotAtOnce) {
  paints_ = 0;
  bar_->SetStatusText("a changed text", 0);
  EXPECT_EQ(paints_, 0) << "painted while the text was set";
  EXPECT_EQ(bar_->GetStatusText(0), "a changed text");
  EXPECT_TRUE(guitest::WaitFor([&] { return paints_ > 0; }));
}

TEST_F(StatusBarBase, TheInstantButtonChangesWithoutAFade) {
  auto paintsAfter = [this](wxButton* button, bool enable) {
    paints_ = 0;
    button->Enable(enable);
    guitest::Pump(500);
    return paints_;
  };
  // The plain button shows what a fade costs: a repaint of the bar per step.
  const int fade = paintsAfter(plain_, false);
  EXPECT_GE(fade, 5);
  for (bool enable : {false, true}) {
    SCOPED_TRACE(enable);
    EXPECT_LE(paintsAfter(instant_, enable), 2) << "a plain button's change: " << fade;
    EXPECT_EQ(instant_->IsEnabled(), enable);
  }
}

// A field sized by its text takes the width each text needs, never less than
// its least width; the controls move along, and a fitting text in field 0
// is made again for the room left to it, until another text replaces it.
TEST_F(StatusBarBase, FieldsSizedByTheirTextsAndTextsFittedToTheirField) {
  bar_->SetFieldsCount(4);
  const int widths[4] = {-1, 90, 90, 60};
  bar_->SetStatusWidths(4, widths);
  bar_->SizeFieldByText(3, 60);
  int asked = 0;
  bar_->SetFittingText(0, [&](const awxStatusBar::TextFits& fits) {
    ++asked;
    wxString text = "a line that is made to fit the room that is left to it";
    while (!fits(text) && text.length() > 1) text.RemoveLast();
    return text;
  });
  enum Width { kLeast, kText, kThird };
  const struct {
    const char* text;
    Width width;
  } cases[] = {{"", kLeast},
               {"x", kLeast},
               {"wider than sixty", kText},
               {"7x", kLeast},
               // More than a third of the bar: cut, the rest keeps its room.
               {"Eingepasst 25 % and a long tail to it", kThird}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const int before = asked;
    bar_->SetStatusText(c.text, 3);
    switch (c.width) {
      case kLeast:
        EXPECT_EQ(bar_->GetStatusWidth(3), 60);
        break;
      case kText:
        EXPECT_GT(bar_->GetStatusWidth(3), 60);
        EXPECT_LT(bar_->GetStatusWidth(3), bar_->GetClientSize().x / 3);
        EXPECT_TRUE(bar_->FitsField(3, c.text));
        break;
      case kThird:
        EXPECT_EQ(bar_->GetStatusWidth(3), bar_->GetClientSize().x / 3);
        EXPECT_FALSE(bar_->FitsField(3, c.text));
        break;
    }
    wxRect field;
    ASSERT_TRUE(bar_->GetFieldRect(3, field));
    if (c.width == kText) {
      EXPECT_LE(bar_->GetTextExtent(c.text).x + 4, field.width);
    }
    EXPECT_TRUE(OverItsField(plain_, 1));
    EXPECT_TRUE(OverItsField(instant_, 2));
    // Field 0's text fits the room the other fields leave.
    EXPECT_TRUE(bar_->FitsField(0, bar_->GetStatusText(0))) << bar_->GetStatusText(0);
    ASSERT_TRUE(bar_->GetFieldRect(0, field));
    EXPECT_LE(bar_->GetTextExtent(bar_->GetStatusText(0)).x + 4, field.width);
    if (c.width != kLeast) {
      EXPECT_GT(asked, before);
    }
  }
  // Made again when the bar changes size.
  const wxString narrow = bar_->GetStatusText(0);
  frame_->SetSize(wxSize(700, 150));
  ASSERT_TRUE(guitest::WaitFor([&] { return bar_->GetStatusText(0).length() > narrow.length(); }));
  // Another text ends the fitting.
  bar_->SetStatusText("a message", 0);
  frame_->SetSize(wxSize(420, 150));
  ASSERT_TRUE(guitest::WaitFor([&] { return bar_->GetSize().x == frame_->GetClientSize().x; }));
  guitest::Pump(100);
  EXPECT_EQ(bar_->GetStatusText(0), "a message");
}

}  // namespace
