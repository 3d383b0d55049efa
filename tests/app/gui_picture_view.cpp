// Pictures ready for documents, on real windows under Xvfb: zoom with sharp
// pixels checked on screenshots, printable colours on the screen and in a
// saved file (read with PIL), printing to a PDF file (rendered with
// pdftoppm), and capture files opened as picture windows.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/gtk/print.h>
#include <wx/image.h>
#include <wx/print.h>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "app/picture_printout.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/printable_table.h"
#include "tests/common/test_files.h"

using frametest::Command;
using frametest::ExpectMessage;
using testdump::Colour;
using testdump::Dump;
using testfiles::Quote;

namespace {

const Colour kSurround{128, 128, 128};

Colour At(const wxImage& img, int x, int y) {
  return Colour{img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)};
}

std::string Str(const Colour& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// The screen's pixels in `rect` (screen coordinates), as the X server has
// them, taken with ImageMagick.
wxImage ScreenShot(const wxRect& rect) {
  const std::string path = "/tmp/grabix-shot-" + std::to_string(getpid()) + ".png";
  const std::string cmd = "import -window root -crop " + std::to_string(rect.width) + "x" +
                          std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                          std::to_string(rect.y) + " +repage " + Quote(path) + " 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  wxImage img;
  {
    wxLogNull quiet;
    img.LoadFile(path, wxBITMAP_TYPE_PNG);
  }
  std::remove(path.c_str());
  EXPECT_TRUE(img.IsOk()) << "no screenshot";
  return img;
}

// A picture file as PIL, an independent reader, decodes it: its format,
// size and pixels (RGB, as hex digits).
struct FileAsRead {
  std::string out;  // what the reader printed
  std::string format, hex;
  int width = 0, height = 0;
  Colour Pixel(size_t p) const {
    return Colour{std::stoi(hex.substr(p * 6, 2), nullptr, 16),
                  std::stoi(hex.substr(p * 6 + 2, 2), nullptr, 16),
                  std::stoi(hex.substr(p * 6 + 4, 2), nullptr, 16)};
  }
};

FileAsRead ReadWithPil(const std::string& path) {
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
      "print(im.format, im.size[0], im.size[1], im.convert('RGB').tobytes().hex())\n";
  FileAsRead file;
  file.out = testfiles::CaptureOutput(1, [&] {
    std::fflush(stdout);
    std::system((testfiles::Python() + " -c " + Quote(script) + " " + Quote(path)).c_str());
  });
  std::istringstream in(file.out);
  in >> file.format >> file.width >> file.height >> file.hex;
  return file;
}

// Every picture pixel of `d` must show on `shot` as a block of `f` x `f`
// screen pixels of its colour, the picture's top left at `origin` of the
// shot; `colour` gives the expected colour of a raster byte index.
::testing::AssertionResult ShowsBlocks(const wxImage& shot, wxPoint origin, const Dump& d, int f,
                                       int firstRow = 0, int lastRow = -1) {
  if (lastRow < 0) lastRow = d.height;
  for (int y = firstRow; y < lastRow; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const Colour want = testdump::ExpectedPixel(d, x, y, d.raster.size());
      for (int dy = 0; dy < f; ++dy) {
        for (int dx = 0; dx < f; ++dx) {
          const int sx = origin.x + x * f + dx, sy = origin.y + y * f + dy;
          if (sx < 0 || sy < 0 || sx >= shot.GetWidth() || sy >= shot.GetHeight()) continue;
          const Colour got = At(shot, sx, sy);
          if (!(got == want)) {
            return ::testing::AssertionFailure()
                   << "picture pixel (" << x << "," << y << ") screen pixel (" << sx << "," << sy
                   << ") is " << Str(got) << ", want " << Str(want);
          }
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// GTK's print dialog is its own window, beyond the toolkit's modal hooks:
// this finds it among GTK's windows while it runs and presses Print once the
// dialog has chosen the print-to-file printer.
class GtkPrintDialogAnswer : public wxTimer {
 public:
  void Notify() override {
    GList* list = gtk_window_list_toplevels();
    for (GList* node = list; node; node = node->next) {
      if (!GTK_IS_PRINT_UNIX_DIALOG(node->data)) continue;
      auto* dialog = GTK_PRINT_UNIX_DIALOG(node->data);
      GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
      if (printer && std::string(gtk_printer_get_name(printer)) == "Print to File") {
        Stop();
        answered = true;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        break;
      }
    }
    g_list_free(list);
  }
  bool answered = false;
};

class PictureViewTest : public frametest::FrameFixture {
 protected:
  void SetUp() override { frame = OpenMainFrame(); }

  // Resizes the frame so that the active picture's page gets at least
  // `want` pixels of canvas.
  void GrowCanvasTo(ImageWindow* w, wxSize want) {
    for (int i = 0; i < 3; ++i) {
      const wxSize have = w->GetCanvas()->GetSize();
      if (have.x >= want.x && have.y >= want.y) break;
      frame->SetSize(frame->GetSize() + wxSize(std::max(0, want.x - have.x), std::max(0, want.y - have.y)));
      guitest::WaitFor([&] { return w->GetCanvas()->GetSize() != have; });
    }
  }

  // A picture window for `d`, not shown yet.
  ImageWindow* NewWindow(const Dump& d, const wxString& title) {
    return picturetest::NewWindow(frame, d, title);
  }
  // The same, shown and in front.
  ImageWindow* OpenWindow(const Dump& d, const wxString& title) {
    ImageWindow* w = NewWindow(d, title);
    w->Show();
    w->Activate();
    return w;
  }

  // Waits until `w` is in front, laid out and painted where it stays. The
  // canvas is painted anew on the way: not for a picture whose rows drawn
  // at once are to be checked.
  void Settle(ImageWindow* w) {
    EXPECT_TRUE(guitest::WaitFor([&] { return frame->GetActiveChild() == w; }));
    EXPECT_TRUE(guitest::WaitSettled({w->GetCanvas()})) << "the picture did not settle";
  }

  // What the screen shows of `w`'s canvas.
  wxImage ShotOfCanvas(ImageWindow* w) {
    // Rows drawn at once leave no event behind, and a repaint asked for here
    // would paint over what they drew: this waits out their way to the X
    // server, and that of repaints the last change asked for.
    frame->Update();
    guitest::Pump(250);
    wxScrolledCanvas* canvas = w->GetCanvas();
    return ScreenShot(wxRect(canvas->ClientToScreen(wxPoint(0, 0)), canvas->GetClientSize()));
  }

  MainFrame* frame = nullptr;
};

// A saved picture that gave its memory back (a new dump needed the room,
// and newer pictures were shown since) is shown from its compact copy when
// it comes to the front again: the same pixels on the screen and in its
// bitmap, also after its file was deleted.
TEST_F(PictureViewTest, APictureThatGaveItsMemoryBackShowsTheSamePixelsAgain) {
  const testfiles::ScopedTempDir temp("grabix-giveback");
  PictureSettings& pictures = context.pictures;
  pictures.autoSave = true;
  pictures.folder = wxString::FromUTF8(temp.path());
  pictures.nameTemplate = "{n}";
  pictures.format = PictureFileFormat::kPng;
  testdump::PtyInstrument pty;
  context.connection.portName = wxString::FromUTF8(pty.Path());
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());
  frame->SetSize(wxSize(1024, 768));
  auto arrived = [&](size_t n) {
    return guitest::WaitFor(
        [&] {
          const auto windows = frame->GetPictureWindows();
          return windows.size() == n && !frame->GetCurrentImage() && pty.Pending() == 0 &&
                 windows.back()->IsSaved();
        },
        8000);
  };
  const Dump big = testdump::RandomDump(640, 480, 8, 77);
  pty.WriteAsync(big.Encode(), 4096, 0);
  ASSERT_TRUE(arrived(1));
  wxWeakRef<ImageWindow> first = frame->GetPictureWindows()[0];

  // The next dump fits only once the first picture gave its memory back;
  // enough follow that its view goes too.
  PictureBudget& budget = frame->GetPictureBudget();
  const Dump small = testdump::RandomDump(16, 16, 8, 78);
  budget.SetLimit(budget.Held() + ReceivingPictureCost(16, 16, 256) / 2);
  for (size_t i = 0; i < PictureBudget::kViewsKept + 2; ++i) {
    ASSERT_TRUE(pty.Write(small.Encode()));
    ASSERT_TRUE(arrived(i + 2)) << i;
  }
  EXPECT_FALSE(frametest::StatusLine(frame).Contains("refused"));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->GetPicture().HasGivenBack());
  EXPECT_FALSE(first->GetPicture().HasView());
  EXPECT_EQ(first->GetBudgetShare(), kPictureWindowCost);
  ASSERT_EQ(std::remove(first->GetTitle().utf8_str()), 0) << first->GetTitle();

  first->Activate();
  first->GetCanvas()->ZoomActualSize();
  Settle(first);
  const wxImage shot = ShotOfCanvas(first);
  EXPECT_TRUE(ShowsBlocks(shot, first->GetCanvas()->GetPictureRect().GetPosition(), big, 1));
  EXPECT_TRUE(frametest::ShowsDump(first, big, big.raster.size()));
  EXPECT_GT(first->GetBudgetShare(), kPictureWindowCost) << "what is shown counts";
  Command(frame, ID_CLOSE_PORT);
}

// A 320 x 240 picture fitted: in a 1024 x 768 frame the page is too low for
// three times (the menu, the button bar, the page tabs and the status bar
// take their share), so it shows twice as large; with a page of at least
// 1024 x 768 it shows three times as large, every pixel a sharp 3 x 3 block,
// centred on grey.
TEST_F(PictureViewTest, FitToWindowShowsTheLargestWholeFactorWithSharpBlocks) {
  frame->SetSize(wxSize(1024, 768));
  guitest::WaitFor([&] { return frame->GetSize() == wxSize(1024, 768) && frametest::PictureAreaBelowBar(frame); });
  const Dump d = testdump::RandomDump(320, 240, 8, 31);
  ImageWindow* w = frametest::AddPicture(frame, d);
  Settle(w);
  EXPECT_TRUE(w->GetCanvas()->IsFitToWindow());
  wxSize canvas = w->GetCanvas()->GetSize();
  ASSERT_GE(canvas.y, 480) << "page " << canvas.x << "x" << canvas.y;
  ASSERT_LT(canvas.y, 720) << "page " << canvas.x << "x" << canvas.y;
  EXPECT_EQ(w->GetCanvas()->GetZoom(), 2.0);
  frame->UpdateZoomField();
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(frame->GetZoomField()), "Fit 2x");

  GrowCanvasTo(w, wxSize(1024, 768));
  canvas = w->GetCanvas()->GetSize();
  ASSERT_GE(canvas.x, 1024);
  ASSERT_GE(canvas.y, 768);
  ASSERT_LT(canvas.y, 960) << "too high a page for the test: 4x would fit";
  EXPECT_EQ(w->GetCanvas()->GetZoom(), 3.0);
  const wxImage shot = ShotOfCanvas(w);
  const wxPoint origin((canvas.x - 960) / 2, (canvas.y - 720) / 2);
  EXPECT_EQ(w->GetCanvas()->GetPictureRect(), wxRect(origin, wxSize(960, 720)));
  EXPECT_TRUE(ShowsBlocks(shot, origin, d, 3));
  // Grey all round the picture.
  EXPECT_EQ(At(shot, origin.x - 1, origin.y + 100), kSurround);
  EXPECT_EQ(At(shot, origin.x + 960, origin.y + 100), kSurround);
  EXPECT_EQ(At(shot, origin.x + 100, origin.y + 720), kSurround);
  if (origin.y > 0) {
    EXPECT_EQ(At(shot, origin.x + 100, origin.y - 1), kSurround);
  }
  frame->UpdateZoomField();
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(frame->GetZoomField()), "Fit 3x");
}

// A new picture comes up fitted to its page: every paint of it, from the
// first on, shows the picture where it stays (not first at the picture's own
// size and then moved), and once it is on the screen it is not painted over
// and over while nothing changes (scroll-bar animations did that).
TEST_F(PictureViewTest, ANewPictureIsPaintedWhereItStaysAndThenLeftAlone) {
  // Canvas size and picture place as text, for readable failures.
  struct Painted {
    std::string canvas, picture;
  };
  auto text = [](const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  };
  const char* const rounds[] = {"first picture of the frame", "after closing it",
                                "with another picture in front"};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(rounds[round]);
    // The last round keeps the picture of the round before in front.
    if (round < 2) {
      for (ImageWindow* old : frame->GetPictureWindows()) old->Destroy();
      guitest::WaitFor([&] { return frame->GetPictureWindows().empty() && !frame->GetActiveChild(); });
    }
    auto* front = dynamic_cast<ImageWindow*>(frame->GetActiveChild());
    const Dump d = testdump::RandomDump(320, 240, 8, 40 + round);
    auto* w = NewWindow(d, "new");
    if (front) {
      // Every page has the same size: the new canvas starts at it, so
      // laying out the new page does not resize it again.
      EXPECT_EQ(w->GetCanvas()->GetSize(), front->GetCanvas()->GetSize());
    }
    std::vector<Painted> paints;
    w->GetCanvas()->Bind(wxEVT_PAINT, [&paints, &text, w](wxPaintEvent& event) {
      paints.push_back({text(wxRect(w->GetCanvas()->GetClientSize())), text(w->GetCanvas()->GetPictureRect())});
      event.Skip();
    });
    w->Show();
    w->Activate();
    w->SetData(d.raster.data(), static_cast<uint32_t>(d.raster.size()));
    w->Render();
    w->EndOfData();
    ASSERT_TRUE(guitest::WaitFor([&paints] { return !paints.empty(); }));
    // The paints to come while the page settles, and an animation's.
    guitest::Pump(600);
    ASSERT_FALSE(paints.empty());
    EXPECT_GT(w->GetCanvas()->GetClientSize().y, 240);  // the page, not the picture's own size
    const std::string canvas = text(wxRect(w->GetCanvas()->GetClientSize()));
    const std::string picture = text(w->GetCanvas()->GetPictureRect());
    for (size_t i = 0; i < paints.size(); ++i) {
      EXPECT_EQ(paints[i].canvas, canvas) << "paint " << i;
      EXPECT_EQ(paints[i].picture, picture) << "paint " << i;
    }
    // A few paints while the page settles; an animation would give dozens.
    EXPECT_LE(paints.size(), 4u);
    const size_t settled = paints.size();
    guitest::Pump(300);  // time for paints that must not come
    EXPECT_EQ(paints.size(), settled) << "painted again with nothing changed";
  }
  // Pictures get classic scroll bars from the start: the program's own GTK
  // setting says so. (Switched over one by one once on the screen, each
  // picture's scroll bars were taken down and built again, at a cost that
  // grew with the number of windows open.)
  gboolean overlay = TRUE;
  g_object_get(gtk_settings_get_default(), "gtk-overlay-scrolling", &overlay, nullptr);
  EXPECT_EQ(overlay, 0);
}

