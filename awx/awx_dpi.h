#pragma once

// Pictures and fonts that follow a window's DPI. The kit's XPM pictures come
// in up to three sizes (the usual one, 1.5 and 2 times that); a bundle of
// them hands out the size a window's DPI asks for, and scales the nearest one
// for a DPI in between.

#include <wx/bmpbndl.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/window.h>

// A bundle of the XPM pictures given (any but the first may be null), with
// their masks turned into alpha so that a scaled picture keeps clean edges.
// Empty when `normal` is null.
wxBitmapBundle awxPictures(const char* const* normal, const char* const* larger = nullptr,
                           const char* const* largest = nullptr);

// The picture of `pictures` for `window`'s DPI: its default size scaled from
// DIP to the window's pixels (the default size itself where pixels are
// DIP, as on GTK). An invalid bitmap for an empty bundle.
wxBitmap awxPictureFor(const wxBitmapBundle& pictures, const wxWindow* window);

// `font` for drawing on `dc` so that its text has the size it has on
// `window`: on MSW a memory device context fits every font to its own
// resolution, 96 dpi, whatever the window's DPI; elsewhere the font itself.
wxFont awxFontFor(const wxFont& font, const wxWindow* window, const wxDC& dc);
