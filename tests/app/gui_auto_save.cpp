// Pictures that must not be lost: auto-save of dumps as they complete (files
// read back with Python's PIL), a failing auto-save that keeps the pictures
// and the reception going, the memory budget that refuses a huge header
// before anything is allocated, a cut-off dump followed by a complete one in
// the same read, and Save All. The main frame reads a pseudo-terminal whose
// master side plays the instrument, with its real 50 ms timer.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/dirdlg.h>
#include <wx/regex.h>
#include <wx/stattext.h>

#include "base/name_template.h"
#include "app/picture_budget.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/command_output.h"
#include "tests/common/test_files.h"

using frametest::Command;
using frametest::ExpectMessage;
using frametest::ShowsDump;
using frametest::StatusMessage;
using testdump::Dump;
using testfiles::Quote;

namespace {

// Answers the folder question with `path`. The GTK dialog hands out only a
// folder the user accepted, so the answer is stored where GetPath reads it.
class AnswerFolder : public wxExpectModalBase<wxDirDialog, AnswerFolder> {
 public:
  AnswerFolder(const wxString& path, wxString* message) : path_(path), message_(message) {}

 protected:
  int OnInvoked(wxDirDialog* dialog) const override {
    if (message_) *message_ = dialog->GetMessage();
    dialog->wxDirDialogBase::SetPath(path_);
    return wxID_OK;
  }

 private:
  wxString path_;
  wxString* message_;
};

// The raw RGB bytes `d` must give, row by row.
std::string ExpectedRgb(const Dump& d) {
  std::string rgb;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const testdump::Colour c = testdump::ExpectedPixel(d, x, y, d.raster.size());
      rgb += static_cast<char>(c.r);
      rgb += static_cast<char>(c.g);
      rgb += static_cast<char>(c.b);
    }
  }
  return rgb;
}

// What PIL sees in the picture file `path` compared with the raw RGB bytes
// in `raw`: "<format> <width>x<height> same|differs" and the text chunks.
std::string ReadBack(const std::string& dir, const std::string& path, const std::string& raw) {
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1]); im.load()\n"
      "same = im.convert('RGB').tobytes() == open(sys.argv[2], 'rb').read()\n"
      "print(im.format, '%dx%d' % im.size, 'same' if same else 'differs')\n"
      "for k, v in sorted(getattr(im, 'text', {}).items()): print(k + ':', repr(v))\n";
  testfiles::WriteFile(dir + "/read.py", script);
  return testfiles::CommandOutput(testfiles::Python() + " " + Quote(dir + "/read.py") + " " +
                                  Quote(path) + " " + Quote(raw) + " 2>&1");
}

class AutoSaveTest : public frametest::FrameFixture {
 protected:
  void SetUp() override {
    frame = OpenMainFrame();
    context.connection.portName = wxString::FromUTF8(pty.Path());
    frametest::Command(frame, ID_OPEN_PORT);
    ASSERT_TRUE(frame->IsPortOpen());
  }
  size_t WindowCount() const { return frame->GetPictureWindows().size(); }

  bool WaitComplete(size_t windowsExpected) {
    return guitest::WaitFor(
        [&] {
          return WindowCount() == windowsExpected && !frame->GetCurrentImage() && pty.Pending() == 0;
        },
        8000);
  }

  // Open notices about failed auto-saves.
  static int Notices() {
    int n = 0;
    for (wxWindow* w : wxTopLevelWindows) {
      if (w->GetName() == "notice" && !w->IsBeingDeleted()) ++n;
    }
    return n;
  }

  void AutoSaveInto(const std::string& folder, const char* nameTemplate) {
    PictureSettings& p = context.pictures;
    p.autoSave = true;
    p.folder = wxString::FromUTF8(folder);
    p.nameTemplate = nameTemplate;
    p.format = PictureFileFormat::kPng;
  }

  testdump::PtyInstrument pty;
  MainFrame* frame = nullptr;
};