// A picture larger than its page is fitted down smoothly, whole in view.
TEST_F(PictureViewTest, FitToWindowScalesALargePictureDown) {
  const Dump d = testdump::RandomDump(1600, 1200, 1, 8);
  ImageWindow* w = frametest::AddPicture(frame, d);
  Settle(w);
  const wxSize canvas = w->GetCanvas()->GetSize();
  ASSERT_LT(canvas.x, 1600);
  EXPECT_LT(w->GetCanvas()->GetZoom(), 1.0);
  const wxRect picture = w->GetCanvas()->GetPictureRect();
  EXPECT_TRUE(wxRect(canvas).Contains(picture)) << picture.x << "," << picture.y << " "
                                                << picture.width << "x" << picture.height;
  EXPECT_TRUE(picture.width == canvas.x || picture.height == canvas.y);
  EXPECT_EQ(w->GetCanvas()->GetVirtualSize(), canvas);  // nothing to scroll

  // Zoom Out cannot go below fitting; Zoom In goes to the actual size.
  const double fitted = w->GetCanvas()->GetZoom();
  w->GetCanvas()->ZoomOut();
  EXPECT_TRUE(w->GetCanvas()->IsFitToWindow());
  EXPECT_EQ(w->GetCanvas()->GetZoom(), fitted);
  w->GetCanvas()->ZoomIn();
  EXPECT_EQ(w->GetCanvas()->GetZoom(), 1.0);
  EXPECT_EQ(w->GetCanvas()->GetVirtualSize(), wxSize(1600, 1200));
}

