#include "app/picture_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/region.h>
#include <wx/settings.h>

#include "awx/awx_classic_scroll_bars.h"
#include "awx/awx_draw_at_once.h"
#include "awx/awx_draw_pixels.h"
#include "awx/awx_theme_attributes.h"

namespace {

// The grey around a picture that is smaller than its window: neutral, so
// that neither a dark screen nor a printable white one blends into it.
const wxColour kSurround(128, 128, 128);

}  // namespace

PictureCanvas::PictureCanvas(wxWindow* parent, const Picture& picture, const wxSize& size)
    : wxScrolledCanvas(parent, wxID_ANY, wxPoint(0, 0), size,
                       wxHSCROLL | wxVSCROLL | wxBORDER_NONE, "picture"),
      picture_(picture) {
  // The paint handler covers every pixel itself, the surround included: no
  // separate erase pass, and no background colour of the window's own (on
  // GTK every window with one gets a style provider of its own, and each
  // that goes searches all the others: quitting with thousands of pictures
  // would cost the square of their number).
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  awxUseClassicScrollBars(this);
  SetScrollRate(8, 8);
  Bind(wxEVT_PAINT, &PictureCanvas::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &PictureCanvas::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &PictureCanvas::OnLeftUp, this);
  Bind(wxEVT_MOTION, &PictureCanvas::OnMotion, this);
  Bind(wxEVT_MOUSEWHEEL, &PictureCanvas::OnWheel, this);
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    // Before the scrolled window's own keys: the same steps as when the
    // keys come to the frame.
    if (event.GetModifiers() != wxMOD_NONE || !ScrollByKey(event.GetKeyCode())) event.Skip();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // A fitted picture follows the window's size.
    if (fit_) ApplyZoom();
    event.Skip();
  });
  ApplyZoom();
}

wxRect PictureCanvas::PlaceIn(const wxSize& client) {
  return wxRect(0, 0, std::max(client.x, kSmallestSide), std::max(client.y, kSmallestSide));
}

wxVisualAttributes PictureCanvas::GetDefaultAttributes() const {
  return awxThemeAttributesOnce<wxScrolledCanvas>(this);
}

bool PictureCanvas::DrawsFromDecoder() const {
  // While the dump arrives the decoder holds the whole picture, white where
  // nothing came; where the screen takes RGB rows directly, a finished
  // picture is shown from its RGB pixels too (until someone needs the
  // bitmap), made again from its compact copy when they were dropped.
  if (picture_.IsPrintable()) return false;
  if (picture_.IsReceiving()) return picture_.HoldsDecodedPixels();
  return kAwxRgbRowsDrawnDirectly ? picture_.RestorePixels() : picture_.HoldsDecodedPixels();
}

uint64_t PictureCanvas::HeldBytes() const {
  return scaledDown_.IsOk() ? uint64_t{4} * scaledDown_.GetWidth() * scaledDown_.GetHeight() : 0;
}

void PictureCanvas::DropScaledDown() {
  scaledDown_ = wxBitmap();
  unscaled_ = Picture::Rows();
}

double PictureCanvas::GetZoom() const {
  if (!fit_) return zoom_;
  const int width = picture_.Width(), height = picture_.Height();
  if (width <= 0 || height <= 0) return 1.0;
  // Fitted, there are no scroll bars: the whole canvas is the view.
  const wxSize view = GetSize();
  const double f = std::min(static_cast<double>(view.x) / width, static_cast<double>(view.y) / height);
  if (f >= 1.0) return std::min<double>(kMaxZoom, std::floor(f));
  return f > 0.0 ? f : 1.0;
}

wxString PictureCanvas::GetZoomLabel() const {
  const double z = GetZoom();
  const wxString factor = z >= 1.0 ? wxString::Format("%dx", static_cast<int>(z))
                                   : wxString::Format("%d%%", static_cast<int>(z * 100.0));
  return fit_ ? wxString::Format(_("Fit %s"), factor) : factor;
}

wxSize PictureCanvas::ScaledSize() const {
  const double z = GetZoom();
  const int width = picture_.Width(), height = picture_.Height();
  if (z >= 1.0) return wxSize(width * static_cast<int>(z), height * static_cast<int>(z));
  return wxSize(std::max(1, static_cast<int>(width * z)), std::max(1, static_cast<int>(height * z)));
}

wxRect PictureCanvas::GetPictureRect() const {
  const wxSize scaled = ScaledSize();
  const wxSize view = GetClientSize();
  const wxPoint at(std::max(0, (view.x - scaled.x) / 2), std::max(0, (view.y - scaled.y) / 2));
  return wxRect(CalcScrolledPosition(at), scaled);
}

