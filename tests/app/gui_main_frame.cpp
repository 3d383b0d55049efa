// The main frame's commands on picture windows, its menus, layout, quit
// question, Save As (files read back with Python's PIL; the proposed name,
// the type list, the replace question), closing the active picture,
// clipboard, window cycling, About and Help.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <set>

#include <unistd.h>

#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/regex.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "app/command_ids.h"
#include "app/save_file_name.h"
#include "awx/awx_toolbar.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/test_files.h"

using frametest::Command;
using frametest::ExpectMessage;
using testdump::Colour;
using testdump::Dump;
using testfiles::ListDir;
using testfiles::Python;
using testfiles::Quote;
using testfiles::ReadFile;

namespace {

// What an independent reader (Python's PIL) sees in a picture file.
struct FileFacts {
  std::string format;
  int width = 0, height = 0;
  std::vector<Colour> pixels;
};

FileFacts ReadWithPil(const std::string& path, const std::vector<std::pair<int, int>>& points) {
  const std::string script = path + ".read.py";
  {
    std::ofstream py(script);
    py << "import sys\n"
          "from PIL import Image\n"
          "im = Image.open(sys.argv[1])\n"
          "print(im.format, im.size[0], im.size[1])\n"
          "im = im.convert('RGB')\n"
          "a = sys.argv[2:]\n"
          "for i in range(0, len(a), 2):\n"
          "    print(*im.getpixel((int(a[i]), int(a[i + 1]))))\n";
  }
  std::string cmd = Python() + " " + Quote(script) + " " + Quote(path);
  for (const auto& [x, y] : points) cmd += " " + std::to_string(x) + " " + std::to_string(y);
  FileFacts facts;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char format[32] = {0};
    if (fscanf(p, "%31s %d %d", format, &facts.width, &facts.height) == 3) facts.format = format;
    Colour c;
    while (fscanf(p, "%d %d %d", &c.r, &c.g, &c.b) == 3) facts.pixels.push_back(c);
    pclose(p);
  }
  std::remove(script.c_str());
  return facts;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// What the save dialog showed when it came up.
struct SaveDialogSeen {
  bool shown = false;
  long style = 0;
  wxString wildcard;
  int filterIndex = -1;
  wxString proposedName;
};

// Answers the save dialog as a user would: picks the type at `filterIndex`
// (-1: leaves the dialog's), types `path` (empty: keeps the proposed name in
// `folder`) and presses `answer`. Records what the dialog offered first.
class AnswerSaveDialog : public wxExpectModalBase<wxFileDialog, AnswerSaveDialog> {
 public:
  AnswerSaveDialog(SaveDialogSeen* seen, const std::string& path, int filterIndex = -1,
                   const std::string& folder = {}, int answer = wxID_OK)
      : seen_(seen), path_(wxString::FromUTF8(path)), folder_(wxString::FromUTF8(folder)),
        filterIndex_(filterIndex), answer_(answer) {}

 protected:
  int OnInvoked(wxFileDialog* dlg) const override {
    seen_->shown = true;
    seen_->style = dlg->GetWindowStyle();
    seen_->wildcard = dlg->GetWildcard();
    seen_->filterIndex = dlg->GetFilterIndex();
    seen_->proposedName = dlg->GetFilename();
    if (filterIndex_ >= 0) {
      dlg->SetFilterIndex(filterIndex_);
      EXPECT_EQ(dlg->GetFilterIndex(), filterIndex_);
    }
    // A typed extension may switch the type list over to its type, as it
    // does for a user.
    const wxString path = path_.empty() ? folder_ + "/" + seen_->proposedName : path_;
    dlg->SetPath(path);
    guitest::WaitFor([&] { return dlg->GetPath() == path; }, 3000);
    EXPECT_EQ(dlg->GetPath(), path);
    return answer_;
  }
  wxString GetDefaultDescription() const override { return "save dialog answered with " + path_; }