// A large picture fitted down while it arrives: every part is reduced into
// the picture on the screen as it comes, and at the end each row shows what
// the reduction of the whole picture shows. The picture is bands of 40 rows
// of one colour each, so a row reduced from one band has that band's colour
// exactly, and a row left out or put in the wrong place shows.
TEST_F(PictureViewTest, AFittedDownPictureArrivingInPartsShowsEveryPart) {
  Dump d;
  d.width = 1600;
  d.height = 1200;
  d.bitsPerPixel = 8;
  d.raster.resize(d.ByteSize());
  constexpr int kBand = 40;
  std::vector<uint8_t> bandByte;
  for (int b = 0, v = 5; b < d.height / kBand; ++b) {
    do {
      v = (v + 37) % 256;
    } while (testcolours::Layout8ByRule(static_cast<uint8_t>(v)) == testdump::kWhite ||
             (!bandByte.empty() && testcolours::Layout8ByRule(static_cast<uint8_t>(v)) ==
                                       testcolours::Layout8ByRule(bandByte.back())));
    bandByte.push_back(static_cast<uint8_t>(v));
  }
  for (int y = 0; y < d.height; ++y) {
    std::fill_n(d.raster.begin() + static_cast<size_t>(y) * d.width, d.width, bandByte[y / kBand]);
  }
  auto* w = OpenWindow(d, "large");
  Settle(w);
  const double z = w->GetCanvas()->GetZoom();
  ASSERT_LT(z, 1.0);
  constexpr size_t kParts = 7;  // not on row boundaries
  for (size_t part = 1; part <= kParts; ++part) {
    w->SetData(d.raster.data(), static_cast<uint32_t>(d.raster.size() * part / kParts));
    w->Render();
    w->GetCanvas()->Update();
    // The parts come apart in time, as from the line; drawn at once, they
    // leave no event to wait for.
    guitest::Pump(20);
  }
  w->EndOfData();
  ASSERT_EQ(w->GetCanvas()->GetZoom(), z);
  const wxImage shot = ShotOfCanvas(w);
  const wxRect r = w->GetCanvas()->GetPictureRect();
  int checked = 0;
  for (int dy = 0; dy < r.height; ++dy) {
    // The picture rows under this row, with a margin either side.
    const double step = static_cast<double>(d.height) / r.height;
    const int first = std::max(0, static_cast<int>(dy * step) - 2);
    const int last = std::min(d.height - 1, static_cast<int>((dy + 1) * step) + 2);
    if (first / kBand != last / kBand) continue;  // a blend of two bands
    const Colour want = testcolours::Layout8ByRule(bandByte[first / kBand]);
    for (int x : {0, r.width / 2, r.width - 1}) {
      const Colour got = At(shot, r.x + x, r.y + dy);
      ASSERT_TRUE(std::abs(got.r - want.r) <= 2 && std::abs(got.g - want.g) <= 2 &&
                  std::abs(got.b - want.b) <= 2)
          << "row " << dy << " column " << x << ": " << Str(got) << " instead of " << Str(want)
          << " (picture " << r.width << "x" << r.height << " at zoom " << z << ")";
    }
    ++checked;
  }
  EXPECT_GT(checked, r.height / 2);
}

