// "Keep at most N pictures open" on real windows under Xvfb: the rule on a
// table of windows (only the oldest saved ones close; unsaved ones, the one
// being received and the one that just arrived stay), and the receive loop
// reading a pseudo-terminal with auto-save on, where the limit that auto-save
// gives keeps the newest saved pictures and every unsaved one while every
// file stays on disk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/weakref.h>

#include "app/picture_window_limit.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/test_files.h"

using frametest::Command;
using testdump::Dump;

namespace {

class KeepAtMost : public frametest::FrameFixture {
 protected:
  // The titles of the picture windows still open, in their order.
  std::vector<wxString> OpenTitles(MainFrame* frame) {
    std::vector<wxString> titles;
    for (ImageWindow* w : frame->GetPictureWindows()) {
      if (!w->IsBeingDeleted() && !wxPendingDelete.Member(w)) titles.push_back(w->GetTitle());
    }
    return titles;
  }
};

// Windows made as the receive loop makes them, in the state each row names,
// oldest first; the last one is the picture that has just arrived.
TEST_F(KeepAtMost, OnlyTheOldestSavedWindowsClose) {
  enum State { kUnsaved, kSaved, kReceiving };
  const struct Case {
    const char* name;
    int32_t keep;                 // the user's limit
    std::vector<State> windows;   // the last one has just arrived (saved)
    std::vector<int> stay;        // indexes of the windows left open
  } cases[] = {
      {"under the limit", 5, {kSaved, kSaved, kSaved}, {0, 1, 2}},
      {"no limit", 0, {kSaved, kSaved, kSaved, kSaved}, {0, 1, 2, 3}},
      {"oldest saved first", 2, {kSaved, kSaved, kSaved, kSaved}, {2, 3}},
      {"unsaved ones are passed over", 2, {kUnsaved, kSaved, kUnsaved, kSaved, kSaved}, {0, 2, 4}},
      {"the one being received stays", 1, {kReceiving, kSaved, kSaved}, {0, 2}},
      {"nothing saved to close", 1, {kUnsaved, kUnsaved, kSaved}, {0, 1, 2}},
  };
  const Dump d = testdump::RandomDump(16, 8, 8, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainFrame* frame = OpenMainFrame();
    std::vector<wxString> titles;
    ImageWindow* arrived = nullptr;
    for (size_t i = 0; i < c.windows.size(); ++i) {
      titles.push_back(wxString::Format("picture %zu", i));
      ImageWindow* w = picturetest::NewWindow(frame, d, titles.back());
      w->Show();
      if (c.windows[i] == kReceiving) {
        // Half of it so far. Even marked saved it must stay.
        w->SetData(d.raster.data(), static_cast<uint32_t>(d.raster.size() / 2));
        w->Render();
      } else {
        picturetest::ReceiveWhole(w, d);
      }
      w->SetSaved(c.windows[i] != kUnsaved);
      arrived = w;
    }
    PictureSettings settings;
    settings.keepAtMost = c.keep;
    PictureWindowLimit limit(frame, settings);
    const int32_t closed = limit.PictureArrived(arrived);
    guitest::Pump(100);  // closed windows are deleted in idle time
    std::vector<wxString> stay;
    for (int i : c.stay) stay.push_back(titles[static_cast<size_t>(i)]);
    EXPECT_EQ(OpenTitles(frame), stay);
    EXPECT_EQ(closed, static_cast<int32_t>(c.windows.size() - c.stay.size()));
    guitest::DestroyAllTopLevels();
  }
}

// Auto-save on and no limit chosen: the limit is the one auto-save gives.
// Two unsaved pictures (from before auto-save was on), then that many dumps
// and four more through the line, back to back: every dump has its file,
// the unsaved pictures are still there, and the windows open are the limit:
// the unsaved two and the newest saved ones. The frame never asks anything
// (the strict dialog hook fails the test on any question).
TEST_F(KeepAtMost, AutoSaveKeepsTheNewestSavedAndEveryUnsavedPicture) {
  const testfiles::ScopedTempDir temp("grabix-keep");
  const std::string folder = temp.path() + "/pictures";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  testdump::PtyInstrument pty;
  context.connection.portName = wxString::FromUTF8(pty.Path());
  MainFrame* frame = OpenMainFrame();
  const Dump d = testdump::RandomDump(16, 16, 8, 9);
  frametest::AddPicture(frame, d, "unsaved a");
  frametest::AddPicture(frame, d, "unsaved b");

  context.pictures.autoSave = true;
  context.pictures.folder = wxString::FromUTF8(folder);
  context.pictures.nameTemplate = "{n:4}";
  const int32_t keep = context.pictures.KeepAtMost();
  ASSERT_EQ(keep, kKeepAtMostWithAutoSave);
  const int dumps = keep + 4;
  const int32_t first = frame->GetNextPictureNumber();
  Command(frame, ID_OPEN_PORT);
  ASSERT_TRUE(frame->IsPortOpen());
  std::string wire;
  for (int i = 0; i < dumps; ++i) wire += d.Encode();
  pty.WriteAsync(wire, 4096, 0);
  ASSERT_TRUE(guitest::WaitFor(
      [&] {
        return pty.AsyncDone() && pty.Pending() == 0 && !frame->GetCurrentImage() &&
               testfiles::ListDir(folder).size() == static_cast<size_t>(dumps);
      },
      30000))
      << testfiles::ListDir(folder).size() << " files";
  guitest::Pump(200);

  const std::vector<wxString> open = OpenTitles(frame);
  ASSERT_EQ(open.size(), static_cast<size_t>(keep));
  EXPECT_EQ(open[0], "unsaved a");
  EXPECT_EQ(open[1], "unsaved b");
  // The newest saved ones, titled with their files, in the order they came.
  for (size_t i = 2; i < open.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.png",
                  static_cast<int>(first) + dumps - keep + static_cast<int>(i));
    EXPECT_TRUE(open[i].EndsWith(name)) << open[i] << " at " << i;
  }
  pty.Join();
}

}  // namespace
