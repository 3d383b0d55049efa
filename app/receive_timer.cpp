#include "app/receive_timer.h"

#include <cstdint>

#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "app/command_ids.h"
#include "app/image_window.h"
#include "app/main_frame.h"
#include "serial/serialport.h"

#if defined(__linux__) && wxUSE_EVENTLOOP_SOURCE
#define GRABIX_WATCH_DESCRIPTORS 1
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include <wx/evtloopsrc.h>
#endif

namespace {

bool g_wakeOnInput = true;

void SendTick(MainFrame* frame) {
  if (!frame) return;
  wxUpdateUIEvent tick(ID_RECEIVE_TICK);
  tick.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(tick);
}

// The heartbeat where no descriptor can be watched. The toolkit follows
// every expiry of such a timer with an idle pass over all windows.
class PlainHeartbeat : public wxTimer {
 public:
  explicit PlainHeartbeat(MainFrame* frame) : frame_(frame) {}
  void Notify() override { SendTick(frame_); }

 private:
  MainFrame* frame_;
};

#ifdef GRABIX_WATCH_DESCRIPTORS

// Calls `onInput` when the event loop finds the watched descriptor readable,
// hung up or failed. The handler outlives every source made for it: the
// loop may call it twice for one wake-up (input and error), after the first
// call removed the source.
class DescriptorWatch : public wxEventLoopSourceHandler {
 public:
  explicit DescriptorWatch(std::function<void()> onInput) : onInput_(std::move(onInput)) {}
  ~DescriptorWatch() override { Unwatch(); }

  bool Watch(int fd) {
    Unwatch();
    source_ = wxEventLoopBase::AddSourceForFD(fd, this, wxEVENT_SOURCE_INPUT);
    fd_ = source_ ? fd : -1;
    return source_ != nullptr;
  }
  void Unwatch() {
    delete source_;  // removes it from the event loop
    source_ = nullptr;
    fd_ = -1;
  }
  int Fd() const { return fd_; }