// Three dumps back to back in one write: three files, named by the
// template, each read back pixel for pixel by PIL with the dump's header and
// the time of reception in its text; the windows are saved and titled with
// their files, so quitting asks nothing.
TEST_F(AutoSaveTest, ThreeDumpsBackToBackGiveThreeFiles) {
  const testfiles::ScopedTempDir temp("grabix-autosave");
  const std::string folder = temp.path() + "/pictures";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  AutoSaveInto(folder, "scope-{n:4}-{w}x{h}x{b}-{port}");
  const Dump dumps[] = {
      testdump::RandomDump(64, 40, 1, 51),
      testdump::RandomDump(320, 240, 3, 52),
      testdump::RandomDump(90, 61, 8, 53),
  };
  const int32_t first = frame->GetNextPictureNumber();
  const std::string port = SafeFileNamePart(pty.Path());
  ASSERT_EQ(port.find('/'), std::string::npos);

  // More than the line holds at once: written from another thread while
  // the receive loop drains it.
  pty.WriteAsync(dumps[0].Encode() + dumps[1].Encode() + dumps[2].Encode(), 4096, 0);
  ASSERT_TRUE(guitest::WaitFor([&] { return pty.AsyncDone(); }, 10000));
  ASSERT_TRUE(WaitComplete(3));

  const auto windows = frame->GetPictureWindows();
  std::vector<std::string> expectedNames;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Dump& d = dumps[i];
    char name[128];
    std::snprintf(name, sizeof name, "scope-%04d-%dx%dx%d-%s.png", first + static_cast<int>(i),
                  d.width, d.height, d.bitsPerPixel, port.c_str());
    expectedNames.push_back(name);
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(windows[i]->IsSaved());
    EXPECT_EQ(windows[i]->GetTitle(), wxString::FromUTF8(path));
    const std::string raw = temp.path() + "/expected.rgb";
    testfiles::WriteFile(raw, ExpectedRgb(d));
    const std::string seen = ReadBack(temp.path(), path, raw);
    EXPECT_EQ(seen.substr(0, seen.find('\n') + 1),
              "PNG " + std::to_string(d.width) + "x" + std::to_string(d.height) + " same\n")
        << seen;
    EXPECT_NE(seen.find("Comment: 'x=" + std::to_string(d.width) + "\\ny=" +
                        std::to_string(d.height) + "\\nb=" + std::to_string(d.bitsPerPixel) + "'"),
              std::string::npos)
        << seen;
    EXPECT_NE(seen.find("Source: 'TRV instrument on " + pty.Path() + "'"), std::string::npos) << seen;
    const wxRegEx time("Creation Time: '[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z'");
    EXPECT_TRUE(time.Matches(wxString::FromUTF8(seen))) << seen;
  }
  std::sort(expectedNames.begin(), expectedNames.end());
  EXPECT_EQ(testfiles::ListDir(folder), expectedNames);

  wxWeakRef<MainFrame> alive = frame;
  Command(frame, ID_EXIT);  // the strict hook fails on any question
  EXPECT_TRUE(guitest::WaitFor(
      [&] {
        wxTheApp->ProcessIdle();
        return !alive;
      },
      3000));
}

// A dump cut off in the middle, then a complete one, all in one read: the
// complete one gets its window and its file (here as BMP); the cut-off one
// keeps its window as far as it came, titled incomplete, unsaved and without
// a file.
TEST_F(AutoSaveTest, ACutOffDumpThenACompleteOneInOneRead) {
  const testfiles::ScopedTempDir temp("grabix-autosave");
  const std::string folder = temp.path() + "/pictures";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  AutoSaveInto(folder, "{n}");
  context.pictures.format = PictureFileFormat::kBmp;
  const Dump cut = testdump::RandomDump(32, 16, 8, 61);  // 512 bytes
  const Dump whole = testdump::RandomDump(16, 8, 1, 62);
  const std::string wire = cut.Header() + cut.Hex().substr(0, 2 * 100) + whole.Encode();
  ASSERT_LT(wire.size(), 1024u);  // one read of the receive loop
  const int32_t first = frame->GetNextPictureNumber();

  ASSERT_TRUE(pty.Write(wire));
  ASSERT_TRUE(WaitComplete(2));
  const auto windows = frame->GetPictureWindows();
  EXPECT_TRUE(ShowsDump(windows[0], cut, 100));
  EXPECT_FALSE(windows[0]->IsSaved());
  EXPECT_EQ(windows[0]->GetTitle(), wxString::Format("%d unnamed (incomplete)", first));
  EXPECT_TRUE(ShowsDump(windows[1], whole, whole.raster.size()));
  EXPECT_TRUE(windows[1]->IsSaved());
  const std::string name = std::to_string(first + 1) + ".bmp";
  EXPECT_EQ(testfiles::ListDir(folder), std::vector<std::string>{name});
  const std::string raw = temp.path() + "/expected.rgb";
  testfiles::WriteFile(raw, ExpectedRgb(whole));
  EXPECT_EQ(ReadBack(temp.path(), folder + "/" + name, raw), "BMP 16x8 same\n");
}

