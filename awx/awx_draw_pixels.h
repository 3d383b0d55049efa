#pragma once

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

// Drawing rows of packed RGB pixels (3 bytes a pixel, `width` pixels a row,
// rows one after the other) without making a bitmap of them first, each
// pixel as a sharp block of `factor` x `factor` screen pixels (nearest
// pixel, never blended). `at` is where the first row's first pixel goes.

// Whether the rows reach the screen without a bitmap made of them (on GTK,
// through cairo). Elsewhere every call makes a bitmap of the rows first, and
// a picture drawn often is better kept as a bitmap of its own.
#ifdef __WXGTK3__
constexpr bool kAwxRgbRowsDrawnDirectly = true;
#else
constexpr bool kAwxRgbRowsDrawnDirectly = false;
#endif

// Onto `dc`, within its clipping region.
void awxDrawRgbRows(wxDC& dc, const unsigned char* rgb, int width, int rows, const wxPoint& at,
                    int factor);

// Straight onto `window`'s client area, outside its paint handler, limited
// to `clip` (client coordinates). For windows that awxCanDrawAtOnce allows.
void awxDrawRgbRowsAtOnce(wxWindow* window, const unsigned char* rgb, int width, int rows,
                          const wxPoint& at, int factor, const wxRect& clip);