 private:
  SaveDialogSeen* seen_;
  wxString path_;
  wxString folder_;
  int filterIndex_;
  int answer_;
};

// The name builder alone: the date as digits, and a number added until the
// name is free.
TEST(ProposeSaveFileName, TakesTheFirstNameNotTaken) {
  const wxDateTime when(5, wxDateTime::Mar, 2024, 14, 7, 9);
  const struct {
    std::set<wxString> taken;
    const char* expected;
  } cases[] = {
      {{}, "trv-2024-03-05-140709.png"},
      {{"trv-2024-03-05-140709.png"}, "trv-2024-03-05-140709-2.png"},
      {{"trv-2024-03-05-140709.png", "trv-2024-03-05-140709-2.png"}, "trv-2024-03-05-140709-3.png"},
      // Only a numbered one there: the plain name is free.
      {{"trv-2024-03-05-140709-2.png"}, "trv-2024-03-05-140709.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ProposeSaveFileName(when, [&](const wxString& n) { return c.taken.count(n) > 0; }),
              c.expected);
  }
}

class MainFrameTest : public frametest::FrameFixture {
 protected:
  void SetUp() override { frame = OpenMainFrame(); }

  ImageWindow* AddPicture(const Dump& d, const wxString& title = "unnamed") {
    return frametest::AddPicture(frame, d, title);
  }

  // Runs a Save As on the active picture, answering the file dialog with `path`.
  void SaveAs(const std::string& path) {
    wxTEST_DIALOG(Command(frame, ID_SAVE_AS), guitest::ExpectFileDialog(wxString::FromUTF8(path)));
  }

  bool FrameGone(const wxWeakRef<MainFrame>& f) {
    return guitest::WaitFor([&] {
      wxTheApp->ProcessIdle();
      return !f;
    }, 3000);
  }

  MainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, MenusCarryTheirLabelsAndAccelerators) {
  struct Item {
    const char* menu;
    int id;
    const char* label;
  };
  const Item items[] = {
      {"&File", ID_OPEN_PORT, "&Open COM\tCtrl-O"},
      {"&File", ID_CLOSE_PORT, "&Close COM\tCtrl-Q"},
      {"&File", ID_SAVE_AS, "Save &As..."},
      {"&File", ID_OPEN_CAPTURE, "O&pen..."},
      {"&File", ID_PRINT_PREVIEW, "Print Pre&view\tCtrl-Shift-P"},
      {"&File", ID_PRINT, "P&rint..."},
      {"&File", ID_SAVE_ALL, "Save A&ll..."},
      {"&File", ID_CLOSE_WINDOW, "C&lose\tCtrl-W"},
      {"&File", ID_EXIT, "E&xit\tAlt-F4"},
      {"&Edit", ID_CUT, "Cut\tCtrl-X"},
      {"&Edit", ID_COPY, "Copy\tCtrl-C"},
      {"&View", ID_NEXT_WINDOW, "&Next Window\tCtrl-N"},
      {"&View", ID_PREVIOUS_WINDOW, "&Previous Windows\tCtrl-P"},
      {"&View", ID_ZOOM_IN, "Zoom &In\tCtrl-+"},
      {"&View", ID_ZOOM_OUT, "Zoom &Out\tCtrl--"},
      {"&View", ID_ZOOM_ACTUAL_SIZE, "&Actual Size\tCtrl-0"},
      {"&View", ID_ZOOM_FIT, "&Fit to Window"},
      {"&View", ID_PRINTABLE_COLOURS, "Printable &Colours"},
      {"&Options", ID_PREFERENCES, "&Preverence"},
      {"&Window", ID_CLOSE_ALL_SAVED, "Close All &Saved"},
      {"&Help", ID_HELP, "Pollux &Help\tF1"},
      {"&Help", ID_ABOUT, "&About...\tCtrl-A"},
  };
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  // The Window menu as it is with no picture open.
  const char* titles[] = {"&File", "&Edit", "&View", "&Options", "&Window", "&Help"};
  ASSERT_EQ(bar->GetMenuCount(), std::size(titles));
  size_t next = 0;
  for (size_t m = 0; m < std::size(titles); ++m) {
    EXPECT_EQ(bar->GetMenuLabel(m), titles[m]);
    const wxMenuItemList& list = bar->GetMenu(m)->GetMenuItems();
    for (wxMenuItem* item : list) {
      ASSERT_LT(next, std::size(items));
      SCOPED_TRACE(items[next].label);
      EXPECT_EQ(wxString(items[next].menu), titles[m]);
      EXPECT_EQ(item->GetId(), items[next].id);
      EXPECT_EQ(item->GetItemLabel(), items[next].label);
      EXPECT_TRUE(item->GetHelp().empty());
      EXPECT_FALSE(item->IsSeparator());
      ++next;
    }
  }
  EXPECT_EQ(next, std::size(items));
}

TEST_F(MainFrameTest, ThePictureAreaFillsTheFrameAndHoldsAWholeSmallPicture) {
  // The button bar takes the top of the client area, the pictures the rest.
  auto check = [&] {
    ASSERT_NE(frame->GetToolbar(), nullptr);
    const int t = frame->GetToolbar()->GetClientSize().y;
    EXPECT_GT(t, 0);
    const wxSize size = frame->GetClientSize();
    EXPECT_EQ(frame->GetClientWindow()->GetRect(), wxRect(0, t, size.x, size.y - t));
  };
  check();
  ImageWindow* w = AddPicture(testdump::RandomDump(320, 240, 3, 1));
  const wxSize view = w->GetCanvas()->GetClientSize();
  EXPECT_GE(view.x, 320);
  EXPECT_GE(view.y, 240);

  for (const wxSize size : {wxSize(900, 700), wxSize(500, 420)}) {
    frame->SetSize(size);
    guitest::WaitFor([&] { return frame->GetSize() == size && frametest::PictureAreaBelowBar(frame); });
    check();
  }
}

TEST_F(MainFrameTest, QuitAsksOnlyWhileAPictureIsUnsaved) {
  testdump::PtyInstrument pty;
  context.connection.portName = wxString::FromUTF8(pty.Path());
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());

