#pragma once

#include <wx/arrstr.h>

struct AppContext;
class ReceiveStatusBar;
class wxMDIParentFrame;
class wxWindow;

// What opening capture files gave, for the user: a line per file that held
// dumps ("capture.log: 2 pictures, 1 broken frame"), and a problem per file
// that could not be read or held no dump.
struct CaptureOpening {
  wxArrayString summary;
  wxArrayString problems;
};

// Asks for capture files with a dialog over `owner` that starts in *folder;
// the folder of the files chosen goes back there. Empty when none were.
wxArrayString AskForCaptureFiles(wxWindow* owner, wxString* folder);

// Decodes the captured streams in `paths` into picture windows of `frame` as
// if they arrived on the line (see FeedCaptureFile), each through a receiver
// of its own, so that nothing of one file carries over into the next, nor
// into the dump the line may be delivering meanwhile. The pictures count
// against the budget of `context` and take their numbers from its counter,
// as those from the line do.
CaptureOpening OpenCaptureFilesInto(wxMDIParentFrame* frame, ReceiveStatusBar* statusBar,
                                    AppContext& context, const wxArrayString& paths);
