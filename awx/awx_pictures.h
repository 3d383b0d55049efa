#pragma once

// Pictures that follow a window's DPI. The kit's XPM pictures come in up to
// three sizes (the usual one, 1.5 and 2 times that); a bundle of them hands
// out the size a window's DPI asks for, and scales the nearest one for a DPI
// in between.

#include <wx/bmpbndl.h>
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
