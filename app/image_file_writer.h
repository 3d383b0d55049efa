#pragma once

#include <wx/image.h>
#include <wx/string.h>

// Writes `image` to `path` in the format its extension names (bmp, jpg,
// png, ... as far as an image handler knows it). The picture is encoded into
// a temporary file in the same directory and then renamed over the target,
// so a failed write leaves any existing file at `path` untouched. A symbolic
// link at `path` keeps pointing where it did: the file it names is replaced.
// Returns false with a reason for the user in *error.
bool WriteImageFile(const wxImage& image, const wxString& path, wxString* error);
