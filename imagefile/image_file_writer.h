#pragma once

#include <string>
#include <utility>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

#include "imagefile/whole_file.h"

// Picture files from the toolkit's images (Save As in the program).

// Writes `image` to `path` in the format `type` names, or with
// wxBITMAP_TYPE_ANY in the format the path's extension names (bmp, jpg, png,
// ... as far as an image handler knows it). The picture is encoded into a
// temporary file in the same directory, flushed to the disk and then renamed
// over the target, so a failed write leaves any existing file at `path`
// untouched and no temporary file behind.
// Returns false with a reason for the user in *error.
bool WriteImageFile(const wxImage& image, const wxString& path, wxString* error,
                    wxBitmapType type = wxBITMAP_TYPE_ANY,
                    ExistingImageFile existing = ExistingImageFile::kUpdate,
                    const ImageFileText& text = {});

// The same, with the path in the file system's own bytes, as a command line
// gives it: no name is lost to a conversion through the locale. On Windows,
// whose file names are UTF-16, the bytes are read as UTF-8.
bool WriteImageFile(const wxImage& image, const std::string& path, wxString* error,
                    wxBitmapType type = wxBITMAP_TYPE_ANY,
                    ExistingImageFile existing = ExistingImageFile::kUpdate,
                    const ImageFileText& text = {});
