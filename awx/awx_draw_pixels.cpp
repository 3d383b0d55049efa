#include "awx/awx_draw_pixels.h"

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#ifdef __WXGTK3__
#include <gdk/gdk.h>
#endif

namespace {

// Through the toolkit: a bitmap of the rows, copied or stretched (the
// toolkit stretches with the nearest pixel: cairo's nearest filter on GTK,
// StretchBlt's COLORONCOLOR mode on Windows).
void DrawThroughBitmap(wxDC& dc, const unsigned char* rgb, int width, int rows, const wxPoint& at,
                       int factor) {
  const wxImage image(width, rows, const_cast<unsigned char*>(rgb), true);
  const wxBitmap bitmap(image);
  if (!bitmap.IsOk()) return;
  if (factor == 1) {
    dc.DrawBitmap(bitmap, at, false);
    return;
  }
  wxMemoryDC source;
  source.SelectObjectAsSource(bitmap);
  dc.StretchBlit(at.x, at.y, width * factor, rows * factor, &source, 0, 0, width, rows, wxCOPY,
                 false);
}

#ifdef __WXGTK3__

// Hands the pixels to the screen through cairo (which GTK draws with) in one
// conversion: the toolkit's own way goes through an image, a pixbuf and a
// cairo surface, and sets up a whole device context (fonts, pens,
// transforms) for every strip. Paints the rows onto `cr`, in its current user
// space. False when cairo could not take them (the caller draws them another
// way).
bool PaintWithCairo(cairo_t* cr, const unsigned char* rgb, int width, int rows, const wxPoint& at,
                    int factor) {
  if (!cr) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, rows);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < rows; ++y) {
    const unsigned char* s = rgb + static_cast<size_t>(y) * width * 3;
    auto* d = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x, s += 3) d[x] = (uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2];
  }
  cairo_surface_mark_dirty(surface);
  cairo_save(cr);
  cairo_translate(cr, at.x, at.y);
  if (factor != 1) cairo_scale(cr, factor, factor);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_rectangle(cr, 0, 0, width, rows);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(surface);
  return true;
}

#endif  // __WXGTK3__

}  // namespace

void awxDrawRgbRows(wxDC& dc, const unsigned char* rgb, int width, int rows, const wxPoint& at,
                    int factor) {
  if (!rgb || width <= 0 || rows <= 0 || factor < 1 || !dc.IsOk()) return;
#ifdef __WXGTK3__
  // The device context draws through cairo, with the DC's own mapping and
  // clipping already on the cairo context.
  if (wxGraphicsContext* gc = dc.GetGraphicsContext()) {
    auto* cr = static_cast<cairo_t*>(gc->GetNativeContext());
    if (PaintWithCairo(cr, rgb, width, rows, at, factor)) return;
  }
#endif
  DrawThroughBitmap(dc, rgb, width, rows, at, factor);
}

void awxDrawRgbRowsAtOnce(wxWindow* window, const unsigned char* rgb, int width, int rows,
                          const wxPoint& at, int factor, const wxRect& clip) {
  if (!window || !rgb || width <= 0 || rows <= 0 || factor < 1 || clip.IsEmpty()) return;
#ifdef __WXGTK3__
  // A cairo context on the window itself costs far less than the toolkit's
  // client DC, which is set up anew (fonts, pens, transforms) every time.
  // (GDK deprecates such contexts in favour of drawing frames, which belong
  // to a paint; the toolkit's client DC makes its context the same way.)
  if (GdkWindow* drawable = window->GTKGetDrawingWindow()) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    cairo_t* cr = gdk_cairo_create(drawable);
    G_GNUC_END_IGNORE_DEPRECATIONS
    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
    cairo_clip(cr);
    const bool done = PaintWithCairo(cr, rgb, width, rows, at, factor);
    cairo_destroy(cr);
    if (done) return;
  }
#endif
  wxClientDC dc(window);
  dc.SetClippingRegion(clip);
  DrawThroughBitmap(dc, rgb, width, rows, at, factor);
}
