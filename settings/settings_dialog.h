#pragma once

#include <vector>

#include <wx/window.h>

#include "settings/connection_settings.h"

// Runs the settings dialog modally over `parent` for `settings`. The port
// search over `portCandidates` runs first; `aboutPage` adds the About page.
// When `editable` is false (the port is open) the
// Connection page is disabled and shows the stored port. True when the user
// pressed OK: `settings` then holds the chosen port name and older-model flag
// (the baud rate is left alone). False otherwise, with `settings` untouched.
bool ShowSettingsDialog(wxWindow* parent, ConnectionSettings& settings, bool editable,
                        bool aboutPage, const std::vector<wxString>& portCandidates);
