#pragma once

// A frame with a panel for toolbars under test, and how a colour of a picture
// is read and printed: shared by the tests of the widget kit's toolbar and of
// the main window's toolbar.

#include <gtest/gtest.h>

#include <ostream>

#include <wx/colour.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "awx/awx_toolbar.h"
#include "tests/common/gui_test.h"

inline void PrintTo(const wxColour& c, std::ostream* os) {
  *os << "(" << int(c.Red()) << "," << int(c.Green()) << "," << int(c.Blue()) << ")";
}

namespace toolbartest {

inline wxColour At(const wxImage& img, int x, int y) {
  return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "toolbar", wxPoint(40, 40), wxSize(640, 240));
    panel_ = new wxPanel(frame_);
    frame_->Show();
    ASSERT_TRUE(guitest::WaitFor([&] { return panel_->IsShownOnScreen(); }, 5000));
  }
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  awxToolbar* NewToolbar(bool gradient, int border = 0) {
    auto* tb = new awxToolbar(panel_, wxID_ANY);
    tb->m_gradient = gradient;
    tb->m_border = border;
    return tb;
  }

  // A child of the toolbar that is no button: just a window of that size.
  wxWindow* Block(awxToolbar* tb, int w, int h) {
    return new wxWindow(tb, wxID_ANY, wxDefaultPosition, wxSize(w, h));
  }

  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
};

}  // namespace toolbartest
