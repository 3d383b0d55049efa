#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;

// Gives `frame` room for at least a whole 320 x 240 picture on its page
// below the button bar; with no size asked for (`size` is wxDefaultSize),
// for a 640 x 480 one as far as the screen allows.
void FitFrameToPictures(wxTopLevelWindow* frame, const wxSize& size);
