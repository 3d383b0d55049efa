#pragma once

#include "awx/awx_status_bar.h"

class awxGauge;
class wxButton;

// The main frame's status bar: the connection text in field 0, a progress
// gauge over field 1 and a Cancel button over field 2. A click on Cancel is
// handed to the frame, which decides what cancelling means.
class ReceiveStatusBar : public awxStatusBar {
 public:
  explicit ReceiveStatusBar(wxWindow* parent);
  ~ReceiveStatusBar() override;

  // Moves the gauge to `percent` (clamped to 0..100). Not drawn at once
  // (`drawNow` false), the gauge shows the value when it is drawn next.
  void SetGaugeValue(int percent, bool drawNow = true);
  int GetGaugeValue() const;

  // Adds a field after the others, at least `width` pixels wide and wider
  // when its text needs more; returns its number.
  int AddField(int width);

  awxGauge* GetGauge() const { return gauge_; }
  wxButton* GetCancelButton() const { return cancelButton_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnCancel(wxCommandEvent& event);

  awxGauge* gauge_ = nullptr;
  wxButton* cancelButton_ = nullptr;

  wxDECLARE_EVENT_TABLE();
};
