#pragma once

#include <memory>

class MainFrame;

// The heartbeat of the receive loop: every expiry hands the frame an
// update-UI event with the id ID_RECEIVE_TICK, which runs one receive tick.
//
// On Linux (GTK) the heartbeat is a timeout of the main loop under the
// toolkit, and the open port's descriptor is watched by the event loop: input that arrives
// while no dump is under way, or at a dump's beginning or end, runs a tick
// at once (no sooner than kMinWakeGapMs after the previous tick), so a
// picture's first and last rows reach the screen soon after their bytes. In
// the middle of a dump ticks stay a period apart. The beat comes a period
// after the last tick, whatever started it. Neither wakes the toolkit's idle
// processing on its own, so a beat with nothing to do costs no pass over
// every window. Elsewhere (Windows) the heartbeat is a plain timer and ticks
// come from it alone.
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

  // The shortest time from a tick to the next one that input starts.
  static constexpr int kMinWakeGapMs = 4;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
