#pragma once

#include <vector>

#include <wx/window.h>

#include "settings/connection_settings.h"
#include "settings/picture_page.h"
#include "settings/picture_settings.h"

// Runs the settings dialog modally over `parent` for `settings`. The port
// search over `portCandidates` runs first; `aboutPage` adds the About page.
// When `editable` is false (the port is open) the
// Connection page is disabled and shows the stored port. True when the user
// pressed OK: `settings` then holds the chosen port name and older-model flag
// (the baud rate is left alone). False otherwise, with `settings` untouched.
// With `pictures` the dialog has a Pictures page after the Connection page;
// OK writes it back too (Cancel leaves it untouched), and is refused with a
// message while the page's values cannot be used (`checkTemplate` judges the
// file-name template). OK makes a missing auto-save folder (with the
// folders above it), and is refused with the reason when that fails.
bool ShowSettingsDialog(wxWindow* parent, ConnectionSettings& settings, bool editable,
                        bool aboutPage, const std::vector<wxString>& portCandidates,
                        PictureSettings* pictures = nullptr,
                        const NameTemplateCheck& checkTemplate = {});
