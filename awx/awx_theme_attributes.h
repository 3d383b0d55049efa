#pragma once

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
