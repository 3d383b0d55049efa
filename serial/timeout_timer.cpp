#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "serial/iobase.h"

// Each timer owns one thread, started with its first Start and kept until the
// timer is destroyed; it sleeps on a condition variable until the deadline.
// Cancelling is a change of state under the lock, so an expiry that has not
// begun can never run afterwards.
struct TimeoutTimer::Worker {
  std::mutex lock;
  std::condition_variable wake;
  std::thread thread;
  bool quit = false;
  unsigned long scheduledId = 0;  // 0: nothing pending
  std::chrono::steady_clock::time_point deadline;
  unsigned long runningId = 0;    // expiry in progress on the worker thread
};

namespace {
std::atomic<unsigned long> g_nextTimerId{1};

unsigned long NewTimerId() {
  unsigned long id;
  do {
    id = g_nextTimerId.fetch_add(1);
  } while (id == 0);  // 0 means "no timer" and must never be handed out
  return id;
}
}  // namespace

TimeoutTimer::TimeoutTimer(unsigned int delayMs_, int* flag_, Callback callback_)
    : delayMs(delayMs_ == 0 ? 1 : delayMs_), flag(flag_), callback(callback_),
      worker(new Worker) {}

TimeoutTimer::~TimeoutTimer() {
  Stop();
  {
    std::lock_guard<std::mutex> guard(worker->lock);
    worker->quit = true;
  }
  worker->wake.notify_all();
  if (worker->thread.joinable()) worker->thread.join();
  delete worker;
}

int TimeoutTimer::Start() {
  Stop();
  std::unique_lock<std::mutex> guard(worker->lock);
  if (!worker->thread.joinable()) {
    try {
      worker->thread = std::thread(&TimeoutTimer::WorkerLoop, this);
    } catch (const std::system_error&) {
      // No thread, no timer: stays stopped, the flag is never raised.
      return 0;
    }
  }
  unsigned long id = NewTimerId();
  worker->scheduledId = id;
  worker->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
  timerId.store(id);
  guard.unlock();
  worker->wake.notify_all();
  return 0;
}

int TimeoutTimer::Stop() {
  std::unique_lock<std::mutex> guard(worker->lock);
  worker->scheduledId = 0;
  // An expiry that has begun is allowed to finish before Stop returns, so the
  // owner may release the flag right after Stop. From inside the callback
  // there is nothing to wait for.
  if (std::this_thread::get_id() != worker->thread.get_id())
    worker->wake.wait(guard, [this] { return worker->runningId == 0; });
  timerId.store(0);
  return 0;
}

void TimeoutTimer::Fire(unsigned long id) {
  if (callback) callback(nullptr);
  if (flag) __atomic_store_n(flag, 1, __ATOMIC_SEQ_CST);
  // Only clear the id of this expiry: the callback may have started a new one.
  timerId.compare_exchange_strong(id, 0);
}

void TimeoutTimer::WorkerLoop() {
  std::unique_lock<std::mutex> guard(worker->lock);
  while (!worker->quit) {
    if (worker->scheduledId == 0) {
      worker->wake.wait(guard);
      continue;
    }
    if (std::chrono::steady_clock::now() < worker->deadline) {
      worker->wake.wait_until(guard, worker->deadline);
      continue;  // re-check: the timer may have been stopped or rescheduled
    }
    unsigned long id = worker->scheduledId;
    worker->scheduledId = 0;
    worker->runningId = id;
    guard.unlock();
    Fire(id);
    guard.lock();
    worker->runningId = 0;
    worker->wake.notify_all();
  }
}

void SleepMilliseconds(int ms) {
  if (ms <= 0) return;
  // An absolute deadline, so a signal handler that interrupts the sleep does
  // not stretch or shorten it. Through std::this_thread rather than
  // clock_nanosleep, whose Windows version knows no monotonic clock and
  // returns at once.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  int saved = errno;
  while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
  errno = saved;
}
