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

TimeoutTimer::TimeoutTimer(unsigned int delayMs, int* flag, Callback callback)
    : delayMs_(delayMs == 0 ? 1 : delayMs), flag_(flag), callback_(callback),
      worker_(new Worker) {}

TimeoutTimer::~TimeoutTimer() {
  Stop();
  {
    std::lock_guard<std::mutex> guard(worker_->lock);
    worker_->quit = true;
  }
  worker_->wake.notify_all();
  if (worker_->thread.joinable()) worker_->thread.join();
  delete worker_;
}

int TimeoutTimer::Start() {
  Stop();
  std::unique_lock<std::mutex> guard(worker_->lock);
  if (!worker_->thread.joinable()) {
    try {
      worker_->thread = std::thread(&TimeoutTimer::WorkerLoop, this);
    } catch (const std::system_error&) {
      // No thread, no timer: stays stopped, the flag is never raised.
      return 0;
    }
  }
  unsigned long id = NewTimerId();
  worker_->scheduledId = id;
  worker_->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs_);
  timerId_.store(id);
  guard.unlock();
  worker_->wake.notify_all();
  return 0;
}

int TimeoutTimer::Stop() {
  std::unique_lock<std::mutex> guard(worker_->lock);
  worker_->scheduledId = 0;
  // An expiry that has begun is allowed to finish before Stop returns, so the
  // owner may release the flag right after Stop. From inside the callback
  // there is nothing to wait for.
  if (std::this_thread::get_id() != worker_->thread.get_id())
    worker_->wake.wait(guard, [this] { return worker_->runningId == 0; });
  timerId_.store(0);
  return 0;
}

void TimeoutTimer::Fire(unsigned long id) {
  if (callback_) callback_(nullptr);
  if (flag_) __atomic_store_n(flag_, 1, __ATOMIC_SEQ_CST);
  // Only clear the id of this expiry: the callback may have started a new one.
  timerId_.compare_exchange_strong(id, 0);
}

void TimeoutTimer::WorkerLoop() {
  std::unique_lock<std::mutex> guard(worker_->lock);
  while (!worker_->quit) {
    if (worker_->scheduledId == 0) {
      worker_->wake.wait(guard);
      continue;
    }
    if (std::chrono::steady_clock::now() < worker_->deadline) {
      worker_->wake.wait_until(guard, worker_->deadline);
      continue;  // re-check: the timer may have been stopped or rescheduled
    }
    unsigned long id = worker_->scheduledId;
    worker_->scheduledId = 0;
    worker_->runningId = id;
    guard.unlock();
    Fire(id);
    guard.lock();
    worker_->runningId = 0;
    worker_->wake.notify_all();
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
