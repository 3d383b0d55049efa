#include "app/save_file_name.h"

#include <wx/intl.h>

namespace {

const SaveFileType kTypes[kSaveFileTypeCount] = {
    {"png", nullptr, wxBITMAP_TYPE_PNG},
    {"bmp", nullptr, wxBITMAP_TYPE_BMP},
    {"jpg", "jpeg", wxBITMAP_TYPE_JPEG},
};

}  // namespace

const SaveFileType* SaveFileTypes() { return kTypes; }

wxString SaveFileWildcard() {
  return _("PNG files (*.png)|*.png|BMP files (*.bmp)|*.bmp|JPEG files (*.jpg;*.jpeg)|*.jpg;*.jpeg");
}

const SaveFileType* FindSaveFileType(const wxString& extension) {
  for (const SaveFileType& t : kTypes) {
    if (extension.IsSameAs(t.extension, false) ||
        (t.otherExtension && extension.IsSameAs(t.otherExtension, false)))
      return &t;
  }
  return nullptr;
}

wxString SaveFileTypeNames() { return _("PNG (.png), BMP (.bmp) or JPEG (.jpg, .jpeg)"); }

wxString ProposeSaveFileName(const wxDateTime& when,
                             const std::function<bool(const wxString& name)>& taken) {
  // Digits only, never through the locale: the name must not change with
  // the language.
  const wxString stem = wxString::Format(
      "trv-%04d-%02d-%02d-%02d%02d%02d", when.GetYear(), static_cast<int>(when.GetMonth()) + 1,
      static_cast<int>(when.GetDay()), static_cast<int>(when.GetHour()),
      static_cast<int>(when.GetMinute()), static_cast<int>(when.GetSecond()));
  wxString name = stem + ".png";
  // Two pictures saved within one second, or a folder someone filled with
  // our names before: count on until a name is free.
  for (int n = 2; taken(name); ++n) name = wxString::Format("%s-%d.png", stem, n);
  return name;
}