// The zoom commands step through the whole factors and stop at the ends;
// each window keeps its own zoom; the status bar shows the one in front.
TEST_F(PictureViewTest, ZoomCommandsStepThroughWholeFactorsPerWindow) {
  ImageWindow* first = frametest::AddPicture(frame, testdump::RandomDump(64, 48, 8, 2));
  ImageWindow* second = frametest::AddPicture(frame, testdump::RandomDump(64, 48, 8, 3));
  Settle(second);
  ASSERT_EQ(frame->GetActiveChild(), second);
  const double fitted = second->GetCanvas()->GetZoom();
  ASSERT_GE(fitted, 2.0);

  Command(frame, ID_ZOOM_ACTUAL_SIZE);
  EXPECT_EQ(second->GetCanvas()->GetZoom(), 1.0);
  EXPECT_FALSE(second->GetCanvas()->IsFitToWindow());
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(frame->GetZoomField()), "1x");
  Command(frame, ID_ZOOM_OUT);
  EXPECT_EQ(second->GetCanvas()->GetZoom(), 1.0);
  for (int z = 2; z <= 8; ++z) {
    Command(frame, ID_ZOOM_IN);
    EXPECT_EQ(second->GetCanvas()->GetZoom(), z);
  }
  Command(frame, ID_ZOOM_IN);
  EXPECT_EQ(second->GetCanvas()->GetZoom(), 8.0);
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(frame->GetZoomField()), "8x");
  Command(frame, ID_ZOOM_OUT);
  EXPECT_EQ(second->GetCanvas()->GetZoom(), 7.0);
  EXPECT_EQ(second->GetCanvas()->GetPictureRect().GetSize(), wxSize(64 * 7, 48 * 7));

  // The other window still fits.
  EXPECT_TRUE(first->GetCanvas()->IsFitToWindow());
  first->Activate();
  guitest::WaitFor([&] { return frame->GetActiveChild() == first; });
  frame->UpdateZoomField();
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(frame->GetZoomField()),
            wxString::Format("Fit %dx", static_cast<int>(first->GetCanvas()->GetZoom())));

  second->Activate();
  guitest::WaitFor([&] { return frame->GetActiveChild() == second; });
  Command(frame, ID_ZOOM_FIT);
  EXPECT_TRUE(second->GetCanvas()->IsFitToWindow());
  EXPECT_EQ(second->GetCanvas()->GetZoom(), fitted);
}

// The keys of the zoom and the print preview, as the menu gives them.
TEST_F(PictureViewTest, ZoomAndPreviewKeys) {
  const struct {
    int id, flags, key;
  } keys[] = {
      {ID_ZOOM_IN, wxACCEL_CTRL, '+'},
      {ID_ZOOM_OUT, wxACCEL_CTRL, '-'},
      {ID_ZOOM_ACTUAL_SIZE, wxACCEL_CTRL, '0'},
      {ID_PRINT_PREVIEW, wxACCEL_CTRL | wxACCEL_SHIFT, 'P'},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.id);
    wxMenuItem* item = frame->GetMenuBar()->FindItem(k.id);
    ASSERT_NE(item, nullptr);
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    ASSERT_TRUE(accel);
    EXPECT_EQ(accel->GetFlags(), k.flags);
    EXPECT_EQ(accel->GetKeyCode(), k.key);
  }
}

