#include "app/receive_timer.h"

#include <cstdint>

#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "app/command_ids.h"
#include "app/image_window.h"
#include "app/main_frame.h"
#include "serial/serialport.h"

#if defined(__linux__) && defined(__WXGTK__) && wxUSE_EVENTLOOP_SOURCE
#define GRABIX_WATCH_DESCRIPTORS 1

#include <functional>

#include <wx/evtloopsrc.h>

#include "awx/awx_toolkit_symbol.h"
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

// The two calls of GLib, the main loop under the toolkit, that the heartbeat
// needs, looked up in the library the toolkit runs on. A timeout of GLib's
// own costs a wake-up and nothing more: a descriptor watched through the
// toolkit (a timer descriptor, as the beat was) makes GLib stop and resume
// watching it around every dispatch, each with a write to the loop's own
// wake-up descriptor and one more pass of the loop, and the toolkit formats
// a trace message for every call. Twenty beats a second, that was most of
// what an idle open port cost.
struct GlibTimeouts {
  using Callback = int (*)(void*);                   // GSourceFunc
  unsigned (*add)(unsigned, Callback, void*) = nullptr;  // g_timeout_add
  int (*remove)(unsigned) = nullptr;                 // g_source_remove

  bool Ok() const { return add && remove; }

  static const GlibTimeouts& Get() {
    static const GlibTimeouts found = [] {
      GlibTimeouts calls;
      calls.add = awxToolkitFunction<decltype(calls.add)>("g_timeout_add");
      calls.remove = awxToolkitFunction<decltype(calls.remove)>("g_source_remove");
      return calls;
    }();
    return found;
  }
};

#endif  // GRABIX_WATCH_DESCRIPTORS

}  // namespace

struct ReceiveTimer::Impl {
  explicit Impl(MainFrame* frame) : frame_(frame), plain_(frame) {}

  MainFrame* frame_;
  PlainHeartbeat plain_;
  bool running_ = false;

#ifdef GRABIX_WATCH_DESCRIPTORS
  ~Impl() { StopBeat(); }

  // Starts the heartbeat of GLib timeouts; false where they cannot be had
  // (the plain timer takes over).
  bool StartBeat(int ms) {
    periodMs_ = ms;
    if (!GlibTimeouts::Get().Ok()) return false;
    ArmBeat();
    return beatId_ != 0;
  }

  void StopBeat() {
    CancelBeat();
    CancelRearm();
    port_.Unwatch();
  }

  // The next beat a period from now, and one every period after it.
  void ArmBeat() {
    CancelBeat();
    beatId_ = GlibTimeouts::Get().add(static_cast<unsigned>(periodMs_), &Impl::OnBeat, this);
  }
  void CancelBeat() {
    if (beatId_) GlibTimeouts::Get().remove(beatId_);
    beatId_ = 0;
  }
  void ArmRearm() {
    CancelRearm();
    rearmId_ = GlibTimeouts::Get().add(kMinWakeGapMs, &Impl::OnRearm, this);
  }
  void CancelRearm() {
    if (rearmId_) GlibTimeouts::Get().remove(rearmId_);
    rearmId_ = 0;
  }

  // GLib's callbacks: true keeps a timeout going. A tick may stop or start
  // the heartbeat anew; the timeout it ran from is gone then, whatever is
  // returned for it.
  static int OnBeat(void* impl) {
    static_cast<Impl*>(impl)->Tick(false);
    return 1;
  }
  static int OnRearm(void* impl) {
    Impl* self = static_cast<Impl*>(impl);
    self->rearmId_ = 0;
    self->FollowPort();
    return 0;
  }

  void OnPortInput() { Tick(true); }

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
    // A beat's own timeout goes on by itself; a tick that input started
    // puts the next beat a period after it.
    if (fromInput) ArmBeat();
    const ImageWindow* image = frame_ ? frame_->GetCurrentImage() : nullptr;
    const int64_t filled = image ? image->GetPicture().Filled() : 0;
    const bool edge = !image || filled < kEdgeBytes || image->GetPicture().Capacity() - filled < kEdgeBytes;
    if (edge && fromInput) {
      ArmRearm();
      return;
    }
    CancelRearm();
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
  unsigned beatId_ = 0;   // GLib's source ids; 0 for none
  unsigned rearmId_ = 0;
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
