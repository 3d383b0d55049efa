// The kit's self-drawn controls in a dark GTK theme (this program runs with
// GTK_THEME=Adwaita:dark): the gradient toolbar and the icon bar are dark on
// the screen, and their labels keep a readable contrast. The light look is
// checked colour by colour in the toolbar, button and icon bar tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <wx/settings.h>

#include "awx/awx_button.h"
#include "awx/awx_theme_attributes.h"
#include "awx/awx_toolbar.h"
#include "awx/outbar.h"
#include "awx/outbar_item.h"
#include "tests/common/gui_test.h"

#include "resources/settings/about_icon.xpm"
#include "resources/settings/connection_icon.xpm"

namespace {

// Relative luminance and contrast ratio as the usual accessibility rules
// define them: 1 (none) to 21 (black on white); 4.5 is readable text.
double Luminance(unsigned rgb) {
  auto channel = [](unsigned v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb >> 16) + 0.7152 * channel((rgb >> 8) & 0xFF) +
         0.0722 * channel(rgb & 0xFF);
}
double Contrast(unsigned a, unsigned b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
unsigned Rgb(const wxColour& c) { return (c.Red() << 16) | (c.Green() << 8) | c.Blue(); }

// The screen's pixels of `w`'s client area.
std::vector<unsigned> Shown(wxWindow* w) {
  const wxPoint at = w->ClientToScreen(wxPoint(0, 0));
  const wxSize size = w->GetClientSize();
  return guitest::ScreenPixels(at.x, at.y, size.x, size.y);
}

// The strongest contrast to `background` among the pixels of `rect` in an
// image `width` wide: how readable the label drawn there is.
double LabelContrast(const std::vector<unsigned>& pixels, int width, const wxRect& rect,
                     unsigned background) {
  double best = 1;
  for (int y = rect.GetTop(); y <= rect.GetBottom(); ++y)
    for (int x = rect.GetLeft(); x <= rect.GetRight(); ++x)
      best = std::max(best, Contrast(pixels.at(y * width + x), background));
  return best;
}

class DarkThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(awxIsDarkTheme()) << "GTK_THEME=Adwaita:dark did not reach the toolkit";
    frame_ = new wxFrame(nullptr, wxID_ANY, "dark", wxPoint(40, 40), wxSize(640, 480));
    panel_ = new wxPanel(frame_);
  }
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  void ShowAndSettle(const std::vector<wxWindow*>& windows) {
    frame_->Show();
    ASSERT_TRUE(guitest::WaitFor([&] { return windows.front()->IsShownOnScreen(); }));
    ASSERT_TRUE(guitest::WaitSettled(windows));
  }

  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
};

TEST_F(DarkThemeTest, GradientToolbarAndItsLabelsOnTheScreen) {
  auto* bar = new awxToolbar(panel_, wxID_ANY);
  bar->m_gradient = true;
  auto* enabled = new awxButton(bar, 101);
  enabled->SetText("Save as");
  bar->AddTool(enabled);
  auto* disabled = new awxButton(bar, 102);
  disabled->SetText("Copy");
  bar->AddTool(disabled);
  disabled->Disable();
  bar->SetSize(300, bar->GetSize().y);
  bar->Redraw();
  ShowAndSettle({bar, enabled, disabled});

  const int h = bar->GetSize().y;
  const std::vector<unsigned> shown = Shown(bar);
  ASSERT_EQ(shown.size(), size_t(300 * h));
  // Every row of the bar's free part, edges included, is dark.
  for (int y = 0; y < h; ++y) {
    SCOPED_TRACE(y);
    EXPECT_LT(Luminance(shown[y * 300 + 295]), 0.1);
  }
  // Labels on the dark face: readable when enabled, still legible when not.
  const struct {
    awxButton* button;
    double minContrast;
  } labels[] = {{enabled, 4.5}, {disabled, 3.0}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.button->GetText().ToStdString());
    const std::vector<unsigned> px = Shown(l.button);
    const wxSize size = l.button->GetClientSize();
    // Without an image the button is face and label only.
    const unsigned face = px.at(1 * size.x + 1);
    EXPECT_LT(Luminance(face), 0.1);
    EXPECT_GE(LabelContrast(px, size.x, wxRect(size), face), l.minContrast);
  }
}

TEST_F(DarkThemeTest, IconBarEntriesOnTheScreen) {
  auto* bar = new wxOutBar(panel_, wxID_ANY);
  bar->SetSize(10, 10, 120, 300);
  const char* const* icons[] = {connection_icon_xpm, about_icon_xpm};
  const char* labels[] = {"Connection", "About"};
  wxOutBarItem* items[2];
  for (int i = 0; i < 2; ++i) {
    items[i] = new wxOutBarItem(bar, 100 + i, wxDefaultPosition, wxDefaultSize, icons[i], labels[i]);
    bar->AddItem(items[i]);
  }
  ASSERT_TRUE(bar->Select("Connection"));
  ShowAndSettle({items[0], items[1]});

  // The list below the entries is dark too.
  EXPECT_LT(Luminance(Rgb(bar->GetBackgroundColour())), 0.1);
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  const struct {
    wxOutBarItem* item;
    unsigned background;
  } cases[] = {{items[0], Rgb(highlight)},
               {items[1], Rgb(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item->GetItemLabel().ToStdString());
    const std::vector<unsigned> px = Shown(c.item);
    const int w = c.item->GetClientSize().x;
    ASSERT_GE(px.size(), size_t(w * wxOutBarItem::kHeight));
    const unsigned corner = px.at(1 * w + 1);
    EXPECT_EQ(corner, c.background);
    EXPECT_LT(Luminance(corner), 0.2);
    const wxRect labelArea(0, wxOutBarItem::kLabelTop, wxOutBarItem::kLabelWidth,
                           wxOutBarItem::kLabelHeight);
    EXPECT_GE(LabelContrast(px, w, labelArea, corner), 4.5);
  }
}

}  // namespace
