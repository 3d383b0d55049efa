#include "app/receive_status_bar.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/intl.h>

#include "awx/awx_gauge.h"
#include "awx/awx_theme_attributes.h"

namespace {

// A button that changes between enabled and disabled at once. The theme
// fades between the two on GTK, and every step of the fade repaints the
// status bar and the frame around it: a fifth of a second of repaints at
// every dump's start and end, for a button nobody looks at just then.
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

wxBEGIN_EVENT_TABLE(ReceiveStatusBar, wxStatusBar)
  EVT_SIZE(ReceiveStatusBar::OnSize)
  EVT_PAINT(ReceiveStatusBar::OnPaint)
  EVT_ERASE_BACKGROUND(ReceiveStatusBar::OnEraseBackground)
  EVT_BUTTON(wxID_CANCEL, ReceiveStatusBar::OnCancel)
wxEND_EVENT_TABLE()

ReceiveStatusBar::ReceiveStatusBar(wxWindow* parent)
    : wxStatusBar(parent, wxID_ANY, wxSTB_SIZEGRIP, wxEmptyString) {
  static const int widths[3] = {-1, 100, 100};
  SetFieldsCount(3, widths);
  // Moved many times a second while a dump arrives: a gauge that shows a
  // new value at once, without a repaint of the bar and the frame around it.
  gauge = new awxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, "gauge");
  cancelButton = new InstantButton(this, wxID_CANCEL, _("Cancel"), wxSize(80, 20), "button");
  SetMinHeight(20);
  // The bar is repainted whenever the gauge moves.
  awxFixThemeAttributes(this);
  // GTK sends no erase events to the bar, and the first size event may come
  // before the fields have their final widths: place the controls now too.
  PlaceControls();
}

ReceiveStatusBar::~ReceiveStatusBar() {
  delete gauge;
  gauge = nullptr;
}

void ReceiveStatusBar::SetGaugeValue(int percent, bool drawNow) {
  if (!gauge) return;
  // The gauge draws only real changes.
  if (drawNow)
    gauge->SetValue(percent);
  else
    gauge->SetValueLater(percent);
}

int ReceiveStatusBar::GetGaugeValue() const { return gauge ? gauge->GetValue() : 0; }

void ReceiveStatusBar::PlaceControls() {
  wxRect rect;
  if (gauge && GetFieldRect(1, rect)) gauge->SetSize(rect, wxSIZE_AUTO);
  if (cancelButton && GetFieldRect(2, rect)) cancelButton->SetSize(rect, wxSIZE_AUTO);
}

void ReceiveStatusBar::OnSize(wxSizeEvent& event) {
#ifdef __WXMSW__
  // The native bar moves its fields while it handles the size change itself,
  // after this handler: place the controls once it has.
  CallAfter([this] { PlaceControls(); });
#else
  // The bar recomputes its field widths in its own size handler, which would
  // only run after this one: let it do that first, so the controls land on
  // the new fields rather than the old ones.
  wxStatusBar::OnSize(event);
  PlaceControls();
#endif
  event.Skip();
}

void ReceiveStatusBar::OnPaint(wxPaintEvent& event) {
#ifndef __WXMSW__
  // A moving gauge damages only its own rectangle, yet the bar's own paint
  // measures and draws the text of every field again, which costs more than
  // the gauge itself. Where all the damage lies under the gauge, the gauge
  // draws over it and the bar has nothing to show.
  const wxRect damaged = GetUpdateRegion().GetBox();
  if (gauge && !damaged.IsEmpty() && gauge->GetRect().Contains(damaged)) {
    wxPaintDC dc(this);
    return;
  }
#endif
  event.Skip();  // the bar paints its fields
}

void ReceiveStatusBar::OnEraseBackground(wxEraseEvent& event) {
  PlaceControls();
  event.Skip();
}

void ReceiveStatusBar::OnCancel(wxCommandEvent& event) {
  if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(event);
}

#ifdef __WXGTK__
void ReceiveStatusBar::DoUpdateStatusText(int number) {
  wxRect field;
  if (GetFieldRect(number, field)) RefreshRect(field, true);
}
#endif
