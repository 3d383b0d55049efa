// The gradient toolbar with real windows: growth and child placement in
// AddTool, the background bitmap, background pieces by id.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <wx/settings.h>

#include "awx/awx_button.h"
#include "awx/awx_separator.h"
#include "awx/awx_toggle_button.h"
#include "awx/awx_toolbar.h"
#include "tests/awx/toolbar_test_support.h"
#include "tests/common/gui_test.h"

namespace {

using toolbartest::At;
using toolbartest::ToolbarTest;

// The gradient as the toolbar must paint it, one colour per pair of entries.
const wxColour kBands[7] = {{243, 247, 249}, {238, 243, 247}, {234, 240, 244}, {230, 236, 241},
                            {226, 233, 239}, {221, 229, 236}, {217, 226, 234}};
wxColour Entry(int i) { return kBands[i / 2]; }

// Row colours of a gradient h rows high, by replaying the drawing order:
// fill with entry 13, then for each entry its top line and its bottom line.
std::vector<wxColour> ExpectedRows(int h) {
  std::vector<wxColour> rows(h, Entry(13));
  for (int i = 0; i < 14; ++i) {
    if (i < h) rows[i] = Entry(i);
    if (h - 1 - i >= 0) rows[h - 1 - i] = Entry(i);
  }
  return rows;
}

// --- the toolbar itself -------------------------------------------------------

TEST_F(ToolbarTest, NewToolbarHandsOutNoBackgroundUntilItGrows) {
  awxToolbar* tb = NewToolbar(true);
  EXPECT_TRUE(wxDynamicCast(tb, awxToolbar));
  EXPECT_EQ(tb->GetClassInfo()->GetClassName(), wxString("awxToolbar"));
  EXPECT_EQ(tb->GetSize(), wxSize(20, 20));
  EXPECT_FALSE(tb->IsBackgroundReady());
  EXPECT_FALSE(tb->GetBackgroundSlice(tb->GetId()).IsOk());

  // A child that fits changes no size, so still nothing is handed out, and
  // a gradient button on it draws without background.
  wxWindow* small = Block(tb, 10, 10);
  tb->AddTool(small);
  auto* b = new awxButton(tb, 77, wxDefaultPosition, wxSize(12, 12));
  tb->Redraw();
  ASSERT_TRUE(guitest::WaitRepainted({tb}));
  EXPECT_EQ(tb->GetSize(), wxSize(20, 20));
  EXPECT_FALSE(tb->IsBackgroundReady());
  EXPECT_FALSE(tb->GetBackgroundSlice(small->GetId()).IsOk());
  EXPECT_FALSE(tb->GetBackgroundSlice(77).IsOk());
  EXPECT_TRUE(b->IsOnToolbar());
  {
    wxMemoryDC dc(const_cast<wxBitmap&>(b->GetBuffer()));
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
  }
  const wxImage img = (b->Draw(), b->GetBuffer().ConvertToImage());
  EXPECT_EQ(At(img, 6, 6), *wxBLACK) << "the buffer keeps what it held";

  // The first growth paints the background.
  tb->AddTool(Block(tb, 30, 10));
  EXPECT_TRUE(tb->IsBackgroundReady());
  EXPECT_TRUE(tb->GetBackgroundSlice(small->GetId()).IsOk());
}

TEST_F(ToolbarTest, AddToolGrowsAndPlacesChildrenInARow) {
  awxToolbar* tb = NewToolbar(false);
  auto* a = new awxButton(tb, wxID_ANY);
  tb->AddTool(a);
  EXPECT_EQ(tb->GetSize(), wxSize(36, 34)) << "child height + 2, width total + 4";
  EXPECT_EQ(a->GetPosition(), wxPoint(2, 1));
  auto* s = new awxSeparator(tb);
  tb->AddTool(s);
  EXPECT_EQ(tb->GetSize(), wxSize(44, 34));
  EXPECT_EQ(s->GetPosition(), wxPoint(34, 1));

  // The first taller child makes the toolbar taller; the row is centred again.
  wxWindow* tall = Block(tb, 40, 42);
  tb->AddTool(tall);
  EXPECT_EQ(tb->GetSize(), wxSize(84, 44));
  EXPECT_EQ(tall->GetPosition(), wxPoint(42, 1));
  EXPECT_EQ(a->GetPosition(), wxPoint(2, 6));
  EXPECT_EQ(s->GetPosition(), wxPoint(34, 6));

  // A shorter one changes only the width.
  wxWindow* low = Block(tb, 10, 20);
  tb->AddTool(low);
  EXPECT_EQ(tb->GetSize(), wxSize(94, 44));
  EXPECT_EQ(low->GetPosition(), wxPoint(82, 12));

  // Later resizes leave the children where they are.
  tb->SetSize(400, 44);
  ASSERT_TRUE(guitest::WaitRepainted({tb}));
  EXPECT_EQ(a->GetPosition(), wxPoint(2, 6));
  EXPECT_EQ(low->GetPosition(), wxPoint(82, 12));
}

// After a change of DPI (a move to another screen on MSW) the children size
// themselves first, then the toolbar lays the row out again from the start:
// it may shrink, and it must equal a toolbar built at once from children of
// those sizes. The DPI stays the same here; one child shrinks as a picture
// for a lower DPI would make it.
TEST_F(ToolbarTest, DpiChangeLaysTheRowOutAgainFromTheStart) {
  auto dpiChanged = [](wxWindow* w) {
    wxDPIChangedEvent event(wxSize(96, 96), wxSize(96, 96));
    event.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(event);
  };
  auto build = [this](int tallHeight, std::vector<wxWindow*>* row) {
    awxToolbar* tb = NewToolbar(true, 2);
    auto* labelled = new awxButton(tb, wxID_ANY);
    labelled->SetText("Cut");
    row->assign({labelled, new awxSeparator(tb), Block(tb, 40, tallHeight)});
    for (wxWindow* child : *row) tb->AddTool(child);
    return tb;
  };
  std::vector<wxWindow*> moved, fresh;
  awxToolbar* tb = build(60, &moved);
  ASSERT_EQ(tb->GetSize().y, 62);
  moved[2]->SetSize(40, 30);
  for (wxWindow* child : moved) dpiChanged(child);
  dpiChanged(tb);
  awxToolbar* expected = build(30, &fresh);
  EXPECT_EQ(moved[0]->GetSize(), wxSize(32, 42)) << "the label's room is added once";
  EXPECT_EQ(tb->GetSize(), expected->GetSize());
  EXPECT_EQ(tb->GetMinSize(), expected->GetMinSize());
  for (size_t i = 0; i < moved.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(moved[i]->GetPosition(), fresh[i]->GetPosition());
    EXPECT_EQ(moved[i]->GetSize(), fresh[i]->GetSize());
  }
}

TEST_F(ToolbarTest, BorderSpacesChildrenButIsNotCountedInTheWidth) {
  awxToolbar* tb = NewToolbar(false, 3);
  wxWindow* a = Block(tb, 32, 32);
  wxWindow* b = Block(tb, 32, 32);
  tb->AddTool(a);
  tb->AddTool(b);
  EXPECT_EQ(tb->GetSize(), wxSize(68, 34));
  EXPECT_EQ(a->GetPosition().x, 5);
  EXPECT_EQ(b->GetPosition().x, 5 + 32 + 3 + 3);
  EXPECT_GT(b->GetPosition().x + 32, tb->GetSize().x) << "the row is wider than the toolbar";
}

TEST_F(ToolbarTest, GradientRowsAcrossTheWholeWidth) {
  for (int h : {44, 34, 18}) {
    SCOPED_TRACE(h);
    awxToolbar* tb = NewToolbar(true);
    tb->AddTool(Block(tb, 100, std::max(h - 2, 30)));
    tb->SetSize(104, h);  // a low toolbar can only come from a later resize
    ASSERT_EQ(tb->GetSize(), wxSize(104, h));
    const wxImage bg = tb->GetBackgroundBitmap().ConvertToImage();
    ASSERT_EQ(bg.GetHeight(), h);
    const std::vector<wxColour> rows = ExpectedRows(h);
    for (int y = 0; y < h; ++y)
      for (int x : {0, 51, 103}) EXPECT_EQ(At(bg, x, y), rows[y]) << x << "," << y;
    tb->Destroy();
  }
  // The toolbar's own table: entry i at rows i and h - 1 - i.
  const std::vector<wxColour> rows = ExpectedRows(44);
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(rows[i], awxToolbar::GradientColour(i));
    EXPECT_EQ(rows[43 - i], awxToolbar::GradientColour(i));
  }
  // Less than 28 high the bands overlap and later steps win: row 4 of 18 is
  // painted by step 4 at the top, then by step 13 from the bottom.
  EXPECT_EQ(ExpectedRows(18)[4], wxColour(217, 226, 234));