// A folder that cannot be written, not even by root (it is a file): the
// pictures stay open and unsaved, the user is told once (a notice that does
// not stop the reception, and the status line), and later dumps still
// arrive.
TEST_F(AutoSaveTest, AFailingAutoSaveKeepsThePicturesAndTheReception) {
  const testfiles::ScopedTempDir temp("grabix-autosave");
  const std::string notAFolder = temp.path() + "/file";
  testfiles::WriteFile(notAFolder, "in the way");
  AutoSaveInto(notAFolder, kDefaultNameTemplate);

  const Dump a = testdump::RandomDump(40, 20, 8, 71);
  const Dump b = testdump::RandomDump(16, 8, 1, 72);
  const int32_t first = frame->GetNextPictureNumber();
  ASSERT_TRUE(pty.Write(a.Encode() + b.Encode()));
  ASSERT_TRUE(WaitComplete(2));
  EXPECT_EQ(Notices(), 1);
  EXPECT_TRUE(StatusMessage(frame).Contains("Auto-save failed")) << StatusMessage(frame);
  wxDialog* notice = frame->GetAutoSaveNotice();
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->IsModal());
  auto* message = dynamic_cast<wxStaticText*>(notice->FindWindow("message"));
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->GetLabel().Contains(wxString::FromUTF8(notAFolder))) << message->GetLabel();

  // The notice stays open while the next dump arrives, and no second one
  // joins it.
  const Dump c = testdump::RandomDump(24, 4, 8, 73);
  ASSERT_TRUE(pty.Write(c.Encode()));
  ASSERT_TRUE(WaitComplete(3));
  EXPECT_EQ(Notices(), 1);

  const auto windows = frame->GetPictureWindows();
  const Dump* sent[] = {&a, &b, &c};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(windows[i]->IsSaved());
    EXPECT_EQ(windows[i]->GetTitle(), wxString::Format("%d unnamed", first + static_cast<int>(i)));
    EXPECT_TRUE(ShowsDump(windows[i], *sent[i], sent[i]->raster.size()));
  }
  EXPECT_EQ(testfiles::ReadFile(notAFolder), "in the way");
  EXPECT_EQ(testfiles::ListDir(temp.path()), std::vector<std::string>{"file"});

  wxTEST_DIALOG(Command(frame, ID_EXIT), ExpectMessage("Really quit?", wxID_NO));
  EXPECT_FALSE(guitest::WaitFor([&] { return frame->IsBeingDeleted(); }, 30));
  ASSERT_FALSE(frame->IsBeingDeleted());
}

