#pragma once

#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/string.h>

class wxWindow;

// Drags `picture` (as its window shows it, at its own size) out of `source`
// as a PNG file to a file manager or an editor. The file is named after
// `title` (a picture's counter, or the name it was saved under) and written
// first, into PictureDragFolder(); it stays until the program ends, since the
// target may read it any time after the drop. Returns what the target did
// (wxDragError when the file could not be written).
wxDragResult DragPictureOut(const wxImage& picture, const wxString& title, wxWindow* source);

// The folder of the files dragged out; removed with them at exit.
wxString PictureDragFolder();