  // Widening repaints the gradient across the new width.
  awxToolbar* tb = NewToolbar(true);
  wxWindow* child = Block(tb, 40, 42);
  tb->AddTool(child);
  tb->SetSize(500, 44);
  ASSERT_TRUE(guitest::WaitFor([&] { return tb->GetBackgroundBitmap().GetWidth() == 500; }));
  const wxImage wide = tb->GetBackgroundBitmap().ConvertToImage();
  ASSERT_EQ(wide.GetWidth(), 500);
  EXPECT_EQ(At(wide, 499, 0), Entry(0));
  EXPECT_EQ(At(wide, 499, 20), Entry(13));
  EXPECT_EQ(At(wide, 499, 43), Entry(0));
  EXPECT_EQ(child->GetPosition(), wxPoint(2, 1));
}

TEST_F(ToolbarTest, FlatBackgroundIsTheButtonFace) {
  awxToolbar* tb = NewToolbar(false);
  tb->AddTool(Block(tb, 50, 42));
  const wxImage bg = tb->GetBackgroundBitmap().ConvertToImage();
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  for (int y : {0, 10, 43}) EXPECT_EQ(At(bg, 10, y), face);
  // Buttons take the toolbar's background only from a gradient toolbar.
  auto* b = new awxButton(tb, wxID_ANY);
  EXPECT_FALSE(b->IsOnToolbar());
  tb->m_gradient = true;
  EXPECT_TRUE((new awxButton(tb, wxID_ANY))->IsOnToolbar());
  EXPECT_FALSE(b->IsOnToolbar()) << "read once, when the button is made";
}

