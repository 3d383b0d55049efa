/*
 * Keeps the program's shared settings and option values; each settings record is built on the
 * first call and returned by reference, so callers all edit the same one.
 */
#include "app/app_state.h"

#include "app/name_template.h"

ConnectionSettings& TheConnectionSettings() {
  static ConnectionSettings settings;
  return settings;
}

PictureSettings& ThePictureSettings() {
  static PictureSettings settings = [] {
    PictureSettings s;
    s.nameTemplate = kDefaultNameTemplate;
    return s;
  }();
  return settings;
}

int g_themeFlag = 1;
unsigned char g_debugFlag = 0;
int32_t g_aboutPageValue = 0;
wxString g_helpBookPath;
wxString g_portOption;
