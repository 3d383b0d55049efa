#include "app/receive_timer.h"

#include <utility>

#include "awx/awx_heartbeat.h"
#include "serial/serialport.h"

namespace {

bool g_wakeOnInput = true;

}  // namespace

struct ReceiveTimer::Impl {
  Impl(RunTick runTick, PortDescriptor portDescriptor, CurrentDump currentDump)
      : runTick_(std::move(runTick)),
        portDescriptor_(std::move(portDescriptor)),
        currentDump_(std::move(currentDump)) {}

  // One tick, then the timing of the next one. The heartbeat comes a period
  // after the last tick, whatever started it. Input on the port is listened
  // for while no dump is under way or the dump is at its beginning or end,
  // so that its first and last rows show at once; after a tick that input
  // started, only kMinWakeGapMs later. In the middle of a dump ticks stay a
  // period apart: a line handing on bytes every few milliseconds would
  // otherwise run a tick and a repaint for each handful. A tick that ended
  // with input still waiting is followed at once, whatever the dump.
  void Tick(bool fromInput) {
    if (fromInput) heartbeat_.Unwatch();
    const bool inputLeft = runTick_ && runTick_();
    // A tick may have stopped the heartbeat, or started it anew.
    if (!running_ || !awxHeartbeat::CanWatchDescriptors()) return;
    // A beat's own timeout goes on by itself; a tick that input started
    // puts the next beat a period after it.
    if (fromInput) heartbeat_.PutOffBeat();
    const std::optional<DumpFill> dump = currentDump_ ? currentDump_() : std::nullopt;
    const bool edge = inputLeft || !dump || dump->filled < kEdgeBytes ||
                      dump->capacity - dump->filled < kEdgeBytes;
    if (edge && fromInput) {
      heartbeat_.CallOnce(kMinWakeGapMs, [this] { FollowPort(); });
      return;
    }
    heartbeat_.CancelCallOnce();
    if (edge)
      FollowPort();
    else
      heartbeat_.Unwatch();
  }

  // Watches the port's descriptor while the port is open and wake-ups on
  // input are wanted (a port opened or closed since the last look is noticed
  // here, a gap after the next tick at the latest).
  void FollowPort() {
    if (!awxHeartbeat::CanWatchDescriptors()) return;
    const int fd = running_ && g_wakeOnInput && portDescriptor_ ? portDescriptor_() : -1;
    if (fd == heartbeat_.WatchedDescriptor()) return;
    if (fd < 0)
      heartbeat_.Unwatch();
    else
      heartbeat_.Watch(fd, [this] { Tick(true); });
  }

  // What the line brings in a tenth of a second at 921600 baud: a dump with
  // fewer bytes received, or fewer to come, is at its beginning or end.
  static constexpr int64_t kEdgeBytes = 4608;

  const RunTick runTick_;
  const PortDescriptor portDescriptor_;
  const CurrentDump currentDump_;
  bool running_ = false;
  awxHeartbeat heartbeat_{[this] { Tick(false); }};
};

ReceiveTimer::ReceiveTimer(RunTick runTick, PortDescriptor portDescriptor, CurrentDump currentDump)
    : impl_(std::make_unique<Impl>(std::move(runTick), std::move(portDescriptor),
                                   std::move(currentDump))) {}

ReceiveTimer::~ReceiveTimer() { Stop(); }

bool ReceiveTimer::Start(int milliseconds) {
  Stop();
  impl_->running_ = true;
  if (!impl_->heartbeat_.Start(milliseconds)) {
    impl_->running_ = false;
    return false;
  }
  impl_->FollowPort();
  return true;
}

void ReceiveTimer::Stop() {
  impl_->running_ = false;
  impl_->heartbeat_.Stop();
}

bool ReceiveTimer::IsRunning() const { return impl_->running_; }

void ReceiveTimer::RunWhile(bool wanted, int milliseconds) {
  if (wanted && !IsRunning())
    Start(milliseconds);
  else if (!wanted && IsRunning())
    Stop();
}

void ReceiveTimer::Notify() {
  if (impl_->runTick_) impl_->runTick_();
}

void ReceiveTimer::SetWakeOnInput(bool on) { g_wakeOnInput = on; }

bool ReceiveTimer::GetWakeOnInput() { return g_wakeOnInput; }

int ReceiveTimer::DescriptorOf(const SerialPortBase& port) {
#ifdef _WIN32
  (void)port;
  return -1;
#else
  return static_cast<int>(port.GetDescriptor());
#endif
}