// A header whose picture would take the pictures' memory beyond the budget
// is refused before a buffer, decoder, window or bitmap exists: no window,
// the budget unchanged, one message in the status line; the next dump
// arrives as usual. A window holds what its finished picture holds once
// complete and gives it back when it closes.
TEST_F(AutoSaveTest, AHeaderOverTheBudgetIsRefusedBeforeAnythingIsAllocated) {
  PictureBudget& budget = frame->GetPictureBudget();
  const Dump small = testdump::RandomDump(64, 32, 8, 81);
  // Room for the small picture while it arrives, not for a 320 x 240 one.
  budget.SetLimit(budget.Held() + ReceivingPictureCost(64, 32, 64 * 32) + 1000);
  const uint64_t before = budget.Held();
  const int32_t number = frame->GetNextPictureNumber();

  Dump huge;
  huge.width = 8192;
  huge.height = 8192;
  huge.bitsPerPixel = 1;
  ASSERT_TRUE(pty.Write(huge.Header() + "FFFF00FF" + huge.Trailer()));
  ASSERT_TRUE(guitest::WaitFor([&] { return StatusMessage(frame).Contains("refused"); }));
  EXPECT_TRUE(StatusMessage(frame).Contains("8192 x 8192")) << StatusMessage(frame);
  EXPECT_FALSE(guitest::WaitFor([&] { return WindowCount() != 0 || budget.Held() != before; }, 100));
  EXPECT_EQ(WindowCount(), 0u);
  EXPECT_EQ(budget.Held(), before);
  EXPECT_EQ(frame->GetNextPictureNumber(), number);

  ASSERT_TRUE(pty.Write(small.Encode()));
  ASSERT_TRUE(WaitComplete(1));
  wxWeakRef<ImageWindow> w = frame->GetPictureWindows()[0];
  EXPECT_TRUE(ShowsDump(w, small, small.raster.size()));
  EXPECT_EQ(w->GetTitle(), wxString::Format("%d unnamed", number));
  // Finished, it holds less than while it arrived, and the window still
  // counts.
  EXPECT_EQ(budget.Held(), before + w->GetBudgetShare());
  EXPECT_LT(w->GetBudgetShare(), ReceivingPictureCost(64, 32, 64 * 32));
  EXPECT_GT(w->GetBudgetShare(), kPictureWindowCost);

  w->SetSaved(true);
  w->Close();
  ASSERT_TRUE(guitest::WaitFor([&] { return !w; }));
  EXPECT_EQ(budget.Held(), before);
}

// With auto-save, a budget that holds three dumps while they arrive takes
// many more: each new one makes the saved pictures before it give their
// memory back, so none is refused; every one is in its file, and one that
// gave its memory back still has its pixels exactly.
TEST_F(AutoSaveTest, SavedPicturesMakeRoomSoThatNoDumpIsRefused) {
  const testfiles::ScopedTempDir temp("grabix-autosave");
  AutoSaveInto(temp.path(), "{n:3}");
  PictureBudget& budget = frame->GetPictureBudget();
  const uint64_t receiving = ReceivingPictureCost(320, 240, 320 * 240);
  budget.SetLimit(budget.Held() + 3 * receiving);
  std::vector<Dump> dumps;
  std::string wire;
  for (uint32_t i = 0; i < 12; ++i) {
    dumps.push_back(testdump::RandomDump(320, 240, 8, 300 + i));
    wire += dumps.back().Encode();
  }
  pty.WriteAsync(wire, 4096, 0);
  ASSERT_TRUE(guitest::WaitFor([&] { return pty.AsyncDone(); }, 20000));
  ASSERT_TRUE(WaitComplete(dumps.size()));
  EXPECT_FALSE(StatusMessage(frame).Contains("refused")) << StatusMessage(frame);
  EXPECT_EQ(testfiles::ListDir(temp.path()).size(), dumps.size());
  const auto windows = frame->GetPictureWindows();
  ASSERT_EQ(windows.size(), dumps.size());
  for (ImageWindow* w : windows) EXPECT_TRUE(w->IsSaved());
  EXPECT_TRUE(windows[0]->GetPicture().HasGivenBack());
  EXPECT_EQ(windows[0]->GetBudgetShare(), kPictureWindowCost);
  EXPECT_TRUE(ShowsDump(windows[0], dumps[0], dumps[0].raster.size()));
  EXPECT_TRUE(ShowsDump(windows[5], dumps[5], dumps[5].raster.size()));
}

