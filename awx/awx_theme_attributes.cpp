/*
 * Pins a window's current font and colours, and reads the system theme afresh on each query.
 */
#include "awx/awx_theme_attributes.h"

#include <wx/settings.h>

void awxFixThemeAttributes(wxWindow* window) {
  if (!window) return;
  window->SetOwnFont(window->GetFont());
  window->SetOwnForegroundColour(window->GetForegroundColour());
  window->SetOwnBackgroundColour(window->GetBackgroundColour());
}

bool awxIsDarkTheme() { return wxSystemSettings::GetAppearance().IsDark(); }

wxColour awxLightenedSystemColour(wxSystemColour which, int percent) {
  // ChangeLightness leaves a colour alone at 100 and gives white at 200, so 30 percent passes 130.
  return wxSystemSettings::GetColour(which).ChangeLightness(100 + percent);
}
