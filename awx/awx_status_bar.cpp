#include "awx/awx_status_bar.h"

#include <wx/button.h>

namespace {

class InstantButton : public wxButton {
 public:
  InstantButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxSize& size,
                const wxString& name)
      : wxButton(parent, id, label, wxDefaultPosition, size, 0, wxDefaultValidator, name) {
#ifdef __WXGTK3__
    GTKApplyCssStyle("* { transition: none; }");
#endif
  }
};

}  // namespace

wxBEGIN_EVENT_TABLE(awxStatusBar, wxStatusBar)
  EVT_SIZE(awxStatusBar::OnSize)
  EVT_ERASE_BACKGROUND(awxStatusBar::OnEraseBackground)
wxEND_EVENT_TABLE()

awxStatusBar::awxStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
    : wxStatusBar(parent, id, style, name) {}

void awxStatusBar::PlaceOverField(wxWindow* control, int field) {
  if (!control) return;
  placed_.emplace_back(control, field);
  // GTK sends no erase events to the bar, and the first size event may come
  // before the fields have their final widths: placed now too.
  PlaceControls();
}

wxButton* awxStatusBar::AddInstantButton(wxWindowID id, const wxString& label, const wxSize& size,
                                         const wxString& name) {
  return new InstantButton(this, id, label, size, name);
}

void awxStatusBar::PlaceControls() {
  wxRect rect;
  for (const auto& [control, field] : placed_) {
    if (control && GetFieldRect(field, rect)) control->SetSize(rect, wxSIZE_AUTO);
  }
}

void awxStatusBar::OnSize(wxSizeEvent& event) {
#ifdef __WXMSW__
  // The native bar moves its fields while it handles the size change itself,
  // after this handler: the controls are placed once it has.
  CallAfter([this] { PlaceControls(); });
#else
  // The bar recomputes its field widths in its own size handler, which would
  // only run after this one: it does that first, so the controls land on
  // the new fields rather than the old ones.
  wxStatusBar::OnSize(event);
  PlaceControls();
#endif
  event.Skip();
}

void awxStatusBar::OnEraseBackground(wxEraseEvent& event) {
  PlaceControls();
  event.Skip();
}

#ifdef __WXGTK__
void awxStatusBar::DoUpdateStatusText(int number) {
  wxRect field;
  if (GetFieldRect(number, field)) RefreshRect(field, true);
}
#endif
