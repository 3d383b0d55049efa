/*
 * Fits pictures and fonts to a window's DPI. awxPictures bundles the XPM sizes, awxPictureFor
 * takes the bitmap for one window from such a bundle, and awxFontFor corrects a font for the
 * context it is drawn on.
 */
#include "awx/awx_dpi.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/vector.h>

wxBitmapBundle awxPictures(const char* const* normal, const char* const* larger,
                           const char* const* largest) {
  wxVector<wxBitmap> bitmaps;
  for (const char* const* xpm : {normal, larger, largest}) {
    if (!xpm) continue;
    wxImage image(xpm);
    if (!image.IsOk()) continue;
    // A mask would be scaled as a colour and fringe the edges.
    image.InitAlpha();
    bitmaps.push_back(wxBitmap(image));
  }
  if (!normal) return wxBitmapBundle();
  return wxBitmapBundle::FromBitmaps(bitmaps);
}

wxFont awxFontFor(const wxFont& font, const wxWindow* window, const wxDC& dc) {
  wxFont sized(font);
#ifdef __WXMSW__
  const int dcPpi = dc.GetPPI().y;
  const int windowDpi = window ? window->GetDPI().y : 0;
  // An 8 point font for a window at 144 DPI, drawn on a context at 96, becomes 8 * 144 / 96 = 12
  // points.
  if (sized.IsOk() && dcPpi > 0 && windowDpi > 0 && dcPpi != windowDpi)
    sized.SetFractionalPointSize(sized.GetFractionalPointSize() * windowDpi / dcPpi);
#else
  (void)window;
  (void)dc;
#endif
  return sized;
}

wxBitmap awxPictureFor(const wxBitmapBundle& pictures, const wxWindow* window) {
  if (!pictures.IsOk()) return wxNullBitmap;
  const wxSize size = pictures.GetDefaultSize();
  return pictures.GetBitmap(window ? window->FromDIP(size) : size);
}
