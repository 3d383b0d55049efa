// The picture window on its own, in a plain MDI parent: the data copy, the
// bitmap after incremental renders (checked against colours computed from the
// layout rules), closing with and without the question, scrolling.

#include <gtest/gtest.h>

#include <random>

#include <wx/image.h>
#include <wx/mdi.h>
#include <wx/weakref.h>

#include "app/command_ids.h"
#include "app/image_window.h"
#include "tests/app/picture_window_support.h"
#include "tests/app/receive_test_support.h"
#include "tests/common/gui_test.h"
#include "tests/common/test_files.h"

using testdump::Colour;
using testdump::Dump;

namespace {

class ImageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = new wxMDIParentFrame(nullptr, wxID_ANY, "pictures", wxDefaultPosition, wxSize(700, 600));
    parent->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++cancelCommands; }, ID_CANCEL_RECEIVE);
    parent->Show();
    EXPECT_TRUE(guitest::WaitFor([this] { return parent->IsShownOnScreen(); }));
  }
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  ImageWindow* Open(const Dump& d, const wxString& title = "7 unnamed") {
    ImageWindow* w = picturetest::NewWindow(parent, d, title);
    w->Show();
    EXPECT_TRUE(guitest::WaitRepainted({w->GetCanvas()})) << "the picture was not painted";
    return w;
  }

  // Compares every pixel of the window's bitmap with the rules; reports the
  // first mismatch.
  static ::testing::AssertionResult BitmapMatches(ImageWindow* w, const Dump& d, size_t received) {
    const wxImage img = w->GetPicture().GetBitmap().ConvertToImage();
    if (img.GetWidth() != d.width || img.GetHeight() != d.height)
      return ::testing::AssertionFailure() << "bitmap is " << img.GetWidth() << "x" << img.GetHeight();
    for (int y = 0; y < d.height; ++y) {
      for (int x = 0; x < d.width; ++x) {
        const Colour want = testdump::ExpectedPixel(d, x, y, received);
        const Colour got{img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)};
        if (!(want == got)) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << "," << y << ") after " << received << " bytes: got ("
                 << got.r << "," << got.g << "," << got.b << ") want (" << want.r << ","
                 << want.g << "," << want.b << ")";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  wxMDIParentFrame* parent = nullptr;
  int cancelCommands = 0;
};

TEST_F(ImageWindowTest, NewWindowIsNamedCanvasTitledAndWhite) {
  const Dump d = testdump::RandomDump(40, 16, 8, 1);
  ImageWindow* w = Open(d, "3 unnamed");
  EXPECT_EQ(w->GetName(), "Canvas");
  EXPECT_EQ(w->GetTitle(), "3 unnamed");
  EXPECT_FALSE(w->IsSaved());
  EXPECT_EQ(w->GetPicture().Capacity(), 40 * 16);
  EXPECT_EQ(w->GetPicture().Filled(), 0u);
  EXPECT_EQ(w->GetPicture().GetBitmap().GetSize(), wxSize(40, 16));
  EXPECT_TRUE(BitmapMatches(w, d, 0));
  EXPECT_EQ(parent->GetActiveChild(), w);
}

TEST_F(ImageWindowTest, SetDataKeepsAtMostTheCapacity) {
  const Dump d = testdump::RandomDump(16, 4, 8, 2);  // 64 bytes
  ImageWindow* w = Open(d);
  std::vector<uint8_t> more(d.raster);
  more.resize(100, 0x3F);
  w->SetData(more.data(), static_cast<uint32_t>(more.size()));
  EXPECT_EQ(w->GetPicture().Filled(), 64u);
  w->Render();
  EXPECT_TRUE(BitmapMatches(w, d, 64));

  w->SetData(d.raster.data(), 10);  // a shorter copy
  EXPECT_EQ(w->GetPicture().Filled(), 10u);
}

// Each layout, rendered in seeded random splits: after every render the
// bitmap shows exactly the pixels whose bytes have arrived, the rest white.
TEST_F(ImageWindowTest, IncrementalRendersShowExactlyTheReceivedPixels) {
  struct Case {
    int width, height, bpp;
  };
  const Case cases[] = {
      {20, 10, 1},    // 2 bytes per row; the 4 pixels right of 16 are never drawn
      {640, 480, 3},  // planes ignore the header size: only 320 x 240 is drawn
      {37, 23, 8},
      {2, 2, 7},      // no layout: nothing is drawn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
    const Dump d = testdump::RandomDump(c.width, c.height, c.bpp, 40u + c.bpp);
    ImageWindow* w = Open(d);
    std::mt19937 rng(c.bpp);
    size_t received = 0;
    int checks = 0;
    while (received < d.raster.size()) {
      received = std::min(d.raster.size(), received + 1 + rng() % (d.raster.size() / 4 + 1));
      w->SetData(d.raster.data(), static_cast<uint32_t>(received));
      w->Render();
      if (++checks % 2 == 0 || received == d.raster.size()) {
        ASSERT_TRUE(BitmapMatches(w, d, received));
      }
    }
    // The picture survives the end of the data.
    w->EndOfData();
    w->SetData(d.raster.data(), 1);
    w->Render();
    EXPECT_TRUE(BitmapMatches(w, d, d.raster.size()));
    EXPECT_TRUE(guitest::WaitRepainted({w->GetCanvas()}));
  }
}

// A save holds the picture as it was: more data makes it unsaved again. The
// same data again, or data after the end, changes nothing.
TEST_F(ImageWindowTest, NewDataAfterASaveMakesThePictureUnsaved) {
  const Dump d = testdump::RandomDump(16, 8, 8, 6);  // 128 bytes
  ImageWindow* w = Open(d);
  EXPECT_TRUE(w->IsReceiving());
  w->SetData(d.raster.data(), 50);
  w->Render();
  w->SetSaved(true);
  w->SetData(d.raster.data(), 50);
  EXPECT_TRUE(w->IsSaved());
  w->SetData(d.raster.data(), 90);
  w->Render();
  EXPECT_FALSE(w->IsSaved());

  w->SetData(d.raster.data(), 128);
  w->Render();
  w->EndOfData();
  EXPECT_FALSE(w->IsReceiving());
  w->SetSaved(true);
  w->SetData(d.raster.data(), 10);  // the dump is over: ignored
  EXPECT_TRUE(w->IsSaved());
}

TEST_F(ImageWindowTest, ClosingAnUnsavedPictureAsksFirst) {
  const Dump d = testdump::RandomDump(16, 8, 1, 3);
  wxWeakRef<ImageWindow> w = Open(d);

  wxTEST_DIALOG(w->Close(), wxExpectModal<wxMessageDialog>(wxID_NO).Describe("Really close? No"));
  EXPECT_FALSE(guitest::WaitFor([&] { return !w; }, 30));  // No: the window stays
  ASSERT_TRUE(w);
  EXPECT_EQ(cancelCommands, 0);

  wxTEST_DIALOG(w->Close(), wxExpectModal<wxMessageDialog>(wxID_YES).Describe("Really close? Yes"));
  guitest::WaitFor([&] { return !w; }, 2000);
  EXPECT_FALSE(w);
  EXPECT_EQ(cancelCommands, 1);
}

TEST_F(ImageWindowTest, ClosingASavedPictureAsksNothing) {
  const Dump d = testdump::RandomDump(16, 8, 1, 4);
  wxWeakRef<ImageWindow> w = Open(d);
  w->SetSaved(true);
  w->Close();  // the strict hook fails the test on any question
  guitest::WaitFor([&] { return !w; }, 2000);
  EXPECT_FALSE(w);
  EXPECT_EQ(cancelCommands, 1);
}

TEST_F(ImageWindowTest, APictureLargerThanItsPageScrolls) {
  const Dump d = testdump::RandomDump(1500, 1100, 8, 5);
  ImageWindow* w = Open(d);
  w->SetData(d.raster.data(), static_cast<uint32_t>(d.raster.size()));
  w->Render();
  w->GetCanvas()->ZoomActualSize();  // a new window fits the picture in
  EXPECT_TRUE(guitest::WaitRepainted({w->GetCanvas()}));
  wxScrolledCanvas* canvas = w->GetCanvas();
  const wxSize view = canvas->GetClientSize();
  ASSERT_LT(view.x, 1500);
  ASSERT_LT(view.y, 1100);
  EXPECT_EQ(canvas->GetVirtualSize(), wxSize(1500, 1100));
  canvas->Scroll(10000, 10000);
  // The bottom-right corner of the picture is in view.
  guitest::WaitFor([&] { return wxRect(view).Contains(canvas->CalcScrolledPosition(wxPoint(1499, 1099))); });
  const wxPoint corner = canvas->CalcScrolledPosition(wxPoint(1499, 1099));
  EXPECT_GE(corner.x, 0);
  EXPECT_LT(corner.x, view.x);
  EXPECT_GE(corner.y, 0);
  EXPECT_LT(corner.y, view.y);
}

// A page too small for the picture's scroll bars (here: a low frame) clips
// the picture area instead of squeezing the scroll bars, which GTK complains
// about on standard error; with room again the area fills the page.
TEST_F(ImageWindowTest, APageTooSmallForTheScrollBarsStaysQuiet) {
  parent->SetSize(wxSize(300, 80));
  EXPECT_TRUE(guitest::WaitFor([&] { return parent->GetClientWindow()->GetSize().y <= 80; }));
  ImageWindow* w = nullptr;
  const std::string errors = testfiles::CaptureOutput(2, [&] {
    w = Open(testdump::RandomDump(640, 480, 8, 9));
    // What must not come: GTK's complaints while the page settles.
    guitest::Pump(200);
  });
  ASSERT_NE(w, nullptr);
  ASSERT_LT(w->GetClientSize().y, 64);
  EXPECT_EQ(errors.find("Gtk-CRITICAL"), std::string::npos) << errors;
  EXPECT_GE(w->GetCanvas()->GetSize().y, 64);

  parent->SetSize(wxSize(500, 400));
  EXPECT_TRUE(guitest::WaitFor([&] {
    return w->GetClientSize().y > 64 && w->GetCanvas()->GetSize() == w->GetClientSize();
  }));
}

}  // namespace
