#include "awx/awx_heartbeat.h"

#include <utility>

#include <wx/timer.h>

// The heartbeat where the toolkit's own timers are all there is. The toolkit
// follows every expiry of such a timer with an idle pass over all windows.

namespace {

class CallbackTimer : public wxTimer {
 public:
  void Notify() override {
    // A one-shot's call may arm it anew (and replace what is called).
    const std::function<void()> call = call_;
    if (call) call();
  }
  std::function<void()> call_;
};

}  // namespace

struct awxHeartbeat::Impl {
  CallbackTimer beat_;
  CallbackTimer once_;
};

awxHeartbeat::awxHeartbeat(std::function<void()> onBeat) : impl_(std::make_unique<Impl>()) {
  impl_->beat_.call_ = std::move(onBeat);
}

awxHeartbeat::~awxHeartbeat() { Stop(); }

bool awxHeartbeat::Start(int periodMs) {
  Stop();
  if (periodMs <= 0) return false;
  return impl_->beat_.Start(periodMs);
}

void awxHeartbeat::Stop() {
  if (impl_->beat_.IsRunning()) impl_->beat_.Stop();
  CancelCallOnce();
}

bool awxHeartbeat::IsRunning() const { return impl_->beat_.IsRunning(); }

void awxHeartbeat::PutOffBeat() {
  if (impl_->beat_.IsRunning()) impl_->beat_.Start();  // the same period, from now
}

void awxHeartbeat::CallOnce(int ms, std::function<void()> call) {
  CancelCallOnce();
  impl_->once_.call_ = std::move(call);
  impl_->once_.StartOnce(ms < 1 ? 1 : ms);
}

void awxHeartbeat::CancelCallOnce() {
  if (impl_->once_.IsRunning()) impl_->once_.Stop();
  impl_->once_.call_ = nullptr;
}

bool awxHeartbeat::CanWatchDescriptors() { return false; }

bool awxHeartbeat::Watch(int, std::function<void()>) { return false; }

void awxHeartbeat::Unwatch() {}

int awxHeartbeat::WatchedDescriptor() const { return -1; }
