#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;

// Gives `frame` room for at least a whole 320 x 240 picture on its page
// below the button bar; with no size asked for (`size` is wxDefaultSize),
// for a 640 x 480 one and a client area at least `statusWidth` wide (what
// the status bar needs to show its texts whole), as far as the screen
// allows. The frame can be made no smaller than room for the smallest
// picture.
void FitFrameToPictures(wxTopLevelWindow* frame, const wxSize& size, int statusWidth = 0);
