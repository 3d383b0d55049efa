/*
 * Writes a picture as a PNG into a temporary folder of this process, then offers that file's path
 * for drag and drop. Each drag records the folder in a global object, whose destructor deletes it
 * with its contents at exit.
 */
#include "app/picture_drag.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <wx/dataobj.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "imagefile/image_file_writer.h"

namespace {

// Removes the files dragged out, and their folder, when the program ends.
struct DragOutCleanup {
  std::string folder;
  ~DragOutCleanup() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, as an exception leaving a
    // destructor would end the program. The folder is empty when nothing was dragged.
    if (!folder.empty()) std::filesystem::remove_all(std::filesystem::u8path(folder), ignored);
  }
};
DragOutCleanup g_dragOutCleanup;

}  // namespace

wxString PictureDragFolder() {
  static const wxString folder = wxFileName(wxFileName::GetTempDir(),
                                            wxString::Format("grabix-drag-%lu", wxGetProcessId()))
                                     .GetFullPath();
  return folder;
}

wxDragResult DragPictureOut(const wxImage& picture, const wxString& title, wxWindow* source) {
  if (!picture.IsOk()) return wxDragNone;
  const wxString folder = PictureDragFolder();
  {
    wxLogNull quiet;  // a folder that cannot be made shows as a failed write
    if (!wxDirExists(folder)) wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  }
  // Recorded before the write, so a folder left by a failed write is removed too.
  g_dragOutCleanup.folder = folder.utf8_string();
  // Characters a file name cannot hold become "_".
  wxString name = wxFileName(title).GetName();
  const wxString forbidden = "\\/:*?\"<>|";
  for (wxString::iterator it = name.begin(); it != name.end(); ++it) {
    const wxUniChar c = *it;
    if (forbidden.Find(c) != wxNOT_FOUND || c.GetValue() < 32) *it = '_';
  }
  if (name.empty()) name = "picture";
  const wxString path = wxFileName(folder, name, "png").GetFullPath();
  wxString error;
  if (!WriteImageFile(picture, path, &error, wxBITMAP_TYPE_PNG, ExistingImageFile::kReplace)) {
    wxLogWarning(_("The picture could not be written for dragging:\n%s"), error);
    return wxDragError;
  }
  wxFileDataObject data;
  data.AddFile(path);
  wxDropSource drag(data, source);
  // Only copying is offered, so a target is not invited to move the file away.
  return drag.DoDragDrop(wxDrag_CopyOnly);
}
