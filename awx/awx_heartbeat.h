#pragma once

#include <functional>
#include <memory>

// A heartbeat under the toolkit's event loop: a beat every period, a call
// once a short time from now, and a watch on one descriptor for input. All
// calls come on the GUI thread, from the event loop.
//
// On GTK the beats and the call once are timeouts of GLib, the main loop
// under the toolkit, and the watch is one of its descriptor sources: none
// of them wakes the toolkit's idle processing, so a beat with nothing to do
// costs no pass over every window (a wxTimer's expiry is followed by one).
// Elsewhere the beats and the call once are wxTimers, and descriptors cannot
// be watched.
//
// A callback may call any member, Stop included, but must not destroy the
// heartbeat.
class awxHeartbeat {
 public:
  explicit awxHeartbeat(std::function<void()> onBeat);
  ~awxHeartbeat();
  awxHeartbeat(const awxHeartbeat&) = delete;
  awxHeartbeat& operator=(const awxHeartbeat&) = delete;

  // Beats every `periodMs` from now on, the first a period from now. False
  // for a period below 1 ms, or when the toolkit gives no timer.
  bool Start(int periodMs);
  // Stops the beats, the call once and the watch.
  void Stop();
  bool IsRunning() const;
  // The next beat a period from now, and one every period after it (while
  // running).
  void PutOffBeat();

  // Calls `call` once, `ms` from now, instead of a call still to come.
  void CallOnce(int ms, std::function<void()> call);
  // Drops the call still to come, if any.
  void CancelCallOnce();

  // Whether descriptors can be watched here (GTK on Unix).
  static bool CanWatchDescriptors();
  // Calls `onInput` each time the event loop finds `fd` readable, hung up or
  // failed, until Unwatch or another Watch. False where it cannot be
  // watched (nothing is watched then).
  bool Watch(int fd, std::function<void()> onInput);
  void Unwatch();
  // The descriptor watched, or -1.
  int WatchedDescriptor() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
