/*
 * Reads each effective attribute and stores it back through the non-inheriting SetOwn setters.
 */
#include "awx/awx_theme_attributes.h"

void awxFixThemeAttributes(wxWindow* window) {
  if (!window) return;
  window->SetOwnFont(window->GetFont());
  window->SetOwnForegroundColour(window->GetForegroundColour());
  window->SetOwnBackgroundColour(window->GetBackgroundColour());
}