// While a dump arrives at a zoom, only the rows that came are drawn (as
// blocks), the rest stays white; scrolled at 8x the blocks under the view
// are the right ones.
TEST_F(PictureViewTest, AGrowingPictureAndScrollingKeepWorkingWhileZoomed) {
  const Dump d = testdump::RandomDump(100, 80, 8, 12);
  // Small enough that 8x does not fit, whatever width the frame opened with.
  frame->SetSize(wxSize(760, 600));
  auto* w = OpenWindow(d, "0 unnamed");
  Settle(w);
  w->GetCanvas()->ZoomActualSize();
  w->GetCanvas()->ZoomIn();
  w->GetCanvas()->ZoomIn();
  w->GetCanvas()->ZoomIn();  // 4x
  ASSERT_EQ(w->GetCanvas()->GetZoom(), 4.0);
  const size_t half = static_cast<size_t>(d.width) * 17 + 5;  // 17 rows and a bit
  w->SetData(d.raster.data(), static_cast<uint32_t>(half));
  w->Render();
  wxImage shot = ShotOfCanvas(w);
  wxPoint origin = w->GetCanvas()->GetPictureRect().GetPosition();
  EXPECT_TRUE(ShowsBlocks(shot, origin, d, 4, 0, 17));
  // Row 17 has its first five pixels, the rest is white.
  EXPECT_EQ(At(shot, origin.x + 4 * 4 + 1, origin.y + 17 * 4 + 1), testdump::ExpectedPixel(d, 4, 17, half));
  EXPECT_EQ(At(shot, origin.x + 6 * 4 + 1, origin.y + 17 * 4 + 1), testdump::kWhite);
  EXPECT_EQ(At(shot, origin.x + 30 * 4 + 2, origin.y + 30 * 4 + 2), testdump::kWhite);
  // A repaint in the middle of the dump shows the same.
  int paints = 0;
  w->GetCanvas()->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& e) {
    ++paints;
    e.Skip();
  });
  w->GetCanvas()->Refresh(false);
  ASSERT_TRUE(guitest::WaitFor([&paints] { return paints > 0; }));
  shot = ShotOfCanvas(w);
  EXPECT_TRUE(ShowsBlocks(shot, origin, d, 4, 0, 17));
  EXPECT_EQ(At(shot, origin.x + 4 * 4 + 1, origin.y + 17 * 4 + 1), testdump::ExpectedPixel(d, 4, 17, half));
  EXPECT_EQ(At(shot, origin.x + 6 * 4 + 1, origin.y + 17 * 4 + 1), testdump::kWhite);
  EXPECT_EQ(At(shot, origin.x + 30 * 4 + 2, origin.y + 30 * 4 + 2), testdump::kWhite);

  w->SetData(d.raster.data(), static_cast<uint32_t>(d.raster.size()));
  w->Render();
  w->EndOfData();
  shot = ShotOfCanvas(w);
  EXPECT_TRUE(ShowsBlocks(shot, origin, d, 4));

  // 8x: larger than the page, scrolled to the far corner.
  w->GetCanvas()->ZoomIn();
  w->GetCanvas()->ZoomIn();
  w->GetCanvas()->ZoomIn();
  w->GetCanvas()->ZoomIn();
  ASSERT_EQ(w->GetCanvas()->GetZoom(), 8.0);
  wxScrolledCanvas* canvas = w->GetCanvas();
  ASSERT_LT(canvas->GetClientSize().x, 800);
  ASSERT_LT(canvas->GetClientSize().y, 640);
  canvas->Scroll(10000, 10000);
  shot = ShotOfCanvas(w);
  origin = w->GetCanvas()->GetPictureRect().GetPosition();
  ASSERT_LT(origin.x, 0);
  ASSERT_LT(origin.y, 0);
  EXPECT_TRUE(ShowsBlocks(shot, origin, d, 8));
}

// At its own size a growing picture reaches the screen without a repaint
// of its canvas: the new rows are drawn at once. Rows still to come stay
// white. Repaints after the end show exactly the same picture, before and
// after someone asked for the window's bitmap (which takes the rows only
// then).
TEST_F(PictureViewTest, NewRowsAtActualSizeShowWithoutARepaint) {
  const Dump d = testdump::RandomDump(100, 80, 8, 21);
  auto* w = OpenWindow(d, "0 unnamed");
  w->GetCanvas()->ZoomActualSize();
  Settle(w);
  ASSERT_EQ(w->GetCanvas()->GetZoom(), 1.0);
  wxScrolledCanvas* canvas = w->GetCanvas();
  int paints = 0;
  canvas->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& e) {
    ++paints;
    e.Skip();
  });
  const wxRect onScreen(canvas->ClientToScreen(wxPoint(0, 0)), canvas->GetClientSize());
  const wxPoint origin = w->GetCanvas()->GetPictureRect().GetPosition();
  const size_t steps[] = {static_cast<size_t>(d.width) * 30 + 7, static_cast<size_t>(d.width) * 61,
                          d.raster.size()};
  for (const size_t filled : steps) {
    SCOPED_TRACE(filled);
    w->SetData(d.raster.data(), static_cast<uint32_t>(filled));
    w->Render();
    // The rows go to the screen without an event that would tell when they
    // are there; and a repaint, which must not come, has its time too.
    guitest::Pump(50);
    const wxImage shot = ScreenShot(onScreen);
    const int fullRows = static_cast<int>(filled / d.width);
    EXPECT_TRUE(ShowsBlocks(shot, origin, d, 1, 0, fullRows));
    for (int x = 0; x < d.width && fullRows < d.height; ++x) {
      const size_t i = static_cast<size_t>(fullRows) * d.width + x;
      EXPECT_EQ(At(shot, origin.x + x, origin.y + fullRows),
                i < filled ? testdump::ExpectedPixel(d, x, fullRows, filled) : testdump::kWhite)
          << "column " << x;
    }
    if (fullRows + 1 < d.height) {
      EXPECT_EQ(At(shot, origin.x + 50, origin.y + d.height - 1), testdump::kWhite);
    }
    EXPECT_EQ(paints, 0);
  }
  w->EndOfData();
  canvas->Refresh(false);
  ASSERT_TRUE(guitest::WaitFor([&] { return paints > 0; }));
  EXPECT_TRUE(ShowsBlocks(ScreenShot(onScreen), origin, d, 1));
  const wxImage kept = w->GetPicture().GetBitmap().ConvertToImage();
  EXPECT_TRUE(ShowsBlocks(kept, wxPoint(0, 0), d, 1));
  paints = 0;
  canvas->Refresh(false);
  ASSERT_TRUE(guitest::WaitFor([&] { return paints > 0; }));
  EXPECT_TRUE(ShowsBlocks(ScreenShot(onScreen), origin, d, 1));
}

