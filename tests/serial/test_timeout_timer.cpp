// The one-shot time-out timer, the millisecond sleep and what the abstract
// device answers on its own.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/time.h>

#include "serial/iobase.h"

namespace {

using Clock = std::chrono::steady_clock;

// The cast drops fractions, so 99.9 ms counts as 99; the bounds of 99 and 299 below leave room for
// that.
long MsBetween(Clock::time_point a, Clock::time_point b) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count());
}

// What the expiry callback saw; the callback has no argument of its own.
struct Expiries {
  std::atomic<int> count{0};
  std::atomic<bool> onOtherThread{false};
  std::atomic<long> lastAtMs{0};  // since `origin`
  // Starts as a non-null value, so finding null later proves that the callback ran and stored what
  // it was given.
  std::atomic<void*> argument{reinterpret_cast<void*>(1)};
  // This and the origin are not atomic, so the test thread has to set them before an expiry can
  // read them.
  std::thread::id owner;
  Clock::time_point origin;
};
// Valid only between SetUp and TearDown. CountExpiry dereferences it unchecked, so a timer has to
// be stopped or destroyed before the test body ends; the local timers see to that.
Expiries* g_expiries = nullptr;

// The count is raised last, so a test that has seen it change can rely on the other fields being
// set.
void* CountExpiry(void* arg) {
  g_expiries->argument = arg;
  g_expiries->lastAtMs = MsBetween(g_expiries->origin, Clock::now());
  g_expiries->onOtherThread = std::this_thread::get_id() != g_expiries->owner;
  ++g_expiries->count;
  return nullptr;
}

// The flag is a plain int that another thread writes, so an ordinary read would be a data race.
int ReadFlag(int* flag) { return __atomic_load_n(flag, __ATOMIC_SEQ_CST); }

// Waits for exact equality: a count that jumps past the wanted value between two polls ends in a
// time-out and false.
bool WaitFor(const std::atomic<int>& value, int wanted, int ms) {
  auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (value.load() != wanted) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class TimeoutTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    expiries_.owner = std::this_thread::get_id();
    expiries_.origin = Clock::now();
    g_expiries = &expiries_;
  }
  void TearDown() override { g_expiries = nullptr; }
  Expiries expiries_;
};

TEST_F(TimeoutTimerTest, FiresOnceOnAnotherThreadAfterTheDelay) {
  // Declared before the timer, so it is destroyed after it and the timer's pointer stays valid
  // throughout.
  int flag = 0;
  TimeoutTimer timer(100, &flag, CountExpiry);
  EXPECT_EQ(0u, timer.GetTimerId()) << "constructed stopped";
  auto started = Clock::now();
  expiries_.origin = started;
  EXPECT_EQ(0, timer.Start());
  EXPECT_NE(0u, timer.GetTimerId());
  // An ASSERT, because the checks that follow read fields only an expiry fills in.
  ASSERT_TRUE(WaitFor(expiries_.count, 1, 3000));
  EXPECT_GE(expiries_.lastAtMs.load(), 99);
  EXPECT_TRUE(expiries_.onOtherThread.load());
  EXPECT_EQ(nullptr, expiries_.argument.load());
  // The flag is raised after the callback; give it the moment it needs.
  auto until = Clock::now() + std::chrono::seconds(2);
  while (ReadFlag(&flag) == 0 && Clock::now() < until) std::this_thread::yield();
  EXPECT_EQ(1, ReadFlag(&flag));
  until = Clock::now() + std::chrono::seconds(2);
  while (timer.GetTimerId() != 0 && Clock::now() < until) std::this_thread::yield();
  EXPECT_EQ(0u, timer.GetTimerId()) << "expiry leaves nothing to cancel";

  // More than twice the delay, so a repeating timer would have counted again by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(1, expiries_.count.load()) << "one expiry per Start";
  EXPECT_EQ(0, timer.Stop());

  // The timer can be started again after it fired.
  flag = 0;
  EXPECT_EQ(0, timer.Start());
  EXPECT_TRUE(WaitFor(expiries_.count, 2, 3000));
}

TEST_F(TimeoutTimerTest, StopCancelsAPendingExpiry) {
  int flag = 0;
  TimeoutTimer timer(100, &flag, CountExpiry);
  timer.Start();
  EXPECT_EQ(0, timer.Stop());
  EXPECT_EQ(0u, timer.GetTimerId());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(0, expiries_.count.load());
  EXPECT_EQ(0, ReadFlag(&flag));
  EXPECT_EQ(0, timer.Stop()) << "stopping a stopped timer";
}

