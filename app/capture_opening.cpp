#include "app/capture_opening.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "app/capture_file.h"
#include "app/receive_session.h"

wxArrayString AskForCaptureFiles(wxWindow* owner, wxString* folder) {
  wxFileDialog dialog(owner, _("Open capture files"), *folder, wxString(),
                      _("Capture files (*.txt;*.log;*.cap;*.raw)|*.txt;*.log;*.cap;*.raw|"
                        "All files|*"),
                      wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
  wxArrayString paths;
  if (dialog.ShowModal() != wxID_OK) return paths;
  dialog.GetPaths(paths);
  if (!paths.empty()) *folder = wxFileName(paths[0]).GetPath();
  return paths;
}

CaptureOpening OpenCaptureFilesInto(wxMDIParentFrame* frame, ReceiveStatusBar* statusBar,
                                    AppContext& context, const wxArrayString& paths) {
  CaptureOpening opening;
  for (const wxString& path : paths) {
    ReceiveSession capture(frame, statusBar, context);
    capture.SetSource(wxFileName(path).GetFullName());
    const CaptureFileResult result = FeedCaptureFile(path, capture);
    if (!result.readable) {
      opening.problems.push_back(wxString::Format(_("%s cannot be read: %s"), path, result.error));
      if (result.pictures == 0) continue;
    }
    if (result.pictures == 0 && result.brokenFrames == 0) {
      opening.problems.push_back(wxString::Format(_("%s holds no screen dump."), path));
      continue;
    }
    wxString line = wxString::Format(wxPLURAL("%s: %d picture", "%s: %d pictures", result.pictures),
                                     wxFileName(path).GetFullName(), result.pictures);
    if (result.brokenFrames > 0) {
      line += wxString::Format(wxPLURAL(", %d broken frame", ", %d broken frames", result.brokenFrames),
                               result.brokenFrames);
    }
    if (result.cutOff) line += _(", the last dump is cut off");
    opening.summary.push_back(line);
  }
  return opening;
}
