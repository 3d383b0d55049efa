#include "awx/awx_heartbeat.h"

#include <utility>

#include <glib-unix.h>
#include <glib.h>

// The beats are timeouts of GLib's own: one costs a wake-up and nothing
// more. A descriptor source (a timer descriptor, say) makes GLib stop and
// resume watching it around every dispatch, each with a write to the loop's
// own wake-up descriptor and one more pass of the loop; the toolkit's own
// descriptor sources format a trace message for every call besides, and a
// wxTimer wakes the toolkit's idle processing after every expiry. At twenty
// beats a second, any of these would be most of what an idle program costs.
// A watch is a GLib descriptor source too: it suits a descriptor that is
// quiet most of the time, or watched only at times.

struct awxHeartbeat::Impl {
  explicit Impl(std::function<void()> onBeat) : onBeat_(std::move(onBeat)) {}
  ~Impl() { Stop(); }

  void Stop() {
    CancelBeat();
    CancelOnce();
    Unwatch();
  }

  void ArmBeat() {
    CancelBeat();
    beatId_ = g_timeout_add(static_cast<guint>(periodMs_), &Impl::OnBeat, this);
  }
  void CancelBeat() {
    if (beatId_) g_source_remove(beatId_);
    beatId_ = 0;
  }

  void ArmOnce(int ms, std::function<void()> call) {
    CancelOnce();
    once_ = std::move(call);
    onceId_ = g_timeout_add(static_cast<guint>(ms), &Impl::OnOnce, this);
  }
  void CancelOnce() {
    if (onceId_) g_source_remove(onceId_);
    onceId_ = 0;
    once_ = nullptr;
  }

  bool Watch(int fd, std::function<void()> onInput) {
    Unwatch();
    if (fd < 0) return false;
    onInput_ = std::move(onInput);
    const auto condition = static_cast<GIOCondition>(G_IO_IN | G_IO_PRI | G_IO_HUP | G_IO_ERR);
    watchId_ = g_unix_fd_add(fd, condition, &Impl::OnInput, this);
    watchFd_ = watchId_ ? fd : -1;
    return watchId_ != 0;
  }
  void Unwatch() {
    if (watchId_) g_source_remove(watchId_);
    watchId_ = 0;
    watchFd_ = -1;
    onInput_ = nullptr;
  }

  // GLib's callbacks: true keeps a source going. A callback may remove the
  // source it runs from, or make a new one in its place; GLib ignores what
  // is returned for a source that is gone. What a callback may replace is
  // moved out of the way before it runs.
  static gboolean OnBeat(gpointer impl) {
    static_cast<Impl*>(impl)->onBeat_();
    return G_SOURCE_CONTINUE;
  }
  static gboolean OnOnce(gpointer impl) {
    Impl* self = static_cast<Impl*>(impl);
    self->onceId_ = 0;
    const std::function<void()> call = std::move(self->once_);
    self->once_ = nullptr;
    if (call) call();
    return G_SOURCE_REMOVE;
  }
  static gboolean OnInput(gint, GIOCondition, gpointer impl) {
    Impl* self = static_cast<Impl*>(impl);
    const std::function<void()> call = self->onInput_;
    if (call) call();
    return G_SOURCE_CONTINUE;
  }

  const std::function<void()> onBeat_;
  int periodMs_ = 0;
  bool running_ = false;
  guint beatId_ = 0;  // GLib's source ids; 0 for none
  guint onceId_ = 0;
  std::function<void()> once_;
  guint watchId_ = 0;
  int watchFd_ = -1;
  std::function<void()> onInput_;
};

awxHeartbeat::awxHeartbeat(std::function<void()> onBeat)
    : impl_(std::make_unique<Impl>(std::move(onBeat))) {}

awxHeartbeat::~awxHeartbeat() = default;

bool awxHeartbeat::Start(int periodMs) {
  Stop();
  if (periodMs <= 0) return false;
  impl_->periodMs_ = periodMs;
  impl_->ArmBeat();
  impl_->running_ = impl_->beatId_ != 0;
  return impl_->running_;
}

void awxHeartbeat::Stop() {
  impl_->running_ = false;
  impl_->Stop();
}

bool awxHeartbeat::IsRunning() const { return impl_->running_; }

void awxHeartbeat::PutOffBeat() {
  if (impl_->running_) impl_->ArmBeat();
}

void awxHeartbeat::CallOnce(int ms, std::function<void()> call) {
  impl_->ArmOnce(ms < 0 ? 0 : ms, std::move(call));
}

void awxHeartbeat::CancelCallOnce() { impl_->CancelOnce(); }

bool awxHeartbeat::CanWatchDescriptors() { return true; }

bool awxHeartbeat::Watch(int fd, std::function<void()> onInput) {
  return impl_->Watch(fd, std::move(onInput));
}

void awxHeartbeat::Unwatch() { impl_->Unwatch(); }

int awxHeartbeat::WatchedDescriptor() const { return impl_->watchFd_; }
