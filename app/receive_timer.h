#pragma once

#include <memory>

class MainFrame;

// The heartbeat of the receive loop: every expiry hands the frame an
// update-UI event with the id ID_RECEIVE_TICK, which runs one receive tick.
//
// On Linux the heartbeat is a timer descriptor watched by the event loop,
// and the open port's descriptor is watched as well: input that arrives
// between two beats runs a tick at once (at most one such tick every
// kMinWakeGapMs), so a picture reaches the screen soon after its bytes.
// Neither wakes the toolkit's idle processing on its own, so a beat with
// nothing to do costs no pass over every window. Elsewhere (Windows) the
// heartbeat is a plain timer and ticks come from it alone.
class ReceiveTimer {
 public:
  explicit ReceiveTimer(MainFrame* frame);
  ~ReceiveTimer();
  ReceiveTimer(const ReceiveTimer&) = delete;
  ReceiveTimer& operator=(const ReceiveTimer&) = delete;

  // Starts (or restarts) the heartbeat with a period of `milliseconds`.
  bool Start(int milliseconds);
  // Stops the heartbeat and stops watching the port.
  void Stop();
  bool IsRunning() const;

  // Runs one receive tick now.
  void Notify();

  // Whether input on the port runs a tick before the next beat (the
  // default). Off, ticks come from the heartbeat alone; measurements
  // compare the two.
  static void SetWakeOnInput(bool on);
  static bool GetWakeOnInput();

  // The shortest time between two ticks that input started.
  static constexpr int kMinWakeGapMs = 10;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
