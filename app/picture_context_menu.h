#pragma once

#include <memory>

#include <wx/gdicmn.h>

class ImageWindow;
class wxMenu;
class wxWindow;

// The menu a picture offers under the right mouse button, on the picture
// and on its tab: the main menu's commands that act on one picture, with
// the main menu's ids and texts (see MainMenuText); Printable Colours is
// checked as `image` shows.
std::unique_ptr<wxMenu> MakePictureContextMenu(const ImageWindow& image);

// Shows that menu over `over` at `at` (client coordinates of `over`;
// wxDefaultPosition: at the pointer) and runs the command chosen on `image`
// (see ImageWindow::RunCommand).
void ShowPictureContextMenu(ImageWindow* image, wxWindow* over, const wxPoint& at);