void PictureCanvas::ApplyZoom() {
  // Fitted, the picture never needs scrolling. The scroll area is set only
  // when it changes: on GTK every new scroll area queues a new layout of
  // the frame's picture area, which walks every page (a fitted picture
  // follows each size event of its window, the first one included).
  const wxSize scrollArea = fit_ ? wxSize(1, 1) : ScaledSize();
  if (fit_ && GetViewStart() != wxPoint(0, 0)) Scroll(0, 0);
  if (scrollArea != scrollArea_) {
    scrollArea_ = scrollArea;
    SetVirtualSize(scrollArea);
  }
  Refresh(false);
  if (onViewChanged_) onViewChanged_();
}

void PictureCanvas::ZoomIn() {
  const double z = GetZoom();
  zoom_ = std::min(kMaxZoom, z < 1.0 ? 1 : static_cast<int>(z) + 1);
  fit_ = false;
  ApplyZoom();
}

void PictureCanvas::ZoomOut() {
  const double z = GetZoom();
  if (z < 1.0) return;  // fitted down already: smaller would not help
  zoom_ = std::max(kMinZoom, static_cast<int>(z) - 1);
  fit_ = false;
  ApplyZoom();
}

void PictureCanvas::ZoomActualSize() {
  zoom_ = 1;
  fit_ = false;
  ApplyZoom();
}

void PictureCanvas::ZoomToFit() {
  fit_ = true;
  ApplyZoom();
}

void PictureCanvas::ZoomAround(bool in, const wxPoint& at) {
  const double before = GetZoom();
  const wxRect shown = GetPictureRect();
  // The picture point under `at`, in picture pixels.
  const double px = (at.x - shown.x) / before, py = (at.y - shown.y) / before;
  in ? ZoomIn() : ZoomOut();
  const double after = GetZoom();
  if (after == before) return;
  // Unscrolled, the picture starts where it is centred; scrolled by s it
  // starts at that minus s, and the point lands at `at` for s below.
  const wxSize scaled = ScaledSize();
  const wxSize view = GetClientSize();
  const double x0 = std::max(0, (view.x - scaled.x) / 2), y0 = std::max(0, (view.y - scaled.y) / 2);
  int ux = 1, uy = 1;
  GetScrollPixelsPerUnit(&ux, &uy);
  const double sx = x0 + px * after - at.x, sy = y0 + py * after - at.y;
  Scroll(std::max(0, static_cast<int>(std::lround(sx / std::max(1, ux)))),
         std::max(0, static_cast<int>(std::lround(sy / std::max(1, uy)))));
}

bool PictureCanvas::ScrollByKey(int keyCode) {
  int x = 0, y = 0, ux = 1, uy = 1;
  GetViewStart(&x, &y);
  GetScrollPixelsPerUnit(&ux, &uy);
  uy = std::max(1, uy);
  // A line is a few units; a page what the view shows, less a line so that
  // the eye finds its place again.
  constexpr int kLine = 5;
  const wxSize view = GetClientSize();
  const int pageY = std::max(1, view.y / uy - kLine);
  const wxSize virt = GetVirtualSize();
  const int endY = std::max(0, (virt.y - view.y + uy - 1) / uy);
  switch (keyCode) {
    case WXK_LEFT: case WXK_NUMPAD_LEFT: x -= kLine; break;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: x += kLine; break;
    case WXK_UP: case WXK_NUMPAD_UP: y -= kLine; break;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: y += kLine; break;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: y -= pageY; break;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: y += pageY; break;
    case WXK_HOME: case WXK_NUMPAD_HOME: x = 0; y = 0; break;
    case WXK_END: case WXK_NUMPAD_END: y = endY; break;
    default: return false;
  }
  Scroll(std::max(0, x), std::max(0, y));
  return true;
}

void PictureCanvas::OnWheel(wxMouseEvent& event) {
  if (event.GetModifiers() != wxMOD_CONTROL || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
    wheelRotation_ = 0;
    event.Skip();  // the scrolled window scrolls
    return;
  }
  // A fine-grained wheel turns a step in several parts.
  const int delta = std::max(1, event.GetWheelDelta());
  wheelRotation_ += event.GetWheelRotation();
  while (std::abs(wheelRotation_) >= delta) {
    const bool in = wheelRotation_ > 0;
    wheelRotation_ += in ? -delta : delta;
    ZoomAround(in, event.GetPosition());
  }
}

