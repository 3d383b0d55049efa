// Files opened as pictures: named on the command line (the context's files,
// opened once the frame is up), chosen in File > Open or dropped on the
// frame. Picture files are made and read back by PIL, an independent reader:
// every pixel of a window must be what PIL decodes from its file. Whether a
// file is a picture is decided by its content, whatever its name.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/weakref.h>

#include "app/picture_file_opening.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/command_output.h"
#include "tests/common/test_files.h"

using frametest::Command;
using frametest::ExpectMessage;
using testdump::Dump;
using testfiles::Quote;

namespace {

// Picture files made by PIL in `dir`, each with "<name>.rgb" beside it: the
// RGB bytes PIL decodes from it.
//   wave.png     64 x 40, more than 256 colours
//   screen.bmp   30 x 20, a palette of which 5 colours are used
//   photo.jpg    48 x 36, a JPEG
//   picture.txt  a PNG of 3 colours under a capture's name
//   clear.png    black as its transparent colour
//   half.png     RGBA, with half see-through pixels
// The transparent ones' bytes are as they show on white paper.
std::string MakePictures(const std::string& dir) {
  const std::string script =
      "import sys, random\n"
      "from PIL import Image\n"
      "d = sys.argv[1]\n"
      "random.seed(7)\n"
      "wave = Image.new('RGB', (64, 40))\n"
      "wave.putdata([(x * 4 % 256, y * 6 % 256, x * y % 256) for y in range(40) for x in range(64)])\n"
      "wave.save(d + '/wave.png')\n"
      "screen = Image.new('P', (30, 20))\n"
      "screen.putpalette([0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 0, 0, 0, 255] + [9] * 753)\n"
      "screen.putdata([random.randrange(5) for _ in range(600)])\n"
      "screen.save(d + '/screen.bmp')\n"
      "wave.resize((48, 36)).save(d + '/photo.jpg', quality=90)\n"
      "small = Image.new('RGB', (9, 7), (250, 250, 250))\n"
      "small.putpixel((1, 1), (0, 0, 0)); small.putpixel((8, 6), (12, 200, 40))\n"
      "small.save(d + '/picture.txt', format='PNG')\n"
      "clear = Image.new('RGB', (12, 6))\n"
      "clear.putdata([[(0, 0, 0), (200, 30, 30), (30, 30, 200)][(x + y) % 3] for y in range(6) for x in range(12)])\n"
      "clear.save(d + '/clear.png', transparency=(0, 0, 0))\n"
      "half = Image.new('RGBA', (5, 4), (0, 120, 0, 128))\n"
      "half.putpixel((0, 0), (10, 20, 30, 255)); half.putpixel((4, 3), (0, 0, 0, 0))\n"
      "half.save(d + '/half.png')\n"
      "def on_white(im):\n"
      "    white = Image.new('RGBA', im.size, (255, 255, 255, 255))\n"
      "    return Image.alpha_composite(white, im.convert('RGBA')).convert('RGB')\n"
      "for n in ['wave.png', 'screen.bmp', 'photo.jpg', 'picture.txt', 'clear.png', 'half.png']:\n"
      "    open(d + '/' + n + '.rgb', 'wb').write(on_white(Image.open(d + '/' + n)).tobytes())\n";
  testfiles::WriteFile(dir + "/make.py", script);
  return testfiles::CommandOutput(testfiles::Python() + " " + Quote(dir + "/make.py") + " " +
                                  Quote(dir) + " 2>&1");
}

// `shown` against the RGB bytes in `rgbPath`; the first pixel that differs
// is reported.
::testing::AssertionResult ImageIsRgb(const wxImage& shown, const std::string& rgbPath) {
  const std::string want = testfiles::ReadFile(rgbPath);
  if (!shown.IsOk()) return ::testing::AssertionFailure() << "no picture";
  const size_t size = static_cast<size_t>(shown.GetWidth()) * shown.GetHeight() * 3;
  if (size != want.size())
    return ::testing::AssertionFailure() << shown.GetWidth() << " x " << shown.GetHeight()
                                         << " pixels, the file has " << want.size() / 3;
  const unsigned char* got = shown.GetData();
  for (size_t i = 0; i < size; ++i) {
    if (got[i] != static_cast<unsigned char>(want[i])) {
      const size_t pixel = i / 3;
      return ::testing::AssertionFailure()
             << "pixel (" << pixel % shown.GetWidth() << ", " << pixel / shown.GetWidth()
             << ") channel " << i % 3 << ": " << int{got[i]} << ", the file has "
             << int{static_cast<unsigned char>(want[i])};
    }
  }
  return ::testing::AssertionSuccess();
}

// The window's picture, as Save As, Copy and Print take it, against the RGB
// bytes in `rgbPath`.
::testing::AssertionResult ShowsRgb(ImageWindow* w, const std::string& rgbPath) {
  return ImageIsRgb(w->GetPicture().GetShownImage(), rgbPath);
}

// Answers File > Open, which takes several files, with `path`, after
// checking that its filters offer both kinds.
class ExpectOpenDialog : public wxExpectModalBase<wxFileDialog, ExpectOpenDialog> {
 public:
  explicit ExpectOpenDialog(const wxString& path) : path_(path) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    const wxString filters = dialog->GetWildcard();
    for (const char* filter : {"All supported files|", "|Pictures (*.png;*.bmp;*.jpg;*.jpeg)|",
                               "|Captures (*.txt;*.log;*.cap;*.raw)|", "|All files|*"})
      EXPECT_TRUE(filters.Contains(filter)) << filters << " lacks " << filter;
    dialog->SetPath(path_);
    // GTK selects the file later.
    guitest::WaitFor([&] {
      wxArrayString paths;
      dialog->GetPaths(paths);
      return paths.size() == 1 && paths[0] == path_;
    }, 3000);
    return wxID_OK;
  }

