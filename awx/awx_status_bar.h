#pragma once

#include <utility>
#include <vector>

#include <wx/statusbr.h>
#include <wx/weakref.h>

class wxButton;

// A status bar with controls over some of its fields, and what the toolkit
// needs for a bar that changes often:
// - a control given a field stays over it: it is placed whenever the fields
//   may have moved, once the bar has worked out their new widths;
// - on GTK a changed text is repainted with the window's next frame (the
//   generic bar paints it at once and waits for the display server, on
//   every change);
// - its buttons change between enabled and disabled at once (see
//   AddInstantButton).
class awxStatusBar : public wxStatusBar {
 public:
  awxStatusBar(wxWindow* parent, wxWindowID id = wxID_ANY, long style = wxSTB_DEFAULT_STYLE,
               const wxString& name = wxASCII_STR(wxStatusBarNameStr));

  // Keeps `control`, a child of the bar, over field `field`: now, and
  // whenever the fields move.
  void PlaceOverField(wxWindow* control, int field);

  // A button on the bar that changes between enabled and disabled at once.
  // The theme fades between the two on GTK, and every step of the fade
  // repaints the bar and the frame around it: a fifth of a second of
  // repaints each time, for a button nobody looks at just then.
  wxButton* AddInstantButton(wxWindowID id, const wxString& label, const wxSize& size,
                             const wxString& name);

 protected:
#ifdef __WXGTK__
  void DoUpdateStatusText(int number) override;
#endif

 private:
  // Puts every control over its field.
  void PlaceControls();

  void OnSize(wxSizeEvent& event);
  void OnEraseBackground(wxEraseEvent& event);

  std::vector<std::pair<wxWeakRef<wxWindow>, int>> placed_;

  wxDECLARE_EVENT_TABLE();
};