void PictureCanvas::ShowNewRows(Picture::Rows rows) {
  if (rows.empty()) return;
  unscaled_.first = unscaled_.empty() ? rows.first : std::min(unscaled_.first, rows.first);
  unscaled_.last = std::max(unscaled_.last, rows.last);
  if (picture_.IsPrintable()) {
    // New rows may change which colour is the background.
    Refresh(false);
    return;
  }
  // Only the changed rows, as they show at the zoom. Reduced, a row on the
  // screen blends the picture rows around it: the rows next to the changed
  // ones change too.
  const wxRect picture = GetPictureRect();
  const double z = GetZoom();
  const int margin = z < 1.0 ? 1 : 0;
  const int top = static_cast<int>(std::floor(rows.first * z)) - margin;
  const int bottom = static_cast<int>(std::ceil(rows.last * z)) + margin;
  const wxRect strip =
      wxRect(picture.x, picture.y + top, picture.width, bottom - top).Intersect(wxRect(GetClientSize()));
  if (strip.IsEmpty()) return;
  // A repaint request would have the toolkit redraw its window tree under
  // the strip, in a frame of its own, many times a second while a dump
  // arrives: the new rows are drawn onto the canvas at once instead. A
  // canvas not on the screen (a page behind another) shows them when it is
  // painted next.
  if (!awxCanDrawAtOnce(this)) {
    RefreshRect(strip, false);
    return;
  }
  if (z >= 1.0 && DrawsFromDecoder()) {
    // At a whole factor the strip goes to the screen straight from the
    // decoder's pixels; the bitmap takes them when someone looks at it.
    const int f = static_cast<int>(z);
    const int width = picture_.Width();
    awxDrawRgbRowsAtOnce(this, picture_.DecodedPixels() + static_cast<size_t>(rows.first) * width * 3,
                         width, rows.last - rows.first,
                         wxPoint(picture.x, picture.y + rows.first * f), f, strip);
    return;
  }
  wxClientDC dc(this);
  DoPrepareDC(dc);
  const wxRect area(CalcUnscrolledPosition(strip.GetPosition()), strip.GetSize());
  dc.SetClippingRegion(area);
  PaintPicture(dc, area);
}

void PictureCanvas::PaintPicture(wxDC& dc, const wxRect& area) {
  const wxSize scaled = ScaledSize();
  const wxSize view = GetClientSize();
  const wxRect picture(wxPoint(std::max(0, (view.x - scaled.x) / 2), std::max(0, (view.y - scaled.y) / 2)),
                       scaled);
  // Grey around the picture, where the window is larger.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(kSurround));
  wxRegion surround(area);
  surround.Subtract(picture);
  for (wxRegionIterator it(surround); it; ++it) dc.DrawRectangle(it.GetRect());

  const wxRect part = area.Intersect(picture);
  if (part.IsEmpty()) return;
  const double z = GetZoom();
  if (z < 1.0) {
    const wxBitmap& reduced = ScaledDown(scaled);
    if (reduced.IsOk()) dc.DrawBitmap(reduced, picture.GetPosition(), false);
    return;
  }
  // At a whole factor (1 included): the picture rows under `part`, each
  // pixel a sharp block of z x z screen pixels.
  const int f = static_cast<int>(z);
  const int width = picture_.Width(), height = picture_.Height();
  const int y0 = (part.y - picture.y) / f;
  const int y1 = std::min(height, (part.GetBottom() - picture.y) / f + 1);
  if (y0 >= y1) return;
  if (DrawsFromDecoder()) {
    // Rows that have not arrived are white: no need to hand them over.
    const int arrived = std::clamp(picture_.ArrivedRows(), y0, y1);
    if (y0 < arrived) {
      awxDrawRgbRows(dc, picture_.DecodedPixels() + static_cast<size_t>(y0) * width * 3, width,
                     arrived - y0, wxPoint(picture.x, picture.y + y0 * f), f);
    }
    if (arrived < y1) {
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawRectangle(picture.x, picture.y + arrived * f, picture.width, (y1 - arrived) * f);
    }
    return;
  }
  const wxBitmap& bitmap = picture_.GetShownBitmap();
  if (!bitmap.IsOk()) return;
  if (f == 1) {
    dc.DrawBitmap(bitmap, picture.GetPosition(), false);
    return;
  }
  // Stretched with the nearest pixel, straight from the bitmap.
  const int x0 = (part.x - picture.x) / f;
  const int x1 = std::min(width, (part.GetRight() - picture.x) / f + 1);
  if (x0 >= x1) return;
  wxMemoryDC source;
  source.SelectObjectAsSource(bitmap);
  dc.StretchBlit(picture.x + x0 * f, picture.y + y0 * f, (x1 - x0) * f, (y1 - y0) * f, &source, x0,
                 y0, x1 - x0, y1 - y0, wxCOPY, false);
}

