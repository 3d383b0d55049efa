#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class SerialPortBase;

// The heartbeat of the receive loop: every expiry runs one receive tick.
//
// Where the event loop can watch descriptors (GTK), the open port's
// descriptor is watched too: input that arrives while no dump is under way,
// or at a dump's beginning or end, runs a tick at once (no sooner than
// kMinWakeGapMs after the previous tick), so a picture's first and last rows
// reach the screen soon after their bytes. In the middle of a dump ticks stay
// a period apart. The beat comes a period after the last tick, whatever
// started it. Neither wakes the toolkit's idle processing on its own, so a
// beat with nothing to do costs no pass over every window (see
// awx/awx_heartbeat.h). Elsewhere (Windows) ticks come from the beat alone.
class ReceiveTimer {
 public:
  // How far the dump being received has come, in bytes of its raster.
  struct DumpFill {
    int64_t filled = 0;
    int64_t capacity = 0;
  };
  // Runs one receive tick; true when the tick ended with input still
  // waiting on the port (it gave the event loop its turn), so that the next
  // one comes as soon as the loop has had it.
  using RunTick = std::function<bool()>;
  // The open port's descriptor, or -1 (no port open, or none to watch).
  using PortDescriptor = std::function<int()>;
  // The dump being received, or none.
  using CurrentDump = std::function<std::optional<DumpFill>()>;

  ReceiveTimer(RunTick runTick, PortDescriptor portDescriptor, CurrentDump currentDump);
  ~ReceiveTimer();
  ReceiveTimer(const ReceiveTimer&) = delete;
  ReceiveTimer& operator=(const ReceiveTimer&) = delete;

  // Starts (or restarts) the heartbeat with a period of `milliseconds`.
  bool Start(int milliseconds);
  // Stops the heartbeat and stops watching the port.
  void Stop();
  bool IsRunning() const;
  // Keeps the heartbeat going while it is `wanted`: starts it with a period
  // of `milliseconds` when it is wanted and not running (one running keeps
  // its period), stops it when it is not wanted. With nothing to receive,
  // the program then wakes for none of its own timers.
  void RunWhile(bool wanted, int milliseconds);

  // Runs one receive tick now.
  void Notify();

  // Whether input on the port runs a tick before the next beat (the
  // default). Off, ticks come from the heartbeat alone; measurements
  // compare the two.
  static void SetWakeOnInput(bool on);
  static bool GetWakeOnInput();

  // The shortest time from a tick to the next one that input starts.
  static constexpr int kMinWakeGapMs = 4;

  // `port`'s descriptor for a PortDescriptor, or -1 where the event loop
  // watches none (Windows).
  static int DescriptorOf(const SerialPortBase& port);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
