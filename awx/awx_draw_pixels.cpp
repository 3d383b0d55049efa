#include "awx/awx_draw_pixels.h"

#include <cstdint>
#include <type_traits>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#ifdef __WXGTK3__
#include "awx/awx_toolkit_symbol.h"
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

// The few calls of cairo (which GTK draws with) and GDK needed to hand the
// pixels to the screen in one conversion: the toolkit's own way goes through
// an image, a pixbuf and a cairo surface, and sets up a whole device context
// (fonts, pens, transforms) for every strip. They are looked up in the
// libraries the toolkit already runs on; the program has no headers of its
// own for them.
struct Cairo {
  using Ctx = void;
  using Surface = void;
  Surface* (*imageSurfaceCreate)(int, int, int) = nullptr;
  unsigned char* (*imageSurfaceGetData)(Surface*) = nullptr;
  int (*imageSurfaceGetStride)(Surface*) = nullptr;
  int (*surfaceStatus)(Surface*) = nullptr;
  void (*surfaceMarkDirty)(Surface*) = nullptr;
  void (*surfaceDestroy)(Surface*) = nullptr;
  void (*save)(Ctx*) = nullptr;
  void (*restore)(Ctx*) = nullptr;
  void (*destroy)(Ctx*) = nullptr;
  void (*rectangle)(Ctx*, double, double, double, double) = nullptr;
  void (*clip)(Ctx*) = nullptr;
  void (*translate)(Ctx*, double, double) = nullptr;
  void (*scale)(Ctx*, double, double) = nullptr;
  void (*setSourceSurface)(Ctx*, Surface*, double, double) = nullptr;
  void* (*getSource)(Ctx*) = nullptr;
  void (*patternSetFilter)(void*, int) = nullptr;
  void (*setOperator)(Ctx*, int) = nullptr;
  void (*fill)(Ctx*) = nullptr;
  Ctx* (*gdkCairoCreate)(void*) = nullptr;  // for a GdkWindow
  bool ok = false;

  static constexpr int kFormatRgb24 = 1;    // CAIRO_FORMAT_RGB24: 32 bits, xRGB
  static constexpr int kFilterNearest = 3;  // CAIRO_FILTER_NEAREST
  static constexpr int kOperatorSource = 1; // CAIRO_OPERATOR_SOURCE

  static const Cairo& Get() {
    static const Cairo found = [] {
      Cairo c;
      auto get = [](auto& fn, const char* name) {
        fn = awxToolkitFunction<std::remove_reference_t<decltype(fn)>>(name);
        return fn != nullptr;
      };
      c.ok = get(c.imageSurfaceCreate, "cairo_image_surface_create") &&
             get(c.imageSurfaceGetData, "cairo_image_surface_get_data") &&
             get(c.imageSurfaceGetStride, "cairo_image_surface_get_stride") &&
             get(c.surfaceStatus, "cairo_surface_status") &&
             get(c.surfaceMarkDirty, "cairo_surface_mark_dirty") &&
             get(c.surfaceDestroy, "cairo_surface_destroy") && get(c.save, "cairo_save") &&
             get(c.restore, "cairo_restore") && get(c.destroy, "cairo_destroy") &&
             get(c.rectangle, "cairo_rectangle") && get(c.clip, "cairo_clip") &&
             get(c.translate, "cairo_translate") && get(c.scale, "cairo_scale") &&
             get(c.setSourceSurface, "cairo_set_source_surface") &&
             get(c.getSource, "cairo_get_source") &&
             get(c.patternSetFilter, "cairo_pattern_set_filter") &&
             get(c.setOperator, "cairo_set_operator") && get(c.fill, "cairo_fill") &&
             get(c.gdkCairoCreate, "gdk_cairo_create");
      return c;
    }();
    return found;
  }
};

// Paints the rows onto `cr`, in its current user space. False when cairo
// could not take them (the caller draws them another way).
bool PaintWithCairo(void* cr, const unsigned char* rgb, int width, int rows, const wxPoint& at,
                    int factor) {
  const Cairo& c = Cairo::Get();
  if (!c.ok || !cr) return false;
  void* surface = c.imageSurfaceCreate(Cairo::kFormatRgb24, width, rows);
  if (!surface) return false;
  if (c.surfaceStatus(surface) != 0) {
    c.surfaceDestroy(surface);
    return false;
  }
  unsigned char* data = c.imageSurfaceGetData(surface);
  const int stride = c.imageSurfaceGetStride(surface);
  for (int y = 0; y < rows; ++y) {
    const unsigned char* s = rgb + static_cast<size_t>(y) * width * 3;
    auto* d = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x, s += 3) d[x] = (uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2];
  }
  c.surfaceMarkDirty(surface);
  c.save(cr);
  c.translate(cr, at.x, at.y);
  if (factor != 1) c.scale(cr, factor, factor);
  c.setSourceSurface(cr, surface, 0, 0);
  c.patternSetFilter(c.getSource(cr), Cairo::kFilterNearest);
  c.setOperator(cr, Cairo::kOperatorSource);
  c.rectangle(cr, 0, 0, width, rows);
  c.fill(cr);
  c.restore(cr);
  c.surfaceDestroy(surface);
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
    if (PaintWithCairo(gc->GetNativeContext(), rgb, width, rows, at, factor)) return;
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
  const Cairo& c = Cairo::Get();
  if (void* drawable = c.ok ? window->GTKGetDrawingWindow() : nullptr) {
    if (void* cr = c.gdkCairoCreate(drawable)) {
      c.rectangle(cr, clip.x, clip.y, clip.width, clip.height);
      c.clip(cr);
      const bool done = PaintWithCairo(cr, rgb, width, rows, at, factor);
      c.destroy(cr);
      if (done) return;
    }
  }
#endif
  wxClientDC dc(window);
  dc.SetClippingRegion(clip);
  DrawThroughBitmap(dc, rgb, width, rows, at, factor);
}