const wxBitmap& PictureCanvas::ScaledDown(const wxSize& scaled) {
  // A smooth reduction, made whole when the window's size or the colours
  // changed; while the picture arrives only the rows of the reduction that
  // the new rows fall into are made again (the whole of a large picture on
  // every repaint made its reception crawl). The rows come from the decoder
  // while it holds the picture, from the bitmap after.
  const bool fromDecoder = DrawsFromDecoder();
  const int width = picture_.Width(), height = picture_.Height();
  auto sourceRows = [this, fromDecoder, width, height](int first, int last) -> wxImage {
    if (fromDecoder) {
      auto* pixels = const_cast<unsigned char*>(picture_.DecodedPixels());
      return wxImage(width, last - first, pixels + static_cast<size_t>(first) * width * 3, true);
    }
    const wxBitmap& bitmap = picture_.GetShownBitmap();
    if (!bitmap.IsOk()) return wxImage();
    if (first == 0 && last == height) return bitmap.ConvertToImage();
    return bitmap.GetSubBitmap(wxRect(0, first, width, last - first)).ConvertToImage();
  };
  // The shown bitmap first: making it may drop the decoder.
  if (!fromDecoder && !picture_.GetShownBitmap().IsOk()) return scaledDown_;
  const bool printable = picture_.IsPrintable();
  const bool whole = !scaledDown_.IsOk() || scaledDown_.GetSize() != scaled ||
                     scaledDownPrintable_ != printable ||
                     (printable && scaledDownVersion_ != picture_.Version());
  if (whole) {
    const wxImage all = sourceRows(0, height);
    if (!all.IsOk()) return scaledDown_;
    scaledDown_ = wxBitmap(all.Scale(scaled.x, scaled.y, wxIMAGE_QUALITY_HIGH));
  } else if (!unscaled_.empty()) {
    // A reduced row blends the picture rows around it: one more on either
    // side.
    const double ry = static_cast<double>(scaled.y) / height;
    const int d0 = std::max(0, static_cast<int>(std::floor(unscaled_.first * ry)) - 1);
    const int d1 = std::min(scaled.y, static_cast<int>(std::ceil(unscaled_.last * ry)) + 1);
    const int s0 = std::max(0, static_cast<int>(std::floor(d0 / ry)));
    const int s1 = std::min(height, static_cast<int>(std::ceil(d1 / ry)));
    if (d0 < d1 && s0 < s1) {
      const wxImage rows = sourceRows(s0, s1);
      if (rows.IsOk()) {
        const wxBitmap reduced(rows.Scale(scaled.x, d1 - d0, wxIMAGE_QUALITY_HIGH));
        wxMemoryDC into(scaledDown_);
        into.DrawBitmap(reduced, 0, d0, false);
        into.SelectObject(wxNullBitmap);
      }
    }
  }
  scaledDownVersion_ = picture_.Version();
  scaledDownPrintable_ = printable;
  unscaled_ = Picture::Rows();
  return scaledDown_;
}

void PictureCanvas::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  DoPrepareDC(dc);
  // Only what needs painting: a block of new rows must not cost a repaint of
  // the whole zoomed picture.
  wxRect area = GetUpdateRegion().GetBox();
  if (area.IsEmpty()) area = wxRect(GetClientSize());
  area.SetPosition(CalcUnscrolledPosition(area.GetPosition()));
  PaintPicture(dc, area);
}

void PictureCanvas::OnLeftDown(wxMouseEvent& event) {
  pressedAt_ = event.GetPosition();
  pressed_ = true;
  event.Skip();
}

void PictureCanvas::OnLeftUp(wxMouseEvent& event) {
  pressed_ = false;
  event.Skip();
}

void PictureCanvas::OnMotion(wxMouseEvent& event) {
  // A press moved far enough carries the picture out as a file.
  event.Skip();
  if (!pressed_ || !event.LeftIsDown()) return;
  const wxPoint moved = event.GetPosition() - pressedAt_;
  const int dx = std::max(3, wxSystemSettings::GetMetric(wxSYS_DRAG_X, this));
  const int dy = std::max(3, wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this));
  if (std::abs(moved.x) < dx && std::abs(moved.y) < dy) return;
  pressed_ = false;
  if (onDragStart_) onDragStart_();
}
