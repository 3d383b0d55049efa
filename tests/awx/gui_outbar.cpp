// The icon bar with real windows: selection by real mouse clicks, selection
// from code, scroll geometry and where entries draw their labels.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include "awx/outbar.h"
#include "awx/outbar_item.h"
#include "tests/common/gui_test.h"

#include "resources/settings/about_icon.xpm"
#include "resources/settings/connection_icon.xpm"

namespace {

class OutBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "icon bar", wxPoint(50, 50), wxSize(400, 400));
    panel_ = new wxPanel(frame_);
    bar_ = new wxOutBar(panel_, wxID_ANY);
    bar_->SetSize(10, 10, 120, 300);
    panel_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
      ids_.push_back(e.GetId());
      // The bar has marked the entry before its parent hears of it.
      selectedAtEvent_.push_back(bar_->GetSelectedItem() ? bar_->GetSelectedItem()->GetId() : -1);
    });
    const char* const* icons[] = {connection_icon_xpm, about_icon_xpm, connection_icon_xpm};
    const char* labels[] = {"One", "Two", "Three"};
    for (int i = 0; i < 3; ++i) {
      items_[i] = new wxOutBarItem(bar_, 100 + i, wxDefaultPosition, wxDefaultSize, icons[i],
                                   labels[i]);
      bar_->AddItem(items_[i]);
    }
  }

  void TearDown() override { guitest::DestroyAllTopLevels(); }

  void ShowAndSettle() {
    frame_->Show();
    ASSERT_TRUE(guitest::WaitFor([&] { return items_[0]->IsShownOnScreen(); }));
    ASSERT_TRUE(guitest::WaitRepainted({items_[0], items_[1], items_[2]}));
  }

  // A real click in the middle of an entry; waits until `expectedEvents`
  // events arrived, then a while for a surplus one.
  void Click(wxOutBarItem* item, size_t expectedEvents) {
    wxUIActionSimulator sim;
    ASSERT_TRUE(guitest::MovePointerTo(sim, item->ClientToScreen(wxPoint(60, 35))));
    sim.MouseClick();
    if (expectedEvents > ids_.size())
      guitest::WaitFor([&] { return ids_.size() >= expectedEvents; }, 3000);
    guitest::WaitFor([&] { return ids_.size() > expectedEvents; }, 150);
  }

  int SelectedFlags() const {
    int mask = 0;
    for (int i = 0; i < 3; ++i) mask |= items_[i]->selected ? (1 << i) : 0;
    return mask;
  }

  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
  wxOutBar* bar_ = nullptr;
  wxOutBarItem* items_[3] = {};
  std::vector<int> ids_;
  std::vector<int> selectedAtEvent_;
};

TEST_F(OutBarTest, LastAddedEntryIsSelected) {
  EXPECT_EQ(bar_->GetSelectedItem(), items_[2]);
  EXPECT_EQ(SelectedFlags(), 0b100);
  EXPECT_EQ(bar_->GetItemCount(), 3);
  EXPECT_EQ(bar_->GetName(), "wxOutBar");
  EXPECT_EQ(items_[1]->GetName(), "Two");
}

TEST_F(OutBarTest, RealClicksSendOneEventPerChangeOfSelection) {
  ShowAndSettle();

  Click(items_[2], 0);  // already selected
  EXPECT_TRUE(ids_.empty());

  Click(items_[0], 1);
  ASSERT_EQ(ids_.size(), 1u);
  EXPECT_EQ(ids_[0], 100);
  EXPECT_EQ(selectedAtEvent_[0], 100);
  EXPECT_EQ(bar_->GetSelectedItem(), items_[0]);
  EXPECT_EQ(SelectedFlags(), 0b001);

  Click(items_[0], 1);  // clicking the selected entry again
  EXPECT_EQ(ids_.size(), 1u);

  Click(items_[1], 2);
  ASSERT_EQ(ids_.size(), 2u);
  EXPECT_EQ(ids_[1], 101);
  EXPECT_EQ(SelectedFlags(), 0b010);
}

