/*
 * Draws a progress bar by joining two cached pictures of the renderer's gauge, one empty and one
 * full. SetValue and the paint handler both lead to Draw, which has MakeLooks renew the pictures
 * after a size change and then joins them row by row. value_ holds what the caller asked for and
 * shown_ what was last drawn, so comparing them tells SetValue whether there is anything to draw.
 */
#include "awx/awx_gauge.h"

#include <algorithm>

#include <cstdint>
#include <cstring>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/renderer.h>

#include "awx/awx_draw_at_once.h"
#include "awx/awx_draw_pixels.h"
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
  // No clamped value equals -1, so the next SetValue cannot return early.
  shown_ = -1;  // drawn anew at the new scale
  Refresh(false);
}

void awxGauge::SetValueLater(int value) { value_ = std::clamp(value, 0, range_); }

void awxGauge::SetValue(int value) {
  value_ = std::clamp(value, 0, range_);
  if (value_ == shown_) return;
  if (awxCanDrawAtOnce(this))
    Draw(nullptr);
  else
    Refresh(false);
}

void awxGauge::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  Draw(&dc);
}

bool awxGauge::MakeLooks() {
  const wxSize size = GetClientSize();
  // The range plays no part in this test: the looks show 0 and the full range, which stay the same
  // pictures at any scale.
  if (empty_.IsOk() && empty_.GetSize() == size) return barLeft_ < barRight_;
  empty_ = full_ = wxImage();
  barLeft_ = barRight_ = 0;
  if (size.x <= 0 || size.y <= 0) return false;
  auto look = [this, size](int value) {
    wxBitmap bitmap(size);
    {
      // The inner scope ends the DC, which releases the bitmap before it is converted.
      wxMemoryDC dc(bitmap);
      dc.SetBackground(wxBrush(GetBackgroundColour()));
      dc.Clear();
      wxRendererNative::Get().DrawGauge(this, dc, wxRect(size), value, range_);
    }
    return bitmap.ConvertToImage();
  };
  empty_ = look(0);
  full_ = look(range_);
  if (!empty_.IsOk() || !full_.IsOk()) return false;
  const unsigned char* e = empty_.GetData();
  const unsigned char* f = full_.GetData();
  // Identical looks leave left above right, which makes the result false; right is one past the
  // last differing column.
  int left = size.x, right = 0;
  for (int y = 0; y < size.y; ++y) {
    for (int x = 0; x < size.x; ++x) {
      const size_t i = (static_cast<size_t>(y) * size.x + x) * 3;
      if (std::memcmp(e + i, f + i, 3) != 0) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
      }
    }
  }
  barLeft_ = left;
  barRight_ = right;
  return barLeft_ < barRight_;
}

void awxGauge::Draw(wxDC* dc) {
  const wxRect area(GetClientSize());
  if (area.IsEmpty()) return;
  shown_ = value_;
  if (!MakeLooks()) {
    // No bar to tell apart: the renderer draws the gauge itself.
    auto draw = [this, &area](wxDC& on) {
      on.SetBackground(wxBrush(GetBackgroundColour()));
      on.Clear();
      wxRendererNative::Get().DrawGauge(this, on, area, value_, range_);
    };
    if (dc) {
      draw(*dc);
    } else {
      wxClientDC client(this);
      draw(client);
    }
    return;
  }
  const int w = area.width, h = area.height;
  // With the bar at columns 2 to 102, range 200 and value 50, end is 2 + 100 * 50 / 200 = 27. The
  // 64-bit product cannot overflow for large ranges.
  const int end = barLeft_ + static_cast<int>(static_cast<int64_t>(barRight_ - barLeft_) * value_ / range_);
  composed_.resize(static_cast<size_t>(w) * h * 3);
  const size_t row = static_cast<size_t>(w) * 3, filled = static_cast<size_t>(end) * 3;
  for (int y = 0; y < h; ++y) {
    const size_t at = static_cast<size_t>(y) * row;
    std::memcpy(composed_.data() + at, full_.GetData() + at, filled);
    std::memcpy(composed_.data() + at + filled, empty_.GetData() + at + filled, row - filled);
  }
  if (dc)
    awxDrawRgbRows(*dc, composed_.data(), w, h, wxPoint(0, 0), 1);
  else
    awxDrawRgbRowsAtOnce(this, composed_.data(), w, h, wxPoint(0, 0), 1, area);
}
