#pragma once

#include <wx/window.h>

// Gives the scrolled window `window` classic scroll bars: they show when the
// content is larger than the window and stay put, instead of GTK's overlay
// bars that fade in and out over the content (every step of that animation
// repaints the whole window). Elsewhere scroll bars are classic already.
//
// On GTK the first call also makes classic bars the program's setting, so
// that every scrolled window made after it is built with them. Switching a
// window that is already on screen from overlay to classic bars takes its
// scroll bars down and builds them again, and taking GTK windows down costs
// more the more windows the program has open: done once per picture, that
// made each new picture slower than the one before.
void awxUseClassicScrollBars(wxWindow* window);