  void OnReadWaiting() override { Fire(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override { Fire(); }

 private:
  void Fire() {
    if (fd_ >= 0) onInput_();
  }

  std::function<void()> onInput_;
  wxEventLoopSource* source_ = nullptr;
  int fd_ = -1;
};

// Reads a timer descriptor's expiry count, so that it stops being readable.
// False when it had not expired: a timer set anew after the loop saw it
// readable (by a tick handled first in the same pass) is not due.
bool Acknowledge(int fd) {
  uint64_t expiries = 0;
  ssize_t n;
  while ((n = read(fd, &expiries, sizeof expiries)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(sizeof expiries) && expiries > 0;
}

bool ArmTimerFd(int fd, int firstMs, int periodMs) {
  itimerspec spec{};
  spec.it_value.tv_sec = firstMs / 1000;
  spec.it_value.tv_nsec = static_cast<long>(firstMs % 1000) * 1000000L;
  spec.it_interval.tv_sec = periodMs / 1000;
  spec.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000L;
  return timerfd_settime(fd, 0, &spec, nullptr) == 0;
}

#endif  // GRABIX_WATCH_DESCRIPTORS

}  // namespace

struct ReceiveTimer::Impl {
  explicit Impl(MainFrame* frame) : frame_(frame), plain_(frame) {}

  MainFrame* frame_;
  PlainHeartbeat plain_;
  bool running_ = false;

#ifdef GRABIX_WATCH_DESCRIPTORS
  ~Impl() {
    beat_.Unwatch();
    rearm_.Unwatch();
    port_.Unwatch();
    if (beatFd_ >= 0) close(beatFd_);
    if (rearmFd_ >= 0) close(rearmFd_);
  }

  // Starts the descriptor heartbeat; false when the system or the toolkit
  // cannot (the plain timer takes over).
  bool StartBeat(int ms) {
    periodMs_ = ms;
    if (beatFd_ < 0) beatFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (rearmFd_ < 0) rearmFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (beatFd_ < 0 || rearmFd_ < 0 || !ArmTimerFd(beatFd_, ms, ms)) return false;
    if (beat_.Fd() != beatFd_ && !beat_.Watch(beatFd_)) return false;
    if (rearm_.Fd() != rearmFd_ && !rearm_.Watch(rearmFd_)) return false;
    return true;
  }

  void StopBeat() {
    if (beatFd_ >= 0) ArmTimerFd(beatFd_, 0, 0);
    if (rearmFd_ >= 0) ArmTimerFd(rearmFd_, 0, 0);
    rearmArmed_ = false;
    beat_.Unwatch();
    rearm_.Unwatch();
    port_.Unwatch();
  }

  void OnBeat() {
    if (Acknowledge(beatFd_)) Tick(false);
  }

  void OnPortInput() { Tick(true); }

  void OnRearm() {
    if (!Acknowledge(rearmFd_)) return;
    rearmArmed_ = false;
    FollowPort();
  }

  // One tick, then the timing of the next one. The heartbeat comes a period
  // after the last tick, whatever started it. Input on the port is listened
  // for while no dump is under way or the dump is at its beginning or end,
  // so that its first and last rows show at once; after a tick that input
  // started, only kMinWakeGapMs later. In the middle of a dump ticks stay a
  // period apart: a line handing on bytes every few milliseconds would
  // otherwise run a tick and a repaint for each handful.
  void Tick(bool fromInput) {
    if (fromInput) port_.Unwatch();
    SendTick(frame_);
    if (!running_) return;
    // A beat's own timer goes on by itself; a tick that input started puts
    // the next beat a period after it.
    if (fromInput) ArmTimerFd(beatFd_, periodMs_, periodMs_);
    const ImageWindow* image = frame_ ? frame_->GetCurrentImage() : nullptr;
    const int64_t filled = image ? image->GetFilled() : 0;
    const bool edge = !image || filled < kEdgeBytes || image->GetCapacity() - filled < kEdgeBytes;
    if (edge && fromInput) {
      rearmArmed_ = ArmTimerFd(rearmFd_, kMinWakeGapMs, 0);
      return;
    }
    if (rearmArmed_) ArmTimerFd(rearmFd_, 0, 0);
    rearmArmed_ = false;
    if (edge)
      FollowPort();
    else
      port_.Unwatch();
  }

  // Watches the port's descriptor while the port is open and wake-ups on
  // input are wanted (a port opened or closed since the last look is noticed
  // here, a gap after the next tick at the latest).
  void FollowPort() {
    wxSerialPort* port = running_ && g_wakeOnInput && frame_ && frame_->IsPortOpen()
                             ? frame_->GetPort()
                             : nullptr;
    const int fd = port ? port->GetDescriptor() : -1;
    if (fd == port_.Fd()) return;
    if (fd < 0)
      port_.Unwatch();
    else
      port_.Watch(fd);
  }

  // What the line brings in a tenth of a second at 921600 baud: a dump with
  // fewer bytes received, or fewer to come, is at its beginning or end.
  static constexpr int64_t kEdgeBytes = 4608;

  int periodMs_ = 50;
  int beatFd_ = -1;
  int rearmFd_ = -1;
  bool rearmArmed_ = false;
  DescriptorWatch beat_{[this] { OnBeat(); }};
  DescriptorWatch rearm_{[this] { OnRearm(); }};
  DescriptorWatch port_{[this] { OnPortInput(); }};
#endif  // GRABIX_WATCH_DESCRIPTORS
};

ReceiveTimer::ReceiveTimer(MainFrame* frame) : impl_(std::make_unique<Impl>(frame)) {}

ReceiveTimer::~ReceiveTimer() { Stop(); }

bool ReceiveTimer::Start(int milliseconds) {
  Stop();
  impl_->running_ = true;
#ifdef GRABIX_WATCH_DESCRIPTORS
  if (impl_->StartBeat(milliseconds)) {
    impl_->FollowPort();
    return true;
  }
  impl_->StopBeat();
#endif
  if (impl_->plain_.Start(milliseconds)) return true;
  impl_->running_ = false;
  return false;
}

void ReceiveTimer::Stop() {
  impl_->running_ = false;
#ifdef GRABIX_WATCH_DESCRIPTORS
  impl_->StopBeat();
#endif
  if (impl_->plain_.IsRunning()) impl_->plain_.Stop();
}

bool ReceiveTimer::IsRunning() const { return impl_->running_; }

void ReceiveTimer::Notify() { SendTick(impl_->frame_); }

void ReceiveTimer::SetWakeOnInput(bool on) { g_wakeOnInput = on; }

bool ReceiveTimer::GetWakeOnInput() { return g_wakeOnInput; }
