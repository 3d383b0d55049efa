/*
 * Lets the user pick files and turns each into picture windows, gathering texts for the caller to
 * show. OpenFilesInto asks PictureFileTypeOf about each path: a known bitmap type goes to
 * OpenPictureFile, the rest to a fresh ReceiveSession fed by FeedCaptureFile. A file that fails
 * adds a problem line and the loop goes on to the next.
 */
#include "app/capture_opening.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "app/capture_file.h"
#include "app/picture_file_opening.h"
#include "app/receive_session.h"

wxArrayString AskForFilesToOpen(wxWindow* owner, wxString* folder) {
  wxFileDialog dialog(
      owner, _("Open files"), *folder, wxString(),
      _("All supported files|*.png;*.bmp;*.jpg;*.jpeg;*.txt;*.log;*.cap;*.raw|"
        "Pictures (*.png;*.bmp;*.jpg;*.jpeg)|*.png;*.bmp;*.jpg;*.jpeg|"
        "Captures (*.txt;*.log;*.cap;*.raw)|*.txt;*.log;*.cap;*.raw|"
        "All files|*"),
      wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
  wxArrayString paths;
  if (dialog.ShowModal() != wxID_OK) return paths;
  dialog.GetPaths(paths);
  // The first path stands for the whole choice. A cancelled dialog has returned above, so *folder
  // then keeps its value.
  if (!paths.empty()) *folder = wxFileName(paths[0]).GetPath();
  return paths;
}

namespace {

void OpenCaptureFile(wxMDIParentFrame* frame, ReceiveStatusBar* statusBar, AppContext& context,
                     const wxString& path, CaptureOpening& opening) {
  ReceiveSession capture(frame, statusBar, context);
  capture.SetSource(wxFileName(path).GetFullName());
  const CaptureFileResult result = FeedCaptureFile(path, capture);
  const int32_t windows = result.pictures + result.incomplete;
  if (!result.readable) {
    opening.problems.push_back(wxString::Format(_("%s cannot be read: %s"), path, result.error));
    // A read error midway can leave windows from the part read before it; such a file gets a
    // problem line and a summary line as well.
    if (windows == 0) return;
  }
  // Broken frames without a window still show that the file held dumps, so it is summed up below
  // with 0 pictures instead.
  if (windows == 0 && result.brokenFrames == 0) {
    opening.problems.push_back(wxString::Format(_("%s holds no screen dump."), path));
    return;
  }
  wxString line = wxString::Format(wxPLURAL("%s: %d picture", "%s: %d pictures", result.pictures),
                                   wxFileName(path).GetFullName(), result.pictures);
  if (result.incomplete > 0) line += wxString::Format(_(", %d incomplete"), result.incomplete);
  if (result.brokenFrames > 0) {
    line += wxString::Format(wxPLURAL(", %d broken frame", ", %d broken frames", result.brokenFrames),
                             result.brokenFrames);
  }
  if (result.cutOff) line += _(", the last dump is cut off");
  opening.summary.push_back(line);
}

}  // namespace

CaptureOpening OpenFilesInto(wxMDIParentFrame* frame, ReceiveStatusBar* statusBar,
                             AppContext& context, const wxArrayString& paths) {
  CaptureOpening opening;
  for (const wxString& path : paths) {
    const wxBitmapType type = PictureFileTypeOf(path);
    if (type == wxBITMAP_TYPE_INVALID) {
      OpenCaptureFile(frame, statusBar, context, path, opening);
      continue;
    }
    wxString problem;
    if (!OpenPictureFile(frame, context, path, type, &problem)) opening.problems.push_back(problem);
  }
  return opening;
}