// A 24 x 10 picture of background with every colour of the printable
// colour table on row 4, from column 2 on.
Dump PrintableTableDump() {
  Dump d;
  d.width = 24;
  d.height = 10;
  d.bitsPerPixel = 8;
  d.raster.assign(static_cast<size_t>(d.width) * d.height, 0x00);
  size_t i = static_cast<size_t>(d.width) * 4 + 2;
  for (const testcolours::PrintedColour& c : testcolours::kLayout8Printed) d.raster[i++] = c.v;
  return d;
}

// Printable colours: the screen shows the background white, Save As writes
// the picture in printable colours at its own size whatever the zoom (read
// back with PIL), and Copy puts the same on the clipboard; the window's own
// picture keeps its colours and switching back shows them again.
TEST_F(PictureViewTest, PrintableColoursShowAndSaveThePrintedColours) {
  const Dump d = PrintableTableDump();
  ImageWindow* w = frametest::AddPicture(frame, d);
  Settle(w);
  const int f = static_cast<int>(w->GetCanvas()->GetZoom());
  ASSERT_GE(f, 2);

  Command(frame, ID_PRINTABLE_COLOURS);
  EXPECT_TRUE(w->IsPrintable());
  wxImage shot = ShotOfCanvas(w);
  wxPoint origin = w->GetCanvas()->GetPictureRect().GetPosition();
  EXPECT_EQ(At(shot, origin.x + 1, origin.y + 1), testdump::kWhite);
  for (int x = 0; x < d.width; ++x) {
    const uint8_t v = d.raster[static_cast<size_t>(d.width) * 4 + x];
    SCOPED_TRACE(x);
    EXPECT_EQ(At(shot, origin.x + x * f + f / 2, origin.y + 4 * f + f / 2),
              testcolours::Layout8PrintedWorked(v));
  }

  testfiles::ScopedTempDir dir("grabix-printable");
  const std::string path = dir.path() + "/printed.png";
  wxTEST_DIALOG(Command(frame, ID_SAVE_AS), guitest::ExpectFileDialog(wxString::FromUTF8(path)));
  const FileAsRead file = ReadWithPil(path);
  ASSERT_EQ(file.width, d.width) << file.out;
  ASSERT_EQ(file.height, d.height);
  ASSERT_EQ(file.hex.size(), static_cast<size_t>(d.width) * d.height * 6);
  for (size_t p = 0; p < d.raster.size(); ++p) {
    ASSERT_EQ(file.Pixel(p), testcolours::Layout8PrintedWorked(d.raster[p])) << "file pixel " << p;
  }

  // Copy takes what the window shows too.
  Command(frame, ID_COPY);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxBitmapDataObject data;
  ASSERT_TRUE(wxTheClipboard->GetData(data));
  wxTheClipboard->Close();
  const wxImage copied = data.GetBitmap().ConvertToImage();
  ASSERT_EQ(copied.GetSize(), wxSize(d.width, d.height));
  EXPECT_EQ(At(copied, 0, 0), testdump::kWhite);
  EXPECT_EQ(At(copied, 2, 4), testcolours::Layout8PrintedWorked(d.raster[static_cast<size_t>(d.width) * 4 + 2]));

  // The picture itself keeps its colours; switched back, the screen shows them.
  EXPECT_TRUE(frametest::ShowsDump(w, d, d.raster.size()));
  Command(frame, ID_PRINTABLE_COLOURS);
  EXPECT_FALSE(w->IsPrintable());
  shot = ShotOfCanvas(w);
  EXPECT_TRUE(ShowsBlocks(shot, w->GetCanvas()->GetPictureRect().GetPosition(), d, f));
}

