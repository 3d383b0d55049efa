#pragma once

// A progress bar in the platform's look that shows a new value at once.
//
// The native gauge of GTK repaints through the toolkit's frame cycle: every
// change has the window's whole widget tree under the bar redrawn, with a
// layout pass before it. Moved many times a second (while data arrives) that
// costs far more than the bar itself. This one draws the bar itself, with the
// renderer the native control uses, straight onto the window when a value
// changes (where the platform lets a window be drawn on outside a paint, see
// awxCanDrawAtOnce) and in its paint handler otherwise.

#include <wx/window.h>

class awxGauge : public wxWindow {
 public:
  awxGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, const wxString& name = "gauge");

  // Values are clamped to 0..range; a range below 1 counts as 1.
  void SetRange(int range);
  int GetRange() const { return range_; }
  void SetValue(int value);
  // Takes the value without drawing it: the next SetValue that draws, or a
  // repaint, shows it. For a value that changes more often than it needs
  // to be seen.
  void SetValueLater(int value);
  int GetValue() const { return value_; }

 private:
  void OnPaint(wxPaintEvent& event);
  void Draw(wxDC& dc);

  int range_ = 100;
  int value_ = 0;
  int shown_ = 0;  // the value on the screen
};
