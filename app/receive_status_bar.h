#pragma once

#include <wx/statusbr.h>

class awxGauge;
class wxButton;

// The main frame's status bar: the connection text in field 0, a progress
// gauge over field 1 and a Cancel button over field 2. A click on Cancel is
// handed to the frame, which decides what cancelling means.
class ReceiveStatusBar : public wxStatusBar {
 public:
  explicit ReceiveStatusBar(wxWindow* parent);
  ~ReceiveStatusBar() override;

  // Moves the gauge to `percent` (clamped to 0..100). Not drawn at once
  // (`drawNow` false), the gauge shows the value when it is drawn next.
  void SetGaugeValue(int percent, bool drawNow = true);
  int GetGaugeValue() const;

  awxGauge* GetGauge() const { return gauge; }
  wxButton* GetCancelButton() const { return cancelButton; }

 protected:
#ifdef __WXGTK__
  // A changed text is repainted with the window's next frame. (The generic
  // status bar paints it at once and waits for the display server, on every
  // change of the connection, picture or zoom text.)
  void DoUpdateStatusText(int number) override;
#endif

 private:
  // Puts the gauge over field 1 and the button over field 2.
  void PlaceControls();

  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnCancel(wxCommandEvent& event);

  awxGauge* gauge = nullptr;
  wxButton* cancelButton = nullptr;

  wxDECLARE_EVENT_TABLE();
};
