#include "app/receive_status_bar.h"

#include <vector>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/intl.h>

#include "app/shortened_text.h"
#include "awx/awx_gauge.h"
#include "awx/awx_theme_attributes.h"

wxBEGIN_EVENT_TABLE(ReceiveStatusBar, awxStatusBar)
  EVT_PAINT(ReceiveStatusBar::OnPaint)
  EVT_BUTTON(wxID_CANCEL, ReceiveStatusBar::OnCancel)
wxEND_EVENT_TABLE()

ReceiveStatusBar::ReceiveStatusBar(wxWindow* parent)
    : awxStatusBar(parent, wxID_ANY, wxSTB_SIZEGRIP, wxEmptyString) {
  // Sizes in pixels at 96 dpi: a scaled Windows display makes them larger.
  const int widths[3] = {-1, FromDIP(100), FromDIP(100)};
  SetFieldsCount(3, widths);
  // Moved many times a second while a dump arrives: a gauge that shows a
  // new value at once, without a repaint of the bar and the frame around it.
  gauge_ = new awxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, "gauge");
  cancelButton_ = AddInstantButton(wxID_CANCEL, _("Cancel"), FromDIP(wxSize(80, 20)), "button");
  SetMinHeight(FromDIP(20));
  // The bar is repainted whenever the gauge moves.
  awxFixThemeAttributes(this);
  PlaceOverField(gauge_, 1);
  PlaceOverField(cancelButton_, 2);
  // A text too long for its field loses its middle, where the start and the
  // end tell most (a file name, a port); a field too narrow even for that
  // shows nothing rather than a text cut off.
  SetTextShortener([](const wxString& text, const TextFits& fits) {
    const wxString shortened = ShortenInMiddle(text, fits);
    return fits(shortened) ? shortened : wxString();
  });
}

int ReceiveStatusBar::AddField(int width) {
  std::vector<int> widths;
  for (int i = 0; i < GetFieldsCount(); ++i) widths.push_back(GetStatusWidth(i));
  widths.push_back(width);
  SetFieldsCount(static_cast<int>(widths.size()), widths.data());
  const int field = static_cast<int>(widths.size()) - 1;
  SizeFieldByText(field, width);
  return field;
}

ReceiveStatusBar::~ReceiveStatusBar() {
  delete gauge_;
  gauge_ = nullptr;
}

void ReceiveStatusBar::SetGaugeValue(int percent, bool drawNow) {
  if (!gauge_) return;
  // The gauge draws only real changes.
  if (drawNow)
    gauge_->SetValue(percent);
  else
    gauge_->SetValueLater(percent);
}

int ReceiveStatusBar::GetGaugeValue() const { return gauge_ ? gauge_->GetValue() : 0; }

void ReceiveStatusBar::OnPaint(wxPaintEvent& event) {
#ifndef __WXMSW__
  // A moving gauge damages only its own rectangle, yet the bar's own paint
  // measures and draws the text of every field again, which costs more than
  // the gauge itself. Where all the damage lies under the gauge, the gauge
  // draws over it and the bar has nothing to show.
  const wxRect damaged = GetUpdateRegion().GetBox();
  if (gauge_ && !damaged.IsEmpty() && gauge_->GetRect().Contains(damaged)) {
    wxPaintDC dc(this);
    return;
  }
#endif
  event.Skip();  // the bar paints its fields
}

void ReceiveStatusBar::OnCancel(wxCommandEvent& event) {
  if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(event);
}
