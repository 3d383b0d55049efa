// The heartbeat under the real event loop: beats a period apart until
// stopped (also from a beat), put off by a period on request; a call once
// that runs once, can be replaced, cancelled and armed again from its own
// call; a watch on a pipe that fires while it is readable or hung up and
// stops with Unwatch; and beats that leave the toolkit's idle processing
// alone, where a wxTimer's expiries each bring an idle pass.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <vector>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "awx/awx_heartbeat.h"
#include "tests/common/gui_test.h"

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// GLib's timeouts count whole milliseconds and may come that much early.
constexpr long kSlackMs = 2;

TEST(Heartbeat, BeatsComeAPeriodApartUntilStopped) {
  std::vector<Clock::time_point> beats;
  awxHeartbeat heartbeat([&] { beats.push_back(Clock::now()); });
  EXPECT_FALSE(heartbeat.IsRunning());
  EXPECT_FALSE(heartbeat.Start(0));
  EXPECT_FALSE(heartbeat.IsRunning());

  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(heartbeat.Start(40));
  EXPECT_TRUE(heartbeat.IsRunning());
  ASSERT_TRUE(guitest::WaitFor([&] { return beats.size() >= 5; }));
  heartbeat.Stop();
  EXPECT_FALSE(heartbeat.IsRunning());
  const size_t stoppedAt = beats.size();

  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count());
  };
  EXPECT_GE(ms(start, beats[0]), 40 - kSlackMs);
  for (size_t i = 1; i < beats.size(); ++i)
    EXPECT_GE(ms(beats[i - 1], beats[i]), 40 - kSlackMs) << "beat " << i;
  guitest::Pump(150);
  EXPECT_EQ(beats.size(), stoppedAt) << "beats after Stop";
}

TEST(Heartbeat, ABeatMayStopTheHeartbeat) {
  int beats = 0;
  awxHeartbeat heartbeat([&] {
    if (++beats == 2) heartbeat.Stop();
  });
  ASSERT_TRUE(heartbeat.Start(20));
  ASSERT_TRUE(guitest::WaitFor([&] { return beats == 2; }));
  EXPECT_FALSE(heartbeat.IsRunning());
  guitest::Pump(120);
  EXPECT_EQ(beats, 2);
  // And it starts again as new.
  ASSERT_TRUE(heartbeat.Start(20));
  ASSERT_TRUE(guitest::WaitFor([&] { return beats == 3; }));
  heartbeat.Stop();
}

TEST(Heartbeat, PuttingOffTheBeatMovesItAPeriodAfterThat) {
  int beats = 0;
  awxHeartbeat heartbeat([&] { ++beats; });
  ASSERT_TRUE(heartbeat.Start(300));
  guitest::Pump(150);
  ASSERT_EQ(beats, 0);
  const Clock::time_point putOff = Clock::now();
  heartbeat.PutOffBeat();
  ASSERT_TRUE(guitest::WaitFor([&] { return beats == 1; }));
  // Not put off, it would have come about 150 ms later.
  EXPECT_GE(MsSince(putOff), 300 - kSlackMs);
  heartbeat.Stop();

  // Stopped, there is nothing to put off.
  heartbeat.PutOffBeat();
  EXPECT_FALSE(heartbeat.IsRunning());
  guitest::Pump(400);
  EXPECT_EQ(beats, 1);
}

TEST(Heartbeat, ACallOnceRunsOnceAndCanBeReplacedOrCancelled) {
  awxHeartbeat heartbeat([] {});
  int first = 0, second = 0;
  const Clock::time_point armed = Clock::now();
  heartbeat.CallOnce(30, [&] { ++first; });
  heartbeat.CallOnce(30, [&] { ++second; });  // instead of the first
  ASSERT_TRUE(guitest::WaitFor([&] { return second == 1; }));
  EXPECT_GE(MsSince(armed), 30 - kSlackMs);
  guitest::Pump(120);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  heartbeat.CallOnce(30, [&] { ++first; });
  heartbeat.CancelCallOnce();
  guitest::Pump(120);
  EXPECT_EQ(first, 0);

  // Armed again from its own call, the new call is the one that counts:
  // it runs, and it is the one a cancel drops.
  int chained = 0;
  std::function<void()> again = [&] {
    ++chained;
    heartbeat.CallOnce(chained < 3 ? 10 : 300, again);
  };
  heartbeat.CallOnce(10, again);
  ASSERT_TRUE(guitest::WaitFor([&] { return chained == 3; }));
  heartbeat.CancelCallOnce();
  guitest::Pump(450);
  EXPECT_EQ(chained, 3);

  // Stop drops it too.
  heartbeat.CallOnce(30, [&] { ++first; });
  heartbeat.Stop();
  guitest::Pump(120);
  EXPECT_EQ(first, 0);
}

class HeartbeatWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!awxHeartbeat::CanWatchDescriptors()) GTEST_SKIP() << "no descriptors to watch here";
    ASSERT_EQ(pipe(fds_), 0);
  }
  void TearDown() override {
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  void Put() { ASSERT_EQ(write(fds_[1], "x", 1), 1); }
  void Drain() {
    char buf[64];
    while (read(fds_[0], buf, sizeof buf) == static_cast<ssize_t>(sizeof buf)) {
    }
  }

  int fds_[2] = {-1, -1};
  awxHeartbeat heartbeat_{[] {}};
};

TEST_F(HeartbeatWatch, InputRunsTheCallbackUntilUnwatched) {
  EXPECT_EQ(heartbeat_.WatchedDescriptor(), -1);
  EXPECT_FALSE(heartbeat_.Watch(-1, [] {}));
  int inputs = 0;
  ASSERT_TRUE(heartbeat_.Watch(fds_[0], [&] {
    ++inputs;
    Drain();
  }));
  EXPECT_EQ(heartbeat_.WatchedDescriptor(), fds_[0]);
  guitest::Pump(100);
  EXPECT_EQ(inputs, 0) << "nothing to read yet";

  Put();
  ASSERT_TRUE(guitest::WaitFor([&] { return inputs == 1; }));
  guitest::Pump(100);
  EXPECT_EQ(inputs, 1) << "drained, the pipe is quiet";
  Put();
  ASSERT_TRUE(guitest::WaitFor([&] { return inputs == 2; }));

  heartbeat_.Unwatch();
  EXPECT_EQ(heartbeat_.WatchedDescriptor(), -1);
  Put();
  guitest::Pump(100);
  EXPECT_EQ(inputs, 2) << "input after Unwatch";

  // Stop ends a watch as well.
  ASSERT_TRUE(heartbeat_.Watch(fds_[0], [&] { ++inputs; }));
  heartbeat_.Stop();
  EXPECT_EQ(heartbeat_.WatchedDescriptor(), -1);
  guitest::Pump(100);
  EXPECT_EQ(inputs, 2);
}

TEST_F(HeartbeatWatch, AHangUpRunsTheCallbackWhichMayUnwatch) {
  int calls = 0;
  ASSERT_TRUE(heartbeat_.Watch(fds_[0], [&] {
    ++calls;
    heartbeat_.Unwatch();
  }));
  close(fds_[1]);
  fds_[1] = -1;
  ASSERT_TRUE(guitest::WaitFor([&] { return calls == 1; }));
  EXPECT_EQ(heartbeat_.WatchedDescriptor(), -1);
  guitest::Pump(100);
  EXPECT_EQ(calls, 1);
}

// Runs the event loop itself (a yield would make idle passes of its own)
// until `arm` has made `ticks` ticks come; returns the idle passes the
// frame saw meanwhile.
int IdlePassesDuring(wxFrame* frame, int ticks,
                     const std::function<void(std::function<void()> tick)>& arm) {
  int idles = 0;
  auto count = [&](wxIdleEvent& event) {
    ++idles;
    event.Skip();
  };
  frame->Bind(wxEVT_IDLE, count);
  wxGUIEventLoop loop;
  wxTimer guard;  // a loop that hangs fails instead
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ADD_FAILURE() << "the ticks did not come";
    loop.ScheduleExit();
  });
  guard.StartOnce(10000);
  int seen = 0;
  arm([&] {
    if (++seen == ticks) loop.ScheduleExit();
  });
  loop.Run();
  guard.Stop();
  frame->Unbind(wxEVT_IDLE, count);
  return idles;
}

TEST(Heartbeat, BeatsLeaveTheIdleProcessingAlone) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "heartbeat", wxPoint(40, 40), wxSize(200, 100));
  frame->Show();
  ASSERT_TRUE(guitest::WaitFor([&] { return frame->IsShownOnScreen(); }));
  guitest::Pump(200);
  constexpr int kTicks = 20;

  // The count sees idle passes: a wxTimer's expiries bring one each.
  wxTimer timer;
  const int afterTimer = IdlePassesDuring(frame, kTicks, [&](std::function<void()> tick) {
    timer.Bind(wxEVT_TIMER, [tick, &timer](wxTimerEvent&) { tick(); });
    timer.Start(10);
  });
  timer.Stop();
  EXPECT_GE(afterTimer, kTicks / 2);

  std::function<void()> onBeat;
  awxHeartbeat heartbeat([&] { onBeat(); });
  const int afterBeats = IdlePassesDuring(frame, kTicks, [&](std::function<void()> tick) {
    onBeat = tick;
    heartbeat.Start(10);
  });
  heartbeat.Stop();
  EXPECT_LE(afterBeats, kTicks / 5) << "the wxTimer brought " << afterTimer;
  guitest::DestroyAllTopLevels();
}

}  // namespace
