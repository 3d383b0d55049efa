#pragma once

#include <wx/arrstr.h>

struct AppContext;
class ReceiveStatusBar;
class wxMDIParentFrame;
class wxWindow;

// What opening files gave, for the user: a line per capture file that held
// dumps ("capture.log: 2 pictures, 1 incomplete, 1 broken frame"), and a
// problem per file that could not be read, held no dump or found no room.
struct CaptureOpening {
  wxArrayString summary;
  wxArrayString problems;
};

// Asks for files to open, pictures and captures alike, with a dialog over
// `owner` that starts in *folder; the folder of the files chosen goes back
// there. Empty when none were.
wxArrayString AskForFilesToOpen(wxWindow* owner, wxString* folder);

// Opens each of `paths` in picture windows of `frame`: a picture file (PNG,
// BMP or JPEG by its content, see app/picture_file_opening.h) as its picture,
// saved; any other file as a captured stream, decoded as if it arrived on the
// line (see FeedCaptureFile), each through a receiver of its own, so that
// nothing of one file carries over into the next, nor into the dump the line
// may be delivering meanwhile. The pictures count against the budget of
// `context`; those of captures take their numbers from its counter, as those
// from the line do.
CaptureOpening OpenFilesInto(wxMDIParentFrame* frame, ReceiveStatusBar* statusBar,
                             AppContext& context, const wxArrayString& paths);