 private:
  wxString path_;
};

// What the screen shows of the window's picture at its actual size, against
// the RGB bytes in `rgbPath`.
::testing::AssertionResult ScreenShowsRgb(MainFrame* frame, ImageWindow* w,
                                          const std::string& rgbPath) {
  w->Activate();
  w->GetCanvas()->ZoomActualSize();
  if (!frametest::WaitInFront(frame, w)) return ::testing::AssertionFailure() << "not in front";
  const std::string want = testfiles::ReadFile(rgbPath);
  const wxRect rect = w->GetCanvas()->GetPictureRect();
  const wxPoint at = w->GetCanvas()->ClientToScreen(rect.GetPosition());
  const std::vector<unsigned> seen = guitest::ScreenPixels(at.x, at.y, rect.width, rect.height);
  if (want.size() != seen.size() * 3)
    return ::testing::AssertionFailure() << rect.width << " x " << rect.height << " on the screen";
  for (size_t i = 0; i < seen.size(); ++i) {
    const unsigned file = static_cast<unsigned char>(want[i * 3]) << 16 |
                          static_cast<unsigned char>(want[i * 3 + 1]) << 8 |
                          static_cast<unsigned char>(want[i * 3 + 2]);
    if (seen[i] != file)
      return ::testing::AssertionFailure()
             << "pixel (" << i % rect.width << ", " << i / rect.width << ") is " << std::hex
             << seen[i] << " on the screen, " << file << " in the file";
  }
  return ::testing::AssertionSuccess();
}

class FileOpeningTest : public frametest::FrameFixture {
 protected:
  void SetUp() override {
    const std::string made = MakePictures(dir.path());
    ASSERT_EQ(made, "") << "PIL could not make the pictures";
  }
  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
  wxString WxPath(const std::string& name) const { return wxString::FromUTF8(Path(name)); }

  testfiles::ScopedTempDir dir{"grabix-open"};
};

struct PictureCase {
  const char* name;
  int32_t bitsPerPixel;  // the fewest a palette of its colours needs; 24 beyond 256
};
const PictureCase kPictures[] = {
    {"wave.png", 24}, {"screen.bmp", 4}, {"photo.jpg", 24}, {"picture.txt", 2}, {"clear.png", 2},
    {"half.png", 2}};

