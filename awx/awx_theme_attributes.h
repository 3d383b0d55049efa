#pragma once

#include <wx/window.h>

// Gives `window` the font and colours the theme gives it now as its own. A
// window without them asks the theme each time a DC is made for it, which on
// GTK is an expensive style query; for a window painted many times a second
// that adds up. Nothing visible changes, and the children are not affected.
void awxFixThemeAttributes(wxWindow* window);
