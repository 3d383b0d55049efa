#pragma once

#include <functional>

#include <wx/datetime.h>
#include <wx/image.h>
#include <wx/string.h>

#include "base/name_template.h"
#include "settings/picture_settings.h"

class ImageWindow;

// The file types Save As offers, in the order of the dialog's type list:
// PNG first (lossless and small), then BMP and JPEG.
struct SaveFileType {
  const char* extension;       // the one a name typed without any gets
  const char* otherExtension;  // also accepted, or null
  wxBitmapType type;
};
const SaveFileType* SaveFileTypes();
constexpr int kSaveFileTypeCount = 3;

// The type of a format of the picture settings (same order).
const SaveFileType& SaveFileTypeOf(PictureFileFormat format);

// The type list for the save dialog, one entry per SaveFileTypes() entry.
wxString SaveFileWildcard();

// The type whose extension `extension` is (any case); null when Save As
// writes no such type.
const SaveFileType* FindSaveFileType(const wxString& extension);

// The user's words for the types Save As can write, with their extensions.
wxString SaveFileTypeNames();

// A file name for a picture taken at `when` that `taken` does not report as
// existing: "trv-YYYY-MM-DD-HHMMSS.png", or that with "-2", "-3", ... before
// the extension when the plainer names are taken.
wxString ProposeSaveFileName(const wxDateTime& when,
                             const std::function<bool(const wxString& name)>& taken);

// The same by a name template (see base/name_template.h): the stem for
// `fields`, ".extension", and a number added until `taken` reports the name
// free.
wxString ProposeSaveFileName(const NameFields& fields, const wxString& nameTemplate,
                             const wxString& extension,
                             const std::function<bool(const wxString& name)>& taken);

// The template's fields for `image`: its number, size and port, and the time
// its dump ended (`fallback` for a picture that has none).
NameFields NameFieldsFor(const ImageWindow& image, const wxDateTime& fallback);

// What is wrong with a file-name template, for the user (the settings page,
// "-t"); empty when nothing is.
wxString NameTemplateProblem(const wxString& nameTemplate);