// "grabix wave.png screen.bmp gone.png photo.jpg picture.txt capture.png":
// once the frame is up, each picture file is a window titled with its full
// path, pixel for pixel what PIL reads, saved; the capture (named .png, but
// text) is a picture decoded from the stream, unsaved; the missing file is
// named in one message and the rest still open. A file picture saves again
// as another type, and closes without a question; once only saved pictures
// are left, quitting asks nothing.
TEST_F(FileOpeningTest, FilesNamedAtStartOpenOnceTheWindowIsUp) {
  const Dump capture = testdump::RandomDump(40, 30, 8, 21);
  testfiles::WriteFile(Path("capture.png"), "ATZ\r\n" + capture.Encode());
  for (const char* name : {"wave.png", "screen.bmp", "gone.png", "photo.jpg", "picture.txt",
                           "clear.png", "half.png", "capture.png"})
    context.filesToOpen.push_back(WxPath(name));
  const int32_t number = context.nextPictureNumber;

  MainFrame* frame = nullptr;
  wxTEST_DIALOG(
      {
        frame = OpenMainFrame();
        EXPECT_TRUE(guitest::WaitFor([&] { return frame->GetPictureWindows().size() == 7; }));
      },
      ExpectMessage(WxPath("gone.png") + " cannot be read: ", wxID_OK));
  std::vector<ImageWindow*> windows = frame->GetPictureWindows();
  ASSERT_EQ(windows.size(), 7u);
  for (size_t i = 0; i < std::size(kPictures); ++i) {
    const PictureCase& c = kPictures[i];
    SCOPED_TRACE(c.name);
    ImageWindow* w = windows[i];
    EXPECT_EQ(w->GetTitle(), WxPath(c.name));
    EXPECT_TRUE(w->IsSaved());
    EXPECT_FALSE(w->IsReceiving());
    EXPECT_EQ(w->GetPicture().BitsPerPixel(), c.bitsPerPixel);
    EXPECT_TRUE(ShowsRgb(w, Path(c.name) + ".rgb"));
  }
  ImageWindow* fromCapture = windows[6];
  EXPECT_TRUE(frametest::ShowsDump(fromCapture, capture, capture.raster.size()));
  EXPECT_EQ(fromCapture->GetTitle(), wxString::Format("%d unnamed", number));
  EXPECT_FALSE(fromCapture->IsSaved());
  // On the screen too, at its own size.
  EXPECT_TRUE(ScreenShowsRgb(frame, windows[0], Path("wave.png.rgb")));
  // Only the capture's picture took a number.
  EXPECT_EQ(frame->GetNextPictureNumber(), number + 1);
  EXPECT_EQ(frametest::StatusMessage(frame), "capture.png: 1 picture");

  // The picture of many colours saved again as BMP: PIL reads the same
  // pixels from the new file.
  windows[0]->Activate();
  ASSERT_TRUE(frametest::WaitInFront(frame, windows[0]));
  wxTEST_DIALOG(Command(frame, ID_SAVE_AS), guitest::ExpectFileDialog(WxPath("again.bmp")));
  EXPECT_EQ(windows[0]->GetTitle(), WxPath("again.bmp"));
  testfiles::WriteFile(Path("read.py"),
                       "import sys\nfrom PIL import Image\n"
                       "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGB').tobytes())\n");
  testfiles::CommandOutput(testfiles::Python() + " " + Quote(Path("read.py")) + " " +
                           Quote(Path("again.bmp")) + " " + Quote(Path("again.rgb")));
  EXPECT_TRUE(ShowsRgb(windows[0], Path("again.rgb")));
  // Copied, it is the file's picture too.
  Command(frame, ID_COPY);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxBitmapDataObject copied;
  EXPECT_TRUE(wxTheClipboard->GetData(copied));
  wxTheClipboard->Close();
  EXPECT_TRUE(ImageIsRgb(copied.GetBitmap().ConvertToImage(), Path("wave.png.rgb")));

  // A file picture closes without a question (an unexpected message box
  // fails the test); the capture's picture asks.
  wxWeakRef<ImageWindow> closing = windows[1];
  windows[1]->Close(false);
  EXPECT_TRUE(guitest::WaitFor([&] { return !closing; }));
  closing = fromCapture;
  wxTEST_DIALOG(fromCapture->Close(false), ExpectMessage("unsaved image", wxID_YES));
  EXPECT_TRUE(guitest::WaitFor([&] { return !closing; }));
  wxWeakRef<MainFrame> quitting = frame;
  frame->Close(false);
  EXPECT_TRUE(guitest::WaitFor([&] { return !quitting; }));
}