TEST_F(OutBarTest, SelectFromCodeSendsNoEvent) {
  ShowAndSettle();
  EXPECT_TRUE(bar_->Select("One"));
  EXPECT_EQ(bar_->GetSelectedItem(), items_[0]);
  EXPECT_EQ(SelectedFlags(), 0b001);

  // Unknown labels (the match is exact, case included) change nothing.
  EXPECT_FALSE(bar_->Select("Four"));
  EXPECT_FALSE(bar_->Select("two"));
  EXPECT_FALSE(bar_->Select("One "));
  EXPECT_EQ(bar_->GetSelectedItem(), items_[0]);
  EXPECT_EQ(SelectedFlags(), 0b001);

  EXPECT_FALSE(guitest::WaitFor([&] { return !ids_.empty(); }, 200)) << "an event came";
}

TEST_F(OutBarTest, ChoiceEventsOfForeignIdsStopAtTheBar) {
  // A choice event whose id is no entry's is neither acted on nor passed on.
  wxCommandEvent foreign(wxEVT_CHOICE, 555);
  bar_->GetEventHandler()->ProcessEvent(foreign);
  EXPECT_TRUE(ids_.empty());
  EXPECT_EQ(bar_->GetSelectedItem(), items_[2]);
}

TEST_F(OutBarTest, ScrollsVerticallyBy70PixelsPerEntry) {
  bar_->SetSize(10, 10, 120, 150);  // shorter than its entries
  ShowAndSettle();
  int ppuX = -1, ppuY = -1;
  bar_->GetScrollPixelsPerUnit(&ppuX, &ppuY);
  EXPECT_EQ(ppuX, 0);  // never horizontally
  EXPECT_EQ(ppuY, 1);
  EXPECT_EQ(bar_->GetVirtualSize().y, 210);

  // The entries stack from the top, each 70 high and as wide as the bar's
  // client area (which the vertical scroll bar narrows).
  const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, bar_);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items_[i]->GetPosition().y, 70 * i);
    EXPECT_EQ(items_[i]->GetSize().y, 70);
    EXPECT_EQ(items_[i]->GetSize().x, items_[0]->GetSize().x);
    EXPECT_LE(items_[i]->GetSize().x, 120);
    EXPECT_GE(items_[i]->GetSize().x, 120 - scrollBar - 4);
  }

  // A fourth entry makes room for 280 pixels; a short bar then scrolls.
  auto* fourth = new wxOutBarItem(bar_, 103, wxDefaultPosition, wxDefaultSize,
                                  about_icon_xpm, "Four");
  bar_->AddItem(fourth);
  EXPECT_EQ(bar_->GetVirtualSize().y, 280);
  bar_->Scroll(50, 100);
  int x = -1, y = -1;
  bar_->GetViewStart(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(items_[2]->GetPosition().y, 140 - 100);
}

