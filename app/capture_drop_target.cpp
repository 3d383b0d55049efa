/*
 * Leaves out dropped files that lie directly in PictureDragFolder() and queues the rest on the
 * owner.
 */
#include "app/capture_drop_target.h"

#include <wx/event.h>
#include <wx/filename.h>

#include "app/picture_drag.h"

bool CaptureDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
  wxArrayString captures;
  for (const wxString& file : files) {
    if (wxFileName(file).GetPath() != PictureDragFolder()) captures.push_back(file);
  }
  if (captures.empty()) return false;
  // Holds copies, since the lambda runs after this call has returned.
  owner_->CallAfter([open = open_, captures] { open(captures); });
  return true;
}