// File > Open takes a picture, and a drop takes pictures and captures
// together; a PNG cut short is named in the message and opens nothing, and a
// capture that ends inside a dump keeps that picture, titled incomplete.
TEST_F(FileOpeningTest, OpenAndDropTakeBothKinds) {
  MainFrame* frame = OpenMainFrame();
  wxTEST_DIALOG(Command(frame, ID_OPEN_CAPTURE), ExpectOpenDialog(WxPath("screen.bmp")));
  ASSERT_EQ(frame->GetPictureWindows().size(), 1u);
  EXPECT_TRUE(ShowsRgb(frame->GetPictureWindows()[0], Path("screen.bmp.rgb")));

  // A complete dump, and one the file ends inside.
  const Dump capture = testdump::RandomDump(16, 8, 1, 22);
  const Dump cut = testdump::RandomDump(32, 16, 8, 23);
  testfiles::WriteFile(Path("capture.log"),
                       capture.Encode() + cut.Header() + cut.Hex().substr(0, 2 * 100));
  const int32_t number = frame->GetNextPictureNumber();
  const std::string png = testfiles::ReadFile(Path("wave.png"));
  testfiles::WriteFile(Path("short.png"), png.substr(0, png.size() / 2));
  auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
  ASSERT_NE(target, nullptr);
  wxArrayString dropped;
  for (const char* name : {"photo.jpg", "short.png", "capture.log"}) dropped.push_back(WxPath(name));
  wxTEST_DIALOG(
      {
        EXPECT_TRUE(target->OnDropFiles(10, 10, dropped));
        EXPECT_TRUE(guitest::WaitFor([&] { return frame->GetPictureWindows().size() == 4; }));
      },
      ExpectMessage(WxPath("short.png") + " cannot be read as a picture.", wxID_OK));
  const std::vector<ImageWindow*> windows = frame->GetPictureWindows();
  ASSERT_EQ(windows.size(), 4u);
  EXPECT_TRUE(ShowsRgb(windows[1], Path("photo.jpg.rgb")));
  EXPECT_TRUE(windows[1]->IsSaved());
  EXPECT_TRUE(frametest::ShowsDump(windows[2], capture, capture.raster.size()));
  // The cut-off dump stays as far as it came, and says so.
  EXPECT_TRUE(frametest::ShowsDump(windows[3], cut, 100));
  EXPECT_EQ(windows[3]->GetTitle(), wxString::Format("%d unnamed (incomplete)", number + 1));
  EXPECT_FALSE(windows[3]->IsSaved());
  EXPECT_EQ(frametest::StatusMessage(frame),
            "capture.log: 1 picture, 1 incomplete, the last dump is cut off");
}

// What the first bytes say, whatever the name: the three picture formats,
// and what only looks like one.
TEST(PictureFileType, ByContent) {
  const testfiles::ScopedTempDir dir("grabix-type");
  struct Case {
    const char* what;
    std::string bytes;
    wxBitmapType type;
  };
  const std::string bmpHeader = std::string("BM") + std::string(12, '\0');
  const Case cases[] = {
      {"png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(10, '\0'), wxBITMAP_TYPE_PNG},
      {"jpeg", std::string("\xff\xd8\xff\xe0", 4) + std::string(14, '\0'), wxBITMAP_TYPE_JPEG},
      {"bmp", bmpHeader + std::string("\x28\0\0\0", 4), wxBITMAP_TYPE_BMP},
      {"bmp core header", bmpHeader + std::string("\x0c\0\0\0", 4), wxBITMAP_TYPE_BMP},
      {"text that begins with BM", "BMP 640x480 screen dump\n", wxBITMAP_TYPE_INVALID},
      {"a capture", "@BMP\nwidth=4\nheight=2\n", wxBITMAP_TYPE_INVALID},
      {"png cut before its header ends", std::string("\x89PNG\r\n\x1a\n", 8), wxBITMAP_TYPE_INVALID},
      {"empty", "", wxBITMAP_TYPE_INVALID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.path() + "/file.png";
    testfiles::WriteFile(path, c.bytes);
    EXPECT_EQ(PictureFileTypeOf(wxString::FromUTF8(path)), c.type);
  }
  EXPECT_EQ(PictureFileTypeOf(wxString::FromUTF8(dir.path() + "/missing.png")), wxBITMAP_TYPE_INVALID);
}

}  // namespace
