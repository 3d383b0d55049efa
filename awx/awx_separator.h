#pragma once

// An 8 x 32 DIP vertical groove between groups of buttons. It is a button only so
// that it shares the background handling; it draws no state, image or label.

#include "awx/awx_button.h"

class awxSeparator : public awxButton {
 public:
  explicit awxSeparator(wxWindow* parent);

  void OnEraseBackground(wxEraseEvent& event) override;
  void Draw() override;

 private:
  wxDECLARE_EVENT_TABLE();
};
