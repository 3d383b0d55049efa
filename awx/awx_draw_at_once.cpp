#include "awx/awx_draw_at_once.h"

#include <wx/utils.h>

bool awxCanDrawAtOnce(const wxWindow* window) {
  if (!window || !window->IsShownOnScreen()) return false;
#if defined(__WXGTK__) && defined(__UNIX__)
  // Drawing outside a paint reaches the screen on X11 only. The display
  // does not change while the program runs.
  static const bool x11 = wxGetDisplayInfo().type == wxDisplayX11;
  return x11;
#else
  return true;
#endif
}
