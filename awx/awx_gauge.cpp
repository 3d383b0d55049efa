#include "awx/awx_gauge.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/renderer.h>

#include "awx/awx_draw_at_once.h"
#include "awx/awx_theme_attributes.h"

awxGauge::awxGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos,
                   const wxSize& size, const wxString& name)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, name),
      range_(std::max(range, 1)) {
  // The paint handler covers every pixel: no separate erase pass.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Drawn on every step of a dump: the theme is not asked each time. The
  // bar's background is its parent's.
  if (parent) SetBackgroundColour(parent->GetBackgroundColour());
  awxFixThemeAttributes(this);
  Bind(wxEVT_PAINT, &awxGauge::OnPaint, this);
}

void awxGauge::SetRange(int range) {
  range_ = std::max(range, 1);
  value_ = std::min(value_, range_);
  shown_ = -1;  // drawn anew at the new scale
  Refresh(false);
}

void awxGauge::SetValueLater(int value) { value_ = std::clamp(value, 0, range_); }

void awxGauge::SetValue(int value) {
  value_ = std::clamp(value, 0, range_);
  if (value_ == shown_) return;
  if (awxCanDrawAtOnce(this)) {
    wxClientDC dc(this);
    Draw(dc);
  } else {
    Refresh(false);
  }
}

void awxGauge::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  Draw(dc);
}

void awxGauge::Draw(wxDC& dc) {
  const wxRect area(GetClientSize());
  if (area.IsEmpty()) return;
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  wxRendererNative::Get().DrawGauge(this, dc, area, value_, range_);
  shown_ = value_;
}
