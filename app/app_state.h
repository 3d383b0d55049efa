#pragma once

#include <cstdint>
#include <wx/string.h>

#include "settings/connection_settings.h"
#include "settings/picture_settings.h"

// Process-wide values of one run. Start-up sets them; the main frame and the
// settings dialog read them.

// The connection record edited by the settings dialog and used to open the port.
ConnectionSettings& TheConnectionSettings();

// How pictures are saved: auto-save, its folder ("-s DIR"), the file-name
// template ("-t TEMPLATE", default kDefaultNameTemplate) and the format.
PictureSettings& ThePictureSettings();

// "-c" clears it (classic theme); nothing else consults it.
extern int g_themeFlag;
// "-d" sets it; nothing else consults it.
extern unsigned char g_debugFlag;
// "-D n": the value 1 adds the About page to the settings dialog.
extern int32_t g_aboutPageValue;
// The help book the main frame loads; empty until start-up sets it.
extern wxString g_helpBookPath;
// "-p PORT": the port name given on the command line (empty when none); the
// port search offers it too.
extern wxString g_portOption;
