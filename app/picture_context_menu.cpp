/*
 * Builds a picture's right-click menu with the main menu's texts, waits for a choice and passes
 * the chosen id to the picture as a command; each call makes a fresh menu, so the check mark
 * follows the picture's present state.
 */
#include "app/picture_context_menu.h"

#include <wx/menu.h>
#include <wx/weakref.h>

#include "app/command_ids.h"
#include "app/image_window.h"
#include "app/main_menu_bar.h"

std::unique_ptr<wxMenu> MakePictureContextMenu(const ImageWindow& image) {
  auto menu = std::make_unique<wxMenu>();
  for (int id : {ID_SAVE_AS, ID_COPY, ID_CLOSE_WINDOW}) menu->Append(id, MainMenuText(id));
  menu->AppendSeparator();
  menu->AppendCheckItem(ID_PRINTABLE_COLOURS, MainMenuText(ID_PRINTABLE_COLOURS))
      ->Check(image.IsPrintable());
  menu->AppendSeparator();
  for (int id : {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_ACTUAL_SIZE, ID_ZOOM_FIT})
    menu->Append(id, MainMenuText(id));
  return menu;
}

void ShowPictureContextMenu(ImageWindow* image, wxWindow* over, const wxPoint& at) {
  if (!image || !over) return;
  const std::unique_ptr<wxMenu> menu = MakePictureContextMenu(*image);
  // The picture may go while the menu is open (a close from elsewhere).
  wxWeakRef<ImageWindow> target = image;
  // Returns the chosen id instead of sending a menu event, so `over` needs no handlers for these
  // commands; a menu dismissed without a choice gives wxID_NONE.
  const int chosen = over->GetPopupMenuSelectionFromUser(*menu, at);
  if (chosen != wxID_NONE && target) target->RunCommand(chosen);
}
