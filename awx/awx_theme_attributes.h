#pragma once

#include <wx/colour.h>
#include <wx/settings.h>
#include <wx/window.h>

// Gives `window` the font and colours the theme gives it now as its own. A
// window without them asks the theme each time a DC is made for it, which on
// GTK is an expensive style query; for a window painted many times a second
// that adds up. Nothing visible changes, and the children are not affected.
void awxFixThemeAttributes(wxWindow* window);

// What the theme gives a window of the class `Base` by default, asked of the
// theme once per program and class. A window class that returns this from
// its GetDefaultAttributes() override gets the effect of
// awxFixThemeAttributes without a style of its own: on GTK every window
// given its own font or colours gets a style sheet, parsed and applied when
// it is made. For windows made often (a picture window per dump).
template <class Base>
wxVisualAttributes awxThemeAttributesOnce(const Base* window) {
  static const wxVisualAttributes attributes = window->Base::GetDefaultAttributes();
  return attributes;
}

// True while the theme is dark: light text on dark window backgrounds (a dark
// GTK theme, dark mode on Windows). The kit's self-drawn controls keep their
// own light colours in a light theme and take the theme's colours in a dark
// one, where their light gradients and white lists would glare.
bool awxIsDarkTheme();

// The theme's system colour `which`, blended with white by `percent` (0 to
// 100): the lighter shades a dark look is built of.
wxColour awxLightenedSystemColour(wxSystemColour which, int percent);