  ImageWindow* saved = AddPicture(testdump::RandomDump(16, 8, 1, 2));
  saved->SetSaved(true);
  AddPicture(testdump::RandomDump(16, 8, 1, 3));
  wxWeakRef<MainFrame> alive = frame;

  wxTEST_DIALOG(Command(frame, ID_EXIT), ExpectMessage("You have one or more unsaved images!", wxID_NO));
  EXPECT_FALSE(guitest::WaitFor([&] { return !alive; }, 50));  // No: the frame stays
  wxTheApp->ProcessIdle();
  ASSERT_TRUE(alive);
  EXPECT_FALSE(frame->IsBeingDeleted());
  EXPECT_TRUE(frame->IsPortOpen());
  EXPECT_EQ(frame->GetPictureWindows().size(), 2u);

  // The port is drained from the ticks, then the frame goes.
  wxTEST_DIALOG(Command(frame, ID_EXIT), ExpectMessage("Really quit?", wxID_YES));
  if (alive) {
    EXPECT_TRUE(frame->IsPortClosing());
  }
  EXPECT_TRUE(FrameGone(alive));
  // The device is free again.
  EXPECT_EQ(flock(pty.SlaveFd(), LOCK_EX | LOCK_NB), 0);
}

TEST_F(MainFrameTest, QuitWithOnlySavedPicturesAsksNothing) {
  ImageWindow* w = AddPicture(testdump::RandomDump(16, 8, 1, 4));
  w->SetSaved(true);
  wxWeakRef<MainFrame> alive = frame;
  Command(frame, ID_EXIT);
  EXPECT_TRUE(FrameGone(alive));
}