TEST(OutBarLabel, LabelOriginCentresOnThePicture) {
  struct Case {
    wxSize text;
    wxPoint origin;
  } cases[] = {
      {{60, 16}, {22, 52}},    // centred on x 52
      {{120, 16}, {0, 52}},    // wider than the area: from the left edge
      {{104, 20}, {0, 50}},    // exactly the area
      {{61, 17}, {21, 51}},    // odd remainders round down
      {{105, 21}, {0, 50}},    // one pixel too wide/high: still 0, not -1
      {{0, 0}, {52, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text.x << "x" << c.text.y);
    EXPECT_EQ(wxOutBarItem::LabelOrigin(c.text), c.origin);
  }
}

// Bounds of the dark (text) pixels of an image region, or an empty rect.
wxRect DarkPixels(const wxImage& img, const wxRect& region) {
  int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
  for (int y = region.y; y < region.GetBottom() + 1; ++y)
    for (int x = region.x; x < region.GetRight() + 1; ++x)
      if (img.GetRed(x, y) + img.GetGreen(x, y) + img.GetBlue(x, y) < 3 * 100) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return wxRect();
  return wxRect(wxPoint(left, top), wxPoint(right, bottom));
}

TEST_F(OutBarTest, RenderedEntryDrawsPictureBackgroundAndLabelInPlace) {
  ShowAndSettle();
  // The label font as the entry uses it.
  wxFont font(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
  wxBitmap scratch(10, 10);
  wxMemoryDC dc(scratch);
  dc.SetFont(font);

  struct Case {
    const char* label;
    bool wide;
  } cases[] = {{"Two", false}, {"A label far too wide for it", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto* item = new wxOutBarItem(bar_, 200, wxDefaultPosition, wxDefaultSize, about_icon_xpm,
                                  c.label);
    item->SetSize(120, 70);
    item->Render();
    const wxImage img = item->GetBuffer().ConvertToImage();
    ASSERT_EQ(img.GetWidth(), 120);

    const wxSize text = dc.GetTextExtent(c.label);
    ASSERT_EQ(text.x > 104, c.wide);
    const wxPoint origin = wxOutBarItem::LabelOrigin(text);
    const wxRect ink = DarkPixels(img, wxRect(0, 50, 120, 20));
    ASSERT_FALSE(ink.IsEmpty());
    // Glyphs start within a few pixels of the origin and stay inside the
    // measured text box.
    EXPECT_GE(ink.x, origin.x);
    EXPECT_LE(ink.x, origin.x + 3);
    EXPECT_LE(ink.GetRight(), origin.x + text.x);
    EXPECT_GE(ink.y, origin.y);
    if (c.wide) {
      EXPECT_LE(ink.x, 3);
    } else {
      // A narrow label is centred on the picture's centre line.
      EXPECT_NEAR((ink.x + ink.GetRight()) / 2.0, 52, 3);
    }

    // Unselected: white; the picture sits at (28, 2) and nothing of it
    // spills left of x 28 or above y 2.
    EXPECT_EQ(wxColour(img.GetRed(1, 1), img.GetGreen(1, 1), img.GetBlue(1, 1)), *wxWHITE);
    EXPECT_EQ(wxColour(img.GetRed(27, 25), img.GetGreen(27, 25), img.GetBlue(27, 25)), *wxWHITE);
    EXPECT_NE(wxColour(img.GetRed(38, 26), img.GetGreen(38, 26), img.GetBlue(38, 26)), *wxWHITE);
    item->Destroy();
  }

  // The selected entry's background is light blue.
  items_[2]->Render();
  const wxImage sel = items_[2]->GetBuffer().ConvertToImage();
  EXPECT_EQ(wxColour(sel.GetRed(1, 1), sel.GetGreen(1, 1), sel.GetBlue(1, 1)),
            wxColour(169, 209, 255));
}

TEST_F(OutBarTest, StretchedEntryRebuildsItsBufferAtItsClientSize) {
  ShowAndSettle();
  // The sizer stretches entries to the bar's client width.
  bar_->SetSize(10, 10, 190, 300);
  ASSERT_TRUE(guitest::WaitFor([&] { return items_[0]->GetClientSize().x > 150; }));
  const wxSize client = items_[0]->GetClientSize();
  ASSERT_TRUE(guitest::WaitFor([&] { return items_[0]->GetBuffer().GetSize() == client; }));
  // Picture and label keep their fixed places in the wider buffer.
  const wxImage img = items_[0]->GetBuffer().ConvertToImage();
  EXPECT_NE(wxColour(img.GetRed(38, 26), img.GetGreen(38, 26), img.GetBlue(38, 26)), *wxWHITE);
  EXPECT_EQ(wxColour(img.GetRed(27, 26), img.GetGreen(27, 26), img.GetBlue(27, 26)), *wxWHITE);

  // A change of selection repaints both entries through the erase step.
  bar_->Select("One");
  ASSERT_TRUE(guitest::WaitFor([&] {
    const wxImage img = items_[0]->GetBuffer().ConvertToImage();
    return wxColour(img.GetRed(1, 1), img.GetGreen(1, 1), img.GetBlue(1, 1)) ==
           wxColour(169, 209, 255);
  }));
  ASSERT_TRUE(guitest::WaitFor([&] {
    const wxImage img = items_[2]->GetBuffer().ConvertToImage();
    return wxColour(img.GetRed(1, 1), img.GetGreen(1, 1), img.GetBlue(1, 1)) == *wxWHITE;
  }));
}

}  // namespace
