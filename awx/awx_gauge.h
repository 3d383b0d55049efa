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

#include <vector>

#include <wx/image.h>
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
  // Draws the current value onto `dc`, or onto the window at once when
  // `dc` is null.
  void Draw(wxDC* dc);
  // Makes the empty and the full look at the window's size if it has none
  // of that size yet; false when the two cannot be told apart.
  bool MakeLooks();

  int range_ = 100;
  int value_ = 0;
  int shown_ = 0;  // the value on the screen
  // The renderer's gauge at the window's size, empty and full, and the
  // columns where they differ (the bar). A value shows as the full look up
  // to its share of the bar and the empty look after it: put together here
  // and handed to the screen in one go, which costs far less than the
  // renderer drawing on a fresh device context at every step.
  wxImage empty_, full_;
  int barLeft_ = 0, barRight_ = 0;
  std::vector<unsigned char> composed_;
};