// Without auto-save, unsaved pictures are never dropped to make room: the
// dump that does not fit is refused with a status line that says how to
// avoid it, the pictures before it keep every pixel, and with raw capture on
// the refused dump's bytes are in the capture file.
TEST_F(AutoSaveTest, WithoutAutoSaveADumpThatDoesNotFitIsRefusedAndNothingIsDropped) {
  const testfiles::ScopedTempDir temp("grabix-refused");
  PictureBudget& budget = frame->GetPictureBudget();
  const uint64_t receiving = ReceivingPictureCost(64, 48, 64 * 48);
  budget.SetLimit(budget.Held() + receiving * 5 / 2);
  const Dump dumps[] = {testdump::RandomDump(64, 48, 8, 401), testdump::RandomDump(64, 48, 8, 402),
                        testdump::RandomDump(64, 48, 8, 403)};
  pty.WriteAsync(dumps[0].Encode() + dumps[1].Encode(), 4096, 0);
  ASSERT_TRUE(guitest::WaitFor([&] { return pty.AsyncDone(); }, 10000));
  ASSERT_TRUE(WaitComplete(2));
  pty.WriteAsync(dumps[2].Encode(), 4096, 0);
  ASSERT_TRUE(guitest::WaitFor([&] { return StatusMessage(frame).Contains("refused"); }));
  const wxString refusal = StatusMessage(frame);
  for (const char* part : {"64 x 48", "unsaved pictures fill the picture memory", "auto-save",
                           "Save All", "close pictures"}) {
    EXPECT_TRUE(refusal.Contains(part)) << part << " in: " << refusal;
  }
  EXPECT_FALSE(refusal.Contains("capture")) << refusal;
  ASSERT_TRUE(WaitComplete(2));
  const auto windows = frame->GetPictureWindows();
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(windows[i]->IsSaved());
    EXPECT_FALSE(windows[i]->GetPicture().HasGivenBack());
    EXPECT_TRUE(ShowsDump(windows[i], dumps[i], dumps[i].raster.size()));
  }

  // Again with raw capture on: the refused dump is kept in the capture file.
  Command(frame, ID_CLOSE_PORT);
  ASSERT_TRUE(guitest::WaitFor([&] { return !frame->IsPortOpen(); }, 5000));
  const std::string capture = temp.path() + "/capture.bin";
  context.connection.rawCapture = true;
  context.connection.rawCapturePath = wxString::FromUTF8(capture);
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());
  frame->SetStatusText("", 0);
  pty.WriteAsync(dumps[2].Encode(), 4096, 0);
  ASSERT_TRUE(guitest::WaitFor([&] { return StatusMessage(frame).Contains("refused"); }));
  EXPECT_TRUE(StatusMessage(frame).Contains("raw capture file")) << StatusMessage(frame);
  EXPECT_TRUE(guitest::WaitFor([&] { return testfiles::ReadFile(capture) == dumps[2].Encode(); }));
  EXPECT_EQ(frame->GetPictureWindows().size(), 2u);
}

// Save All asks for one folder and saves every unsaved picture there under
// the template's names, then sums up; saved pictures are left alone.
TEST_F(AutoSaveTest, SaveAllSavesEveryUnsavedPictureIntoOneFolder) {
  const testfiles::ScopedTempDir temp("grabix-saveall");
  context.pictures.nameTemplate = "all-{n}";
  const Dump d1 = testdump::RandomDump(16, 8, 1, 91);
  const Dump d2 = testdump::RandomDump(20, 10, 8, 92);
  ImageWindow* a = frametest::AddPicture(frame, d1, "a");
  ImageWindow* saved = frametest::AddPicture(frame, d1, "saved");
  saved->SetSaved(true);
  ImageWindow* b = frametest::AddPicture(frame, d2, "b");
  a->Origin().number = 1;
  b->Origin().number = 2;

  wxString question;
  wxTEST_DIALOG(Command(frame, ID_SAVE_ALL),
                AnswerFolder(wxString::FromUTF8(temp.path()), &question),
                ExpectMessage("2 pictures were saved", wxID_OK));
  EXPECT_TRUE(question.Contains("2 unsaved pictures")) << question;
  EXPECT_EQ(testfiles::ListDir(temp.path()), (std::vector<std::string>{"all-1.png", "all-2.png"}));
  EXPECT_TRUE(a->IsSaved());
  EXPECT_TRUE(b->IsSaved());
  EXPECT_EQ(b->GetTitle(), wxString::FromUTF8(temp.path() + "/all-2.png"));
  EXPECT_EQ(saved->GetTitle(), "saved");
  const std::string raw = temp.path() + "/expected.rgb";
  testfiles::WriteFile(raw, ExpectedRgb(d2));
  const std::string seen = ReadBack(temp.path(), temp.path() + "/all-2.png", raw);
  EXPECT_EQ(seen.substr(0, seen.find('\n') + 1), "PNG 20x10 same\n") << seen;

  // Nothing left to save: it says so and asks for no folder.
  wxTEST_DIALOG(Command(frame, ID_SAVE_ALL), ExpectMessage("saved already", wxID_OK));
}

}  // namespace
