#include "awx/awx_classic_scroll_bars.h"

#ifdef __WXGTK3__
#include "awx/awx_toolkit_symbol.h"

namespace {

constexpr const char* kOverlaySetting = "gtk-overlay-scrolling";

// Classic bars as the program's own setting, where this GTK has that setting.
// Set by the program, it outranks the desktop's choice and settings files.
void MakeClassicTheSetting() {
  using GetDefault = void* (*)();
  using FindProperty = void* (*)(void*, const char*);
  using Set = void (*)(void*, const char*, ...);
  const auto getDefault = awxToolkitFunction<GetDefault>("gtk_settings_get_default");
  const auto findProperty = awxToolkitFunction<FindProperty>("g_object_class_find_property");
  const auto set = awxToolkitFunction<Set>("g_object_set");
  if (!getDefault || !findProperty || !set) return;
  void* settings = getDefault();
  if (!settings) return;
  // A GObject starts with its class: asking the class first keeps an older
  // GTK without the setting from warning about an unknown property.
  void* settingsClass = *static_cast<void**>(settings);
  if (!findProperty(settingsClass, kOverlaySetting)) return;
  set(settings, kOverlaySetting, 0, static_cast<void*>(nullptr));
}

}  // namespace
#endif

void awxUseClassicScrollBars(wxWindow* window) {
#ifdef __WXGTK3__
  static const bool settingMade = (MakeClassicTheSetting(), true);
  (void)settingMade;
  // The window's own switch: on its own where GTK has no such setting; with
  // the setting in place it finds nothing to rebuild.
  using SetOverlay = void (*)(void*, int);
  using GetType = unsigned long (*)();
  using IsA = int (*)(void*, unsigned long);
  static const auto setOverlay =
      awxToolkitFunction<SetOverlay>("gtk_scrolled_window_set_overlay_scrolling");
  static const auto scrolledType = awxToolkitFunction<GetType>("gtk_scrolled_window_get_type");
  static const auto isA = awxToolkitFunction<IsA>("g_type_check_instance_is_a");
  void* widget = window->GetHandle();
  if (setOverlay && scrolledType && isA && widget && isA(widget, scrolledType()))
    setOverlay(widget, 0);
#else
  (void)window;
#endif
}
