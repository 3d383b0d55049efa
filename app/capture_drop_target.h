#pragma once

#include <functional>

#include <wx/dnd.h>

class wxEvtHandler;

// Files dropped on the main frame are opened as File > Open opens them
// (pictures and captured streams): `open` gets them once the drop has
// finished (reading may open windows and message boxes, which must not
// happen inside the toolkit's drop handling). A picture dragged out of its
// window and let go over the frame again is left out: it is open already.
class CaptureDropTarget : public wxFileDropTarget {
 public:
  // `owner` (the frame) runs `open` after the drop; it outlives the target.
  CaptureDropTarget(wxEvtHandler* owner, std::function<void(const wxArrayString&)> open)
      : owner_(owner), open_(std::move(open)) {}

  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

 private:
  wxEvtHandler* owner_;
  std::function<void(const wxArrayString&)> open_;
};
