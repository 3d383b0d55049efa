#include "app/receive_timer.h"

#include <wx/event.h>

#include "app/command_ids.h"
#include "app/main_frame.h"

void ReceiveTimer::Notify() {
  if (!frame) return;
  wxUpdateUIEvent tick(ID_RECEIVE_TICK);
  tick.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(tick);
}
