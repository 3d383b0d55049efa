#include "awx/awx_classic_scroll_bars.h"

#ifdef __WXGTK3__
#include <gtk/gtk.h>

namespace {

constexpr const char* kOverlaySetting = "gtk-overlay-scrolling";

// Classic bars as the program's own setting, where this GTK has that setting.
// Set by the program, it outranks the desktop's choice and settings files.
void MakeClassicTheSetting() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  // Asking the class first keeps a GTK older than its headers, without the
  // setting, from warning about an unknown property.
  if (!g_object_class_find_property(G_OBJECT_GET_CLASS(settings), kOverlaySetting)) return;
  g_object_set(settings, kOverlaySetting, FALSE, nullptr);
}

}  // namespace
#endif

void awxUseClassicScrollBars(wxWindow* window) {
#ifdef __WXGTK3__
  static const bool settingMade = (MakeClassicTheSetting(), true);
  (void)settingMade;
  // The window's own switch: on its own where GTK has no such setting; with
  // the setting in place it finds nothing to rebuild.
  GtkWidget* widget = window->GetHandle();
  if (widget && GTK_IS_SCROLLED_WINDOW(widget))
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
#else
  (void)window;
#endif
}