TEST_F(TimeoutTimerTest, DestroyingCancelsAPendingExpiry) {
  int flag = 0;
  {
    // The flag lives outside this block, so a write after the timer's destruction would still be
    // noticed.
    TimeoutTimer timer(50, &flag, CountExpiry);
    timer.Start();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(0, expiries_.count.load());
  EXPECT_EQ(0, ReadFlag(&flag));
}

TEST_F(TimeoutTimerTest, StartAgainReschedulesFromNow) {
  int flag = 0;
  TimeoutTimer timer(300, &flag, CountExpiry);
  timer.Start();
  unsigned long firstId = timer.GetTimerId();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  auto restarted = Clock::now();
  // Times now count from the second Start. The first schedule had about 150 ms left, so if it were
  // still alive it would show roughly 150 here, well below 299.
  expiries_.origin = restarted;
  timer.Start();
  EXPECT_NE(firstId, timer.GetTimerId());
  ASSERT_TRUE(WaitFor(expiries_.count, 1, 3000));
  EXPECT_GE(expiries_.lastAtMs.load(), 299) << "fired on the first schedule";
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(1, expiries_.count.load()) << "the first schedule was cancelled";
}

TEST_F(TimeoutTimerTest, ZeroDelayMeansOneMillisecondAndNullsAreAllowed) {
  TimeoutTimer zero(0, nullptr, nullptr);
  EXPECT_EQ(1u, zero.GetDelayMs());
  zero.Start();
  auto until = Clock::now() + std::chrono::seconds(2);
  // With neither flag nor callback, the id going back to 0 is the only visible sign of expiry.
  while (zero.GetTimerId() != 0 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(0u, zero.GetTimerId()) << "a timer with neither flag nor callback still expires";

  int flag = 0;
  TimeoutTimer flagOnly(0, &flag, nullptr);
  flagOnly.Start();
  until = Clock::now() + std::chrono::seconds(2);
  while (ReadFlag(&flag) == 0 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(1, ReadFlag(&flag));
}

std::atomic<int> g_slowEntered{0};
std::atomic<int> g_slowFinished{0};
// Marks its start and its end 200 ms apart, which leaves the test a wide window to call Stop while
// the callback is running.
void* SlowExpiry(void*) {
  g_slowEntered = 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  g_slowFinished = 1;
  return nullptr;
}

TEST(TimeoutTimer, StopWaitsForAnExpiryThatHasBegun) {
  // The owner may release the flag right after Stop: a running expiry must
  // not write to it afterwards.
  g_slowEntered = 0;
  g_slowFinished = 0;
  int* flag = new int(0);
  TimeoutTimer timer(1, flag, SlowExpiry);
  timer.Start();
  // Stop must not come before the callback has begun, or it would simply cancel the expiry and the
  // checks below would fail.
  ASSERT_TRUE(WaitFor(g_slowEntered, 1, 3000));
  timer.Stop();
  // Read straight after Stop, without waiting: a Stop that didn't block would leave this at 0.
  EXPECT_EQ(1, g_slowFinished.load());
  EXPECT_EQ(1, ReadFlag(flag)) << "the expiry that had begun completed";
  // Allowed only because Stop has returned and the expiry has already made its write.
  delete flag;
}

std::atomic<int> g_signals{0};
void CountSignal(int) { ++g_signals; }

TEST(SleepMilliseconds, SleepsTheWholeTimeThroughSignals) {
  // Zero and negative times must return at once; 50 ms leaves room for scheduling delays.
  for (int ms : {0, -5}) {
    auto start = Clock::now();
    SleepMilliseconds(ms);
    EXPECT_LT(MsBetween(start, Clock::now()), 50) << ms;
  }
  auto start = Clock::now();
  SleepMilliseconds(30);
  EXPECT_GE(MsBetween(start, Clock::now()), 30);

  // A handler installed without SA_RESTART interrupts the sleep every 20 ms.
  struct sigaction action = {};
  struct sigaction previous = {};
  action.sa_handler = CountSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(0, sigaction(SIGALRM, &action, &previous));
  // The first pair is the repeat interval and the second the first expiry, both 20000
  // microseconds.
  itimerval every20ms = {{0, 20000}, {0, 20000}};
  itimerval off = {};
  g_signals = 0;
  ASSERT_EQ(0, setitimer(ITIMER_REAL, &every20ms, nullptr));
  start = Clock::now();
  // Cleared so that an EINTR left behind by an interrupted sleep would show up in the last check.
  errno = 0;
  SleepMilliseconds(200);
  long took = MsBetween(start, Clock::now());
  // The interval timer goes off before the old handler returns: a SIGALRM arriving under the
  // default action would end the test process.
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_GE(g_signals.load(), 1) << "the sleep was not interrupted at all";
  // Giving up at the first signal would take about 20 ms, and starting the full 200 ms over after
  // each signal would not finish while the signals continue.
  EXPECT_GE(took, 200);
  EXPECT_LT(took, 2000);
  EXPECT_EQ(0, errno) << "errno kept";
}

// The smallest device there is: it knows no requests of its own.
class NullDevice : public wxIOBase {
 public:
  int Close() override { return 0; }
  int Open(const char*, void*) override { return 0; }
  int IsOpen() override { return 1; }
  int Read(char*, size_t) override { return 0; }
  // Accepts the whole length in one call, which is what lets WriteAll report 5 for "hello".
  int Write(const char*, size_t len) override { return static_cast<int>(len); }
};

TEST(IOBase, BaseAnswersNoRequestAndNamesItself) {
  NullDevice device;
  EXPECT_STREQ("wxIOBase", device.GetTypeName());
  int value = 7;
  const int requests[] = {SER_REQ_SEND_BREAK,  SER_REQ_GET_ERROR_COUNTS, SER_REQ_GET_BREAK,
                          SER_REQ_GET_FRAMING, SER_REQ_GET_OVERRUN,      SER_REQ_GET_PARITY,
                          SER_REQ_GET_INPUT_COUNT, 1, -1};
  for (int request : requests) {
    SCOPED_TRACE(request);
    EXPECT_EQ(-1, device.Ioctl(request, &value));
  }
  // A refused request must leave the caller's value as it was.
  EXPECT_EQ(7, value);
  EXPECT_EQ(5, device.WriteAll("hello", 5, nullptr, false));
}

}  // namespace
