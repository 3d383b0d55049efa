// Quitting with many pictures open, on real windows under Xvfb: the frame
// with all its picture windows is destroyed in a time far from the square of
// their number, which the toolkit's bookkeeping per window (notebook pages,
// the display's handlers) costs when the windows go one by one.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <wx/weakref.h>

#include "tests/app/frame_test_support.h"

namespace {

class ManyPictures : public frametest::FrameFixture {
 protected:
  // Opens a main frame with `n` finished, unsaved pictures of `d`, closes it
  // as quitting does once the question is answered, and returns the
  // milliseconds until it is gone.
  double QuitMs(int n, const testdump::Dump& d) {
    MainFrame* frame = OpenMainFrame();
    for (int i = 0; i < n; ++i) {
      ImageWindow* w = picturetest::NewWindow(frame, d, wxString::Format("%d", i));
      w->Show();
      w->Activate();
      picturetest::ReceiveWhole(w, d);
    }
    guitest::Pump(300);
    wxWeakRef<MainFrame> alive(frame);
    const auto start = std::chrono::steady_clock::now();
    frame->Close(true);
    EXPECT_TRUE(guitest::WaitFor([&] { return !alive; }, 120000)) << n << " pictures";
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  }
};

// Four times the pictures may cost four times as long and then some; the
// square would be sixteen. Best of three runs per size, so that a busy
// machine does not decide.
TEST_F(ManyPictures, QuittingCostsFarLessThanTheSquareOfThePictures) {
  const testdump::Dump d = testdump::RandomDump(16, 16, 8, 3);
  constexpr int kFew = 150;
  double few = 1e9, many = 1e9;
  for (int run = 0; run < 3; ++run) {
    few = std::min(few, QuitMs(kFew, d));
    many = std::min(many, QuitMs(4 * kFew, d));
  }
  std::printf("quit with %d pictures: %.0f ms, with %d: %.0f ms (x%.1f)\n", kFew, few, 4 * kFew,
              many, many / few);
  EXPECT_LT(many / few, 8.0) << few << " ms for " << kFew << " pictures, " << many << " ms for "
                             << 4 * kFew;
}

}  // namespace
