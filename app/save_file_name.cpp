/*
 * Turns a picture's origin, size and time into a file name to propose, and keeps the table of
 * types that saving can write. The type lookups all read that one table, while names pass through
 * NameFields: filled from a time or an image, expanded by the template, then tried against the
 * caller's `taken` test. Text crosses to the template code as UTF-8 and back.
 */
#include "app/save_file_name.h"

#include <wx/intl.h>

#include "app/image_window.h"

namespace {

// The order is a contract: SaveFileTypeOf indexes by the format's number, and the patterns in
// SaveFileWildcard follow the same sequence. Extensions have no dot.
const SaveFileType kTypes[kSaveFileTypeCount] = {
    {"png", nullptr, wxBITMAP_TYPE_PNG},
    {"bmp", nullptr, wxBITMAP_TYPE_BMP},
    {"jpg", "jpeg", wxBITMAP_TYPE_JPEG},
};

}  // namespace

const SaveFileType* SaveFileTypes() { return kTypes; }

const SaveFileType& SaveFileTypeOf(PictureFileFormat format) {
  const int index = static_cast<int>(format);
  // A number outside 0 to 2 gives entry 0, PNG, instead of reading past the table.
  return kTypes[index >= 0 && index < kSaveFileTypeCount ? index : 0];
}

wxString SaveFileWildcard() {
  return _("PNG files (*.png)|*.png|BMP files (*.bmp)|*.bmp|JPEG files (*.jpg;*.jpeg)|*.jpg;*.jpeg");
}

const SaveFileType* FindSaveFileType(const wxString& extension) {
  for (const SaveFileType& t : kTypes) {
    // The false makes the comparison ignore case, so "JPEG" finds the jpg entry through its second
    // extension, but ".png" with its dot finds nothing.
    if (extension.IsSameAs(t.extension, false) ||
        (t.otherExtension && extension.IsSameAs(t.otherExtension, false)))
      return &t;
  }
  return nullptr;
}

wxString SaveFileTypeNames() { return _("PNG (.png), BMP (.bmp) or JPEG (.jpg, .jpeg)"); }

namespace {

void SetTime(NameFields& fields, const wxDateTime& when) {
  fields.year = when.GetYear();
  // wxDateTime counts months from 0, so January becomes 1.
  fields.month = static_cast<int>(when.GetMonth()) + 1;
  fields.day = when.GetDay();
  fields.hour = when.GetHour();
  fields.minute = when.GetMinute();
  fields.second = when.GetSecond();
}

}  // namespace

wxString ProposeSaveFileName(const wxDateTime& when,
                             const std::function<bool(const wxString& name)>& taken) {
  // Only the time is filled in, which is all this fixed template uses.
  NameFields fields;
  SetTime(fields, when);
  return ProposeSaveFileName(fields, "trv-{date}-{time}", "png", taken);
}

wxString ProposeSaveFileName(const NameFields& fields, const wxString& nameTemplate,
                             const wxString& extension,
                             const std::function<bool(const wxString& name)>& taken) {
  // Names are built as UTF-8, the file system's encoding here and the one
  // wxString converts from without loss on Windows.
  const std::string stem = ExpandNameTemplate(std::string(nameTemplate.utf8_str()), fields);
  return wxString::FromUTF8(
      FreeFileName(stem, std::string(extension.utf8_str()), [&taken](const std::string& name) {
        return taken(wxString::FromUTF8(name.c_str()));
      }).c_str());
}

NameFields NameFieldsFor(const ImageWindow& image, const wxDateTime& fallback) {
  const PictureOrigin& origin = image.GetOrigin();
  NameFields fields;
  fields.number = origin.number;
  // SetTime needs a valid time, hence the fallback for a picture without one.
  SetTime(fields, origin.received.IsValid() ? origin.received : fallback);
  fields.width = image.GetPicture().Width();
  fields.height = image.GetPicture().Height();
  fields.bitsPerPixel = image.GetPicture().BitsPerPixel();
  fields.port = std::string(origin.port.utf8_str());
  return fields;
}

wxString NameTemplateProblem(const wxString& nameTemplate) {
  const std::string unknown = UnknownNameField(std::string(nameTemplate.utf8_str()));
  if (unknown.empty()) return wxString();
  return wxString::Format(_("The file name template has an unknown field %s.\nKnown fields: "
                            "{n} {n:4} {date} {time} {w} {h} {b} {port}"),
                          wxString::FromUTF8(unknown.c_str()));
}
