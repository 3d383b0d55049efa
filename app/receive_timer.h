#pragma once

#include <wx/timer.h>

class MainFrame;

// The 50 ms heartbeat of the receive loop: each expiry hands the frame an
// update-UI event with the id ID_RECEIVE_TICK, which runs one receive tick.
class ReceiveTimer : public wxTimer {
 public:
  explicit ReceiveTimer(MainFrame* frame) : frame(frame) {}

  void Notify() override;

 private:
  MainFrame* frame;  // not owned; the frame owns this timer
};
