#pragma once

#include <cstdint>

#include <wx/gdicmn.h>
#include <wx/string.h>

struct AppContext;
class ImageWindow;
class wxMDIParentFrame;

// Picture files opened as picture windows: what a Save As wrote, or any PNG,
// BMP or JPEG file. Whether a file is one is decided by its content, not by
// its name: a capture saved as "log.png" is still a capture.

// The picture format the first bytes of `path` announce: wxBITMAP_TYPE_PNG,
// wxBITMAP_TYPE_BMP or wxBITMAP_TYPE_JPEG; wxBITMAP_TYPE_INVALID for
// anything else, and for a file that cannot be read (the capture reader then
// says why).
wxBitmapType PictureFileTypeOf(const wxString& path);

// The bits per pixel a picture from a file reports: the fewest a pixel needs
// when its colours are a palette (1, 2, 4 or 8 for up to 2, 4, 16 or 256
// colours), 24 for a picture of more colours.
int32_t PictureFileBitsPerPixel(int colourCount);

// Opens the picture file `path`, of the format `type`, as a picture window
// of `frame`, in front. The window is titled with the file's full path and
// counts as saved, since the file holds the picture; its pixels are the
// file's exactly, however many colours it has (transparent parts shown on
// white). Its memory counts against the budget of `context`; it takes no
// picture number. Null, with the reason in *problem, when the file cannot be
// read as a picture or the picture memory has no room for it.
ImageWindow* OpenPictureFile(wxMDIParentFrame* frame, AppContext& context, const wxString& path,
                             wxBitmapType type, wxString* problem);