TEST_F(ToolbarTest, BackgroundSlicesById) {
  awxToolbar* tb = NewToolbar(true, 4);
  wxWindow* a = Block(tb, 32, 32);
  wxWindow* b = Block(tb, 32, 32);
  tb->AddTool(a);
  tb->AddTool(b);
  ASSERT_EQ(tb->GetSize(), wxSize(68, 34));
  const wxImage bg = tb->GetBackgroundBitmap().ConvertToImage();

  // The piece behind a child: same pixels as the background there.
  const wxPoint pa = a->GetPosition();
  const wxBitmap sa = tb->GetBackgroundSlice(a->GetId());
  ASSERT_TRUE(sa.IsOk());
  ASSERT_EQ(sa.GetSize(), wxSize(32, 32));
  const wxImage ia = sa.ConvertToImage();
  for (int y = 0; y < 32; y += 3)
    for (int x = 0; x < 32; x += 7) EXPECT_EQ(At(ia, x, y), At(bg, pa.x + x, pa.y + y));

  // A child reaching past the right edge gets the piece up to the edge.
  const wxPoint pb = b->GetPosition();
  ASSERT_GT(pb.x + 32, 68);
  const wxBitmap sb = tb->GetBackgroundSlice(b->GetId());
  ASSERT_TRUE(sb.IsOk());
  EXPECT_EQ(sb.GetSize(), wxSize(68 - pb.x, 32));

  EXPECT_FALSE(tb->GetBackgroundSlice(12345).IsOk()) << "unknown id";
  b->Move(70, 1);
  EXPECT_FALSE(tb->GetBackgroundSlice(b->GetId()).IsOk()) << "right of the toolbar";
  a->Move(pa.x, 10);
  EXPECT_FALSE(tb->GetBackgroundSlice(a->GetId()).IsOk()) << "reaching below the toolbar";
}

}  // namespace