TEST_F(MainFrameTest, SaveAsWritesTheFormatTheNameAsksFor) {
  const testfiles::ScopedTempDir temp("grabix-frame");
  const std::string& dir = temp.path();
  const Dump d = testdump::RandomDump(64, 32, 8, 5);
  const std::vector<std::pair<int, int>> points = {{0, 0}, {63, 0}, {17, 9}, {0, 31}, {63, 31}};

  struct Case {
    const char* name;
    const char* format;
  };
  const Case cases[] = {{"a.bmp", "BMP"}, {"b.png", "PNG"}, {"trv.BMP", "BMP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageWindow* w = AddPicture(d);
    const std::string path = dir + "/" + c.name;
    SaveAs(path);
    EXPECT_TRUE(w->IsSaved());
    EXPECT_EQ(w->GetTitle(), wxString::FromUTF8(path));
    const FileFacts f = ReadWithPil(path, points);
    EXPECT_EQ(f.format, c.format);
    EXPECT_EQ(f.width, 64);
    EXPECT_EQ(f.height, 32);
    ASSERT_EQ(f.pixels.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      const Colour want = testdump::ExpectedPixel(d, points[i].first, points[i].second, d.raster.size());
      EXPECT_EQ(f.pixels[i].r, want.r);
      EXPECT_EQ(f.pixels[i].g, want.g);
      EXPECT_EQ(f.pixels[i].b, want.b);
    }
    wxWeakRef<ImageWindow> closing = w;
    w->Close();  // saved: no question
    EXPECT_TRUE(guitest::WaitFor([&] { return !closing; }));
  }

  // JPEG, on a picture of large single-coloured areas (three planes).
  Dump planes;
  planes.width = 320;
  planes.height = 240;
  planes.bitsPerPixel = 3;
  planes.raster.assign(planes.ByteSize(), 0);
  for (int y = 0; y < 240; ++y)
    for (int k = 0; k < 20; ++k) planes.raster[y * 120 + k] = 0xFF;  // left half red
  ImageWindow* w = AddPicture(planes);
  const std::string jpg = dir + "/c.jpg";
  SaveAs(jpg);
  EXPECT_TRUE(w->IsSaved());
  const FileFacts f = ReadWithPil(jpg, {{40, 120}, {280, 120}});
  EXPECT_EQ(f.format, "JPEG");
  EXPECT_EQ(f.width, 320);
  ASSERT_EQ(f.pixels.size(), 2u);
  EXPECT_GT(f.pixels[0].r, 230);
  EXPECT_LT(f.pixels[0].g, 25);
  EXPECT_LT(f.pixels[1].r, 25);  // black
  EXPECT_LT(f.pixels[1].b, 25);

  // The types on offer, PNG first and chosen at the start; a name typed
  // without an extension gets the chosen type's.
  const struct {
    int filterIndex;  // -1: the type the dialog starts with
    const char* typed;
    const char* written;
    const char* format;
  } typed[] = {
      {-1, "plain", "plain.png", "PNG"},
      {0, "first", "first.png", "PNG"},
      {1, "second", "second.bmp", "BMP"},
      {2, "third", "third.jpg", "JPEG"},
      {0, "other.jpeg", "other.jpeg", "JPEG"},  // a typed extension wins
  };
  for (const auto& c : typed) {
    SCOPED_TRACE(c.typed);
    ImageWindow* plain = AddPicture(d);
    SaveDialogSeen seen;
    wxTEST_DIALOG(Command(frame, ID_SAVE_AS), AnswerSaveDialog(&seen, dir + "/" + c.typed, c.filterIndex));
    EXPECT_TRUE(seen.wildcard.StartsWith("PNG files (*.png)|*.png|BMP files (*.bmp)|*.bmp|JPEG "))
        << seen.wildcard;
    EXPECT_EQ(seen.filterIndex, 0);
    EXPECT_EQ(plain->GetTitle(), wxString::FromUTF8(dir + "/" + c.written));
    EXPECT_TRUE(plain->IsSaved());
    const FileFacts f = ReadWithPil(dir + "/" + c.written, {});
    EXPECT_EQ(f.format, c.format);
    EXPECT_EQ(f.width, 64);
    wxWeakRef<ImageWindow> closing = plain;
    plain->Close();
    EXPECT_TRUE(guitest::WaitFor([&] { return !closing; }));
  }
}

// Two saves in a row never propose the same file, and replacing a file is
// asked about: by the dialog for the name it saw, by the frame when it
// added the extension itself.
TEST_F(MainFrameTest, SaveAsProposesAFreeNameAndAsksBeforeReplacing) {
  const testfiles::ScopedTempDir temp("grabix-frame");
  const std::string& dir = temp.path();
  const Dump d = testdump::RandomDump(16, 8, 1, 20);
  // The default template: date, time and the picture's number, and a
  // number more when that name is taken.
  const wxRegEx proposal("^trv-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}-[0-9]+(-[0-9]+)?\\.png$");
  ASSERT_TRUE(proposal.IsValid());

  // The first save takes the dialog to the folder.
  AddPicture(d);
  SaveAs(dir + "/first.png");

  ImageWindow* a = AddPicture(d);
  SaveDialogSeen first;
  wxTEST_DIALOG(Command(frame, ID_SAVE_AS), AnswerSaveDialog(&first, "", -1, dir));
  EXPECT_TRUE(first.style & wxFD_SAVE);
  EXPECT_TRUE(first.style & wxFD_OVERWRITE_PROMPT);
  EXPECT_TRUE(proposal.Matches(first.proposedName)) << first.proposedName;
  const std::string firstPath = dir + "/" + std::string(first.proposedName.utf8_str());
  EXPECT_EQ(a->GetTitle(), wxString::FromUTF8(firstPath));
  EXPECT_TRUE(Exists(firstPath));

  ImageWindow* b = AddPicture(d);
  SaveDialogSeen second;
  wxTEST_DIALOG(Command(frame, ID_SAVE_AS), AnswerSaveDialog(&second, "", -1, dir, wxID_CANCEL));
  EXPECT_TRUE(second.style & wxFD_OVERWRITE_PROMPT);
  EXPECT_TRUE(proposal.Matches(second.proposedName)) << second.proposedName;
  EXPECT_NE(second.proposedName, first.proposedName);
  EXPECT_FALSE(Exists(dir + "/" + std::string(second.proposedName.utf8_str())));
  EXPECT_FALSE(b->IsSaved());

  // "old" typed with PNG chosen, and old.png is there.
  const std::string old = dir + "/old.png";
  { std::ofstream(old) << "previous contents"; }
  SaveDialogSeen seen;
  wxTEST_DIALOG(Command(frame, ID_SAVE_AS), AnswerSaveDialog(&seen, dir + "/old", 0),
                ExpectMessage("already exists", wxID_NO));
  EXPECT_EQ(ReadFile(old), "previous contents");
  EXPECT_FALSE(b->IsSaved());
  wxTEST_DIALOG(Command(frame, ID_SAVE_AS), AnswerSaveDialog(&seen, dir + "/old", 0),
                ExpectMessage("already exists", wxID_YES));
  EXPECT_EQ(ReadWithPil(old, {}).format, "PNG");
  EXPECT_TRUE(b->IsSaved());
  EXPECT_EQ(b->GetTitle(), wxString::FromUTF8(old));
}

TEST_F(MainFrameTest, ACancelledSaveChangesNothing) {
  const testfiles::ScopedTempDir temp("grabix-frame");
  const std::string& dir = temp.path();
  ImageWindow* w = AddPicture(testdump::RandomDump(16, 8, 1, 6), "4 unnamed");
  wxTEST_DIALOG(Command(frame, ID_SAVE_AS),
                guitest::ExpectFileDialog(wxString::FromUTF8(dir + "/x.bmp"), wxID_CANCEL));
  EXPECT_FALSE(w->IsSaved());
  EXPECT_EQ(w->GetTitle(), "4 unnamed");
  EXPECT_TRUE(ListDir(dir).empty());
}

// Checks that a Save As dialog proposes `name` in `folder`, then answers it
// with `path` (if any) and `answer`.
class ExpectSaveDialogShowing : public wxExpectModalBase<wxFileDialog, ExpectSaveDialogShowing> {
 public:
  ExpectSaveDialogShowing(const wxString& folder, const wxString& name, const wxString& path,
                          int answer)
      : folder_(folder), name_(name), path_(path), answer_(answer) {}

 protected:
  int OnInvoked(wxFileDialog* dlg) const override {
    EXPECT_EQ(dlg->GetDirectory(), folder_);
    EXPECT_EQ(dlg->GetFilename(), name_);
    if (!path_.empty()) {
      // Applied asynchronously on GTK: wait until the dialog reports it.
      dlg->SetPath(path_);
      guitest::WaitFor([&] { return dlg->GetPath() == path_; }, 3000);
    }
    return answer_;
  }
  wxString GetDefaultDescription() const override { return "Save As dialog with " + name_; }

 private:
  wxString folder_, name_, path_;
  int answer_;
};

// A save that cannot be completed leaves the picture unsaved with its title,
// reports why, and leaves the file that was there as it was.
TEST_F(MainFrameTest, AFailedSaveKeepsTheOldFileAndThePictureUnsaved) {
  const testfiles::ScopedTempDir temp("grabix-frame");
  const std::string& dir = temp.path();
  const std::string path = dir + "/old.bmp";
  { std::ofstream(path) << "previous contents"; }
  ImageWindow* w = AddPicture(testdump::RandomDump(64, 32, 8, 7), "5 unnamed");

  // Files may grow to 100 bytes only: the encoder runs out of room.
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit tiny = old;
  tiny.rlim_cur = 100;
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &tiny);
  wxTEST_DIALOG(Command(frame, ID_SAVE_AS), guitest::ExpectFileDialog(wxString::FromUTF8(path)),
                ExpectMessage("could not be saved", wxID_OK));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(w->IsSaved());
  EXPECT_EQ(w->GetTitle(), "5 unnamed");
  EXPECT_EQ(ReadFile(path), "previous contents");
  EXPECT_EQ(ListDir(dir), std::vector<std::string>{"old.bmp"});  // no temporary left behind

  // Extensions of no type Save As offers, whether an image handler knows
  // them or not: the message names the types there are, nothing is written,
  // and the dialog comes again with the name as typed, in its folder, until
  // the user cancels.
  const wxString types = "PNG (.png), BMP (.bmp) or JPEG (.jpg, .jpeg)";
  const wxString folder = wxString::FromUTF8(dir);
  for (const char* name : {"x.gif", "pic.xyz", "x.tif"}) {
    SCOPED_TRACE(name);
    wxTEST_DIALOG(Command(frame, ID_SAVE_AS),
                  guitest::ExpectFileDialog(wxString::FromUTF8(dir + "/" + name)),
                  ExpectMessage(types, wxID_OK),
                  ExpectSaveDialogShowing(folder, name, wxString(), wxID_CANCEL));
    EXPECT_FALSE(w->IsSaved());
    EXPECT_EQ(w->GetTitle(), "5 unnamed");
    EXPECT_EQ(ListDir(dir), std::vector<std::string>{"old.bmp"});
  }
  // Refused twice, then a name that can be written: saved there.
  const std::string png = dir + "/wave.png";
  wxTEST_DIALOG(Command(frame, ID_SAVE_AS),
                guitest::ExpectFileDialog(wxString::FromUTF8(dir + "/wave.gif")),
                ExpectMessage(types, wxID_OK),
                ExpectSaveDialogShowing(folder, "wave.gif", folder + "/wave.GIF", wxID_OK),
                ExpectMessage(types, wxID_OK),
                ExpectSaveDialogShowing(folder, "wave.GIF", wxString::FromUTF8(png), wxID_OK));
  EXPECT_TRUE(w->IsSaved());
  EXPECT_EQ(w->GetTitle(), wxString::FromUTF8(png));
  EXPECT_EQ(ReadWithPil(png, {}).format, "PNG");
  std::remove(png.c_str());

  // The same save without the limit replaces the file.
  SaveAs(path);
  EXPECT_TRUE(w->IsSaved());
  EXPECT_EQ(ReadWithPil(path, {}).format, "BMP");
}