// Printing to a PDF file through File > Print... (GTK's print to file,
// its dialog answered with Print): the page rendered with pdftoppm holds the picture,
// centred, nearly as wide as the page, every picture pixel's colour at the
// middle of its block.
TEST_F(PictureViewTest, PrintToPdfPutsThePictureOnThePage) {
  const Dump d = testdump::RandomDump(32, 24, 8, 77);
  frametest::AddPicture(frame, d, "3 unnamed");
  testfiles::ScopedTempDir dir("grabix-print");
  const std::string pdf = dir.path() + "/page.pdf";

  wxPrintData& data = frame->GetPrintData();
  data.SetPrinterName("Print to File");
  data.SetPaperId(wxPAPER_A4);
  data.SetOrientation(wxPORTRAIT);
  auto* native = dynamic_cast<wxGtkPrintNativeData*>(data.GetNativeData());
  ASSERT_NE(native, nullptr);
  // GTK's print-to-file destination lives in its own settings, which the
  // toolkit's print data do not reach.
  gtk_print_settings_set(native->GetPrintConfig(), "output-uri", ("file://" + pdf).c_str());
  gtk_print_settings_set(native->GetPrintConfig(), "output-file-format", "pdf");
  // Only the print-to-file backend: there is no print server to ask here.
  g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
  {
    // GTK prints to a file only through its own dialog (without one it
    // looks for real printers only): answer it with Print once it has
    // chosen the print-to-file printer from the settings.
    guitest::ScopedRealDialogs printing;
    GtkPrintDialogAnswer answer;
    answer.Start(50);
    frame->SetFocus();
    Command(frame, ID_PRINT);
    EXPECT_TRUE(answer.answered);
  }
  const std::string done = "pdfinfo " + Quote(pdf) + " >/dev/null 2>&1";
  ASSERT_TRUE(guitest::WaitFor([&] { return std::system(done.c_str()) == 0; }, 10000));

  // One page, rendered at 100 dpi.
  const std::string info = testfiles::CaptureOutput(1, [&] {
    std::fflush(stdout);
    std::system(("pdfinfo " + Quote(pdf)).c_str());
  });
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
  const std::string png = dir.path() + "/page";
  ASSERT_EQ(std::system(("pdftoppm -r 100 -png -singlefile " + Quote(pdf) + " " + Quote(png)).c_str()), 0);
  wxImage page;
  ASSERT_TRUE(page.LoadFile(wxString::FromUTF8(png + ".png"), wxBITMAP_TYPE_PNG));
  // The picture: the rows where most pixels are not white (the caption's
  // letters leave most of theirs white), and in its middle row the first
  // and last pixels that are not.
  auto white = [&](int x, int y) { return At(page, x, y) == testdump::kWhite; };
  int left = page.GetWidth(), right = -1, top = page.GetHeight(), bottom = -1;
  for (int y = 0; y < page.GetHeight(); ++y) {
    int dark = 0;
    for (int x = 0; x < page.GetWidth(); ++x) dark += !white(x, y);
    if (dark > page.GetWidth() / 2) {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  ASSERT_GE(bottom, top) << "no picture on the page";
  const int middleRow = (top + bottom) / 2;
  for (int x = 0; x < page.GetWidth(); ++x) {
    if (!white(x, middleRow)) {
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  const int width = right - left + 1, height = bottom - top + 1;
  // Centred, at least three quarters of the page wide, in the picture's
  // proportions.
  EXPECT_NEAR(left, page.GetWidth() - 1 - right, 3);
  EXPECT_GT(width, page.GetWidth() * 3 / 4);
  EXPECT_NEAR(static_cast<double>(width) / height, 32.0 / 24.0, 0.02);
  // Something (the caption) is printed above the picture.
  bool caption = false;
  for (int y = 0; y < top - 5 && !caption; ++y)
    for (int x = 0; x < page.GetWidth() && !caption; ++x) caption = !white(x, y);
  EXPECT_TRUE(caption);
  int bad = 0;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const int px = left + static_cast<int>((x + 0.5) * width / d.width);
      const int py = top + static_cast<int>((y + 0.5) * height / d.height);
      const Colour got = At(page, px, py), want = testdump::ExpectedPixel(d, x, y, d.raster.size());
      if (std::abs(got.r - want.r) > 2 || std::abs(got.g - want.g) > 2 || std::abs(got.b - want.b) > 2) {
        if (++bad <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " prints " << Str(got) << ", want " << Str(want);
      }
    }
  }
  EXPECT_EQ(bad, 0);
}

// Print Preview opens the page in a preview window of its own.
TEST_F(PictureViewTest, PrintPreviewShowsThePage) {
  frametest::AddPicture(frame, testdump::RandomDump(32, 24, 8, 9));
  Command(frame, ID_PRINT_PREVIEW);
  wxPreviewFrame* preview = nullptr;
  ASSERT_TRUE(guitest::WaitFor([&] {
    for (wxWindow* top : wxTopLevelWindows) {
      if (auto* p = dynamic_cast<wxPreviewFrame*>(top)) preview = p;
    }
    return preview != nullptr && preview->IsShown();
  }));
  EXPECT_EQ(preview->GetTitle(), "Print Preview");
  // The page and the bar of the preview's buttons (a failed preview would
  // have shown a message box instead, which fails the test).
  EXPECT_GE(preview->GetChildren().GetCount(), 2u);
  wxWindow* page = nullptr;
  for (wxWindow* child : preview->GetChildren()) {
    if (dynamic_cast<wxPreviewCanvas*>(child)) page = child;
  }
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(guitest::WaitRepainted({page}));
  wxWeakRef<wxPreviewFrame> closing = preview;
  preview->Close(true);
  EXPECT_TRUE(guitest::WaitFor([&] { return !closing; }));
}

// A capture file with garbage, a broken frame and two dumps, with CR LF
// line ends as a terminal log writes them: two pixel-exact windows, the
// broken picture kept as far as it came and titled incomplete (as on the
// line), the broken frame in the status line. Dropped on the frame it does
// the same; a file without any dump says so.
TEST_F(PictureViewTest, OpenCaptureOpensAWindowPerDump) {
  const Dump a = testdump::RandomDump(40, 30, 8, 5);
  const Dump b = testdump::RandomDump(32, 16, 1, 6);
  std::string stream = "ATZ\nOK\ngarbage ### " + a.Encode() + "noise\n" + a.Header() + "00ZZ\n" +
                       b.Encode() + "trailing junk";
  std::string crlf;
  for (char c : stream) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  testfiles::ScopedTempDir dir("grabix-capture");
  const std::string path = dir.path() + "/capture.log";
  testfiles::WriteFile(path, crlf);
  const std::string empty = dir.path() + "/nothing.txt";
  testfiles::WriteFile(empty, "just text\r\nno dump here\r\n");

  const int32_t counter = frame->GetNextPictureNumber();
  frame->OpenFiles(wxArrayString(1, wxString::FromUTF8(path)));
  std::vector<ImageWindow*> windows = frame->GetPictureWindows();
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_TRUE(frametest::ShowsDump(windows[0], a, a.raster.size()));
  EXPECT_EQ(windows[1]->GetPicture().GetBitmap().GetSize(), wxSize(a.width, a.height));
  EXPECT_TRUE(frametest::ShowsDump(windows[2], b, b.raster.size()));
  EXPECT_EQ(windows[0]->GetTitle(), wxString::Format("%d unnamed", counter));
  EXPECT_EQ(windows[1]->GetTitle(), wxString::Format("%d unnamed (incomplete)", counter + 1));
  EXPECT_EQ(windows[2]->GetTitle(), wxString::Format("%d unnamed", counter + 2));
  for (ImageWindow* w : windows) EXPECT_FALSE(w->IsReceiving());
  EXPECT_EQ(frametest::StatusMessage(frame), "capture.log: 2 pictures, 1 incomplete, 1 broken frame");
  EXPECT_EQ(frametest::Gauge(frame), 0);
  EXPECT_EQ(frame->GetCurrentImage(), nullptr);

  // Dropped together with a file that holds no dump.
  auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
  ASSERT_NE(target, nullptr);
  wxArrayString dropped;
  dropped.push_back(wxString::FromUTF8(path));
  dropped.push_back(wxString::FromUTF8(empty));
  wxTEST_DIALOG(
      {
        EXPECT_TRUE(target->OnDropFiles(10, 10, dropped));
        EXPECT_TRUE(guitest::WaitFor([&] { return frame->GetPictureWindows().size() == 6; }));
      },
      ExpectMessage("nothing.txt holds no screen dump.", wxID_OK));
  windows = frame->GetPictureWindows();
  ASSERT_EQ(windows.size(), 6u);
  EXPECT_TRUE(frametest::ShowsDump(windows[3], a, a.raster.size()));
  EXPECT_TRUE(frametest::ShowsDump(windows[5], b, b.raster.size()));
}

// A picture dragged out of its window with the mouse arrives at a window
// that takes files as a PNG file of the picture as shown (printable colours
// here), at its own size, read back with PIL; let go over the main frame it
// opens nothing.
TEST_F(PictureViewTest, DraggingAPictureOutGivesAPngFile) {
  const Dump d = PrintableTableDump();
  ImageWindow* w = frametest::AddPicture(frame, d, "5 unnamed");
  w->SetPrintable(true);
  frame->SetPosition(wxPoint(0, 0));
  frame->SetSize(wxSize(700, 600));

  // Somewhere to drop: a window that records the files it gets.
  struct Recorder : wxFileDropTarget {
    wxArrayString* got;
    explicit Recorder(wxArrayString* g) : got(g) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
      *got = files;
      return true;
    }
  };
  wxArrayString dropped;
  auto* editor = new wxFrame(nullptr, wxID_ANY, "editor", wxPoint(800, 100), wxSize(300, 300));
  auto* page = new wxPanel(editor);
  page->SetDropTarget(new Recorder(&dropped));
  editor->Show();
  ASSERT_TRUE(guitest::WaitFor([&] { return editor->IsShownOnScreen(); }));
  Settle(w);
  ASSERT_TRUE(guitest::WaitSettled({w->GetCanvas(), page}));

  // The drag runs a loop of its own inside the program until the button is
  // let go: the mouse is moved from outside, by xdotool in the background.
  const wxRect picture = w->GetCanvas()->GetPictureRect();
  const wxPoint from = w->GetCanvas()->ClientToScreen(picture.GetPosition() + wxPoint(5, 5));
  const wxPoint to = page->ClientToScreen(wxPoint(150, 150));
  auto at = [](wxPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
  std::string drag = "sleep 0.3; xdotool mousemove " + at(from) + "; sleep 0.2; xdotool mousedown 1;";
  for (int step = 1; step <= 20; ++step)
    drag += " sleep 0.05; xdotool mousemove " + at(from + (to - from) * step / 20) + ";";
  drag += " sleep 0.3; xdotool mouseup 1";
  ASSERT_EQ(std::system(("(" + drag + ") >/dev/null 2>&1 &").c_str()), 0);
  ASSERT_TRUE(guitest::WaitFor([&] { return !dropped.empty(); }, 10000)) << "nothing was dropped";
  ASSERT_EQ(dropped.size(), 1u);
  const std::string path = dropped[0].utf8_string();
  EXPECT_EQ(wxFileName(dropped[0]).GetFullName(), "5 unnamed.png");
  const FileAsRead file = ReadWithPil(path);
  EXPECT_EQ(file.format, "PNG") << file.out;
  ASSERT_EQ(file.width, d.width);
  ASSERT_EQ(file.height, d.height);
  ASSERT_EQ(file.hex.size(), d.raster.size() * 6);
  for (size_t p = 0; p < d.raster.size(); ++p) {
    ASSERT_EQ(file.Pixel(p), testcolours::Layout8PrintedWorked(d.raster[p])) << "file pixel " << p;
  }

  // Let go over the main frame, the file is not taken for a capture.
  auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
  ASSERT_NE(target, nullptr);
  EXPECT_FALSE(target->OnDropFiles(10, 10, dropped));
  EXPECT_FALSE(guitest::WaitFor([&] { return frame->GetPictureWindows().size() != 1; }, 100));
  EXPECT_EQ(frame->GetPictureWindows().size(), 1u);
}

}  // namespace
