#pragma once

#include <wx/window.h>

// Whether `window` can be drawn on outside its paint handler, with the
// result on the screen at once: it is shown on the screen, and the platform
// draws such output (X11 and Windows do; a Wayland display does not).
bool awxCanDrawAtOnce(const wxWindow* window);