TEST_F(MainFrameTest, CopyPutsThePictureOnTheClipboardAndCutAsksBeforeClosing) {
  const Dump d = testdump::RandomDump(48, 20, 8, 8);
  wxWeakRef<ImageWindow> w = AddPicture(d);
  const wxImage shown = w->GetPicture().GetBitmap().ConvertToImage();

  auto clipboardMatches = [&] {
    wxBitmapDataObject data;
    if (!wxTheClipboard->Open()) return false;
    const bool got = wxTheClipboard->IsSupported(wxDF_BITMAP) && wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    if (!got) return false;
    const wxImage img = data.GetBitmap().ConvertToImage();
    return img.GetWidth() == 48 && img.GetHeight() == 20 &&
           std::equal(img.GetData(), img.GetData() + 48 * 20 * 3, shown.GetData());
  };

  Command(frame, ID_COPY);
  EXPECT_TRUE(clipboardMatches());

  if (wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
  wxTEST_DIALOG(Command(frame, ID_CUT), ExpectMessage("Really close?", wxID_NO));
  ASSERT_TRUE(w);
  EXPECT_TRUE(clipboardMatches());

  wxTEST_DIALOG(Command(frame, ID_CUT), ExpectMessage("Really close?", wxID_YES));
  EXPECT_TRUE(guitest::WaitFor([&] { return !w; }));
  EXPECT_TRUE(clipboardMatches());

  // With no picture the commands do nothing.
  Command(frame, ID_COPY);
  Command(frame, ID_CUT);
  Command(frame, ID_SAVE_AS);
}

// File > Close, its keys Ctrl-W and Ctrl-F4, close the picture in front and
// no other; an unsaved one asks first. With no picture the item is off.
TEST_F(MainFrameTest, CloseClosesOnlyTheActivePicture) {
  auto closeEnabled = [&] {
    frame->DoMenuUpdates();
    return frame->GetMenuBar()->IsEnabled(ID_CLOSE_WINDOW);
  };
  EXPECT_FALSE(closeEnabled());
  wxWeakRef<ImageWindow> a = AddPicture(testdump::RandomDump(16, 8, 1, 21), "0 unnamed");
  wxWeakRef<ImageWindow> b = AddPicture(testdump::RandomDump(16, 8, 1, 22), "1 unnamed");
  wxWeakRef<ImageWindow> c = AddPicture(testdump::RandomDump(16, 8, 1, 23), "2 unnamed");
  EXPECT_TRUE(closeEnabled());
  auto key = [&](int keycode) {
    return [this, keycode] {
      frame->Raise();
      frame->SetFocus();
      // Keys go to the window under the pointer (there is no window
      // manager); the X server takes the raise in its own time, and no event
      // of this program tells when.
      guitest::Pump(50);
      wxUIActionSimulator sim;
      sim.Char(keycode, wxMOD_CONTROL);
    };
  };
  const struct {
    const char* how;
    std::function<void()> close;
  } ways[] = {
      {"File > Close", [&] { Command(frame, ID_CLOSE_WINDOW); }},
      {"Ctrl-W", key('W')},
      {"Ctrl-F4", key(WXK_F4)},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    c->Activate();
    guitest::WaitFor([&] { return frame->GetActiveChild() == c.get(); });
    ASSERT_EQ(frame->GetActiveChild(), c.get());
    bool asked = false;
    wxTEST_DIALOG(
        {
          way.close();
          guitest::WaitFor([&] { return asked; }, 3000);
        },
        ExpectMessage("Really close?", wxID_NO, 0, [&] { asked = true; }));
    EXPECT_TRUE(asked);
    EXPECT_FALSE(guitest::WaitFor([&] { return !(a && b && c); }, 30));  // No: all stay
    EXPECT_TRUE(a && b && c);
  }

  // Saved: closes without a question, and only the one in front.
  b->SetSaved(true);
  b->Activate();
  guitest::WaitFor([&] { return frame->GetActiveChild() == b.get(); });
  Command(frame, ID_CLOSE_WINDOW);
  EXPECT_TRUE(guitest::WaitFor([&] { return !b; }));
  EXPECT_TRUE(a && c);

  wxTEST_DIALOG(
      {
        c->Activate();
        key('W')();
        guitest::WaitFor([&] { return !c; }, 3000);
      },
      ExpectMessage("Really close?", wxID_YES));
  EXPECT_FALSE(c);
  EXPECT_TRUE(a);

  a->SetSaved(true);
  key(WXK_F4)();
  EXPECT_TRUE(guitest::WaitFor([&] { return !a; }));
  EXPECT_TRUE(guitest::WaitFor([&] { return !closeEnabled(); }));
}

TEST_F(MainFrameTest, NextAndPreviousCycleThroughThePictures) {
  ImageWindow* a = AddPicture(testdump::RandomDump(16, 8, 1, 9), "0 unnamed");
  ImageWindow* b = AddPicture(testdump::RandomDump(16, 8, 1, 10), "1 unnamed");
  ImageWindow* c = AddPicture(testdump::RandomDump(16, 8, 1, 11), "2 unnamed");
  ASSERT_EQ(frame->GetActiveChild(), c);
  const std::pair<int, ImageWindow*> steps[] = {
      {ID_NEXT_WINDOW, a},     {ID_NEXT_WINDOW, b},     {ID_NEXT_WINDOW, c},
      {ID_PREVIOUS_WINDOW, b}, {ID_PREVIOUS_WINDOW, a}, {ID_PREVIOUS_WINDOW, c},
  };
  for (const auto& [id, expected] : steps) {
    Command(frame, id);
    guitest::WaitFor([&, expected = expected] { return frame->GetActiveChild() == expected; });
    EXPECT_EQ(frame->GetActiveChild(), expected) << (id == ID_NEXT_WINDOW ? "next" : "previous");
  }
}

// The frame keeps track of the picture in front itself (the toolkit's own
// answer is a walk over all pages). Both must agree through activating,
// stepping and closing in front and behind; and a picture that stayed behind
// while the frame changed size (it does no idle work meanwhile) fits the new
// page once it comes to the front.
TEST_F(MainFrameTest, ThePictureInFrontIsTheToolkitsThroughStepsAndCloses) {
  auto agree = [this](const char* after) {
    guitest::WaitFor([&] { return frame->GetActiveChild() == frame->wxMDIParentFrame::GetActiveChild(); });
    EXPECT_EQ(frame->GetActiveChild(), frame->wxMDIParentFrame::GetActiveChild()) << after;
  };
  agree("no picture");
  wxWeakRef<ImageWindow> a = AddPicture(testdump::RandomDump(64, 48, 8, 1), "0 unnamed");
  wxWeakRef<ImageWindow> b = AddPicture(testdump::RandomDump(64, 48, 8, 2), "1 unnamed");
  wxWeakRef<ImageWindow> c = AddPicture(testdump::RandomDump(64, 48, 8, 3), "2 unnamed");
  wxWeakRef<ImageWindow> d = AddPicture(testdump::RandomDump(64, 48, 8, 4), "3 unnamed");
  ASSERT_EQ(frame->GetActiveChild(), d.get());
  agree("four added");
  a->Activate();
  agree("first activated");
  Command(frame, ID_PREVIOUS_WINDOW);
  agree("previous");
  EXPECT_EQ(frame->GetActiveChild(), d.get());
  for (ImageWindow* w : {a.get(), b.get(), c.get(), d.get()}) w->SetSaved(true);
  Command(frame, ID_CLOSE_WINDOW);  // d, in front
  ASSERT_TRUE(guitest::WaitFor([&] { return !d; }));
  agree("front closed");
  EXPECT_NE(frame->GetActiveChild(), nullptr);
  b->Close();  // behind or in front, whichever it is now
  ASSERT_TRUE(guitest::WaitFor([&] { return !b; }));
  agree("another closed");

  // Behind while the frame grows; in front afterwards it fits the new page.
  auto* front = dynamic_cast<ImageWindow*>(frame->GetActiveChild());
  ASSERT_NE(front, nullptr);
  ImageWindow* behind = front == a.get() ? c.get() : a.get();
  const wxSize canvasBefore = behind->GetCanvas()->GetSize();
  frame->SetSize(frame->GetSize() + wxSize(200, 150));
  guitest::WaitFor([&] { return front->GetCanvas()->GetSize() != canvasBefore; });
  behind->Activate();
  guitest::WaitFor([&] {
    return frame->GetActiveChild() == behind &&
           behind->GetCanvas()->GetSize() == front->GetCanvas()->GetSize();
  });
  agree("the one behind activated");
  EXPECT_EQ(behind->GetCanvas()->GetSize(), front->GetCanvas()->GetSize());
  EXPECT_NE(behind->GetCanvas()->GetSize(), canvasBefore);
  const wxRect picture = behind->GetCanvas()->GetPictureRect();
  EXPECT_TRUE(wxRect(behind->GetCanvas()->GetClientSize()).Contains(picture));
  frame->UpdateZoomField();
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(frame->GetZoomField()), behind->GetCanvas()->GetZoomLabel());
}

TEST_F(MainFrameTest, AboutShowsTitleVersionAndTheProgramIcon) {
  wxTEST_DIALOG(Command(frame, ID_ABOUT),
                frametest::ExpectAboutBox("About TRV Screendump Utility",
                                          "TRV Screendump Utility\nVersion "));
}

TEST_F(MainFrameTest, HelpWithoutABookSaysSo) {
  ASSERT_TRUE(frame->Context().helpBookPath.empty());
  wxTEST_DIALOG(Command(frame, ID_HELP), ExpectMessage("help book could not be loaded", wxID_OK));
}

}  // namespace
