#pragma once

#include <wx/string.h>

class wxMenu;
class wxMenuBar;

// The main frame's menus, every item sending its command id
// (app/command_ids.h), with the program's keys. The Window menu is empty:
// its owner fills it (see app/window_menu.h).
wxMenuBar* CreateMainMenuBar();

// The text, with its key after a tab where it has one, that the item `id`
// has in the main menu; every menu that offers the command says it so.
wxString MainMenuText(int id);

// The Window menu of a menu bar made by CreateMainMenuBar, or null.
wxMenu* WindowMenuOf(wxMenuBar* menuBar);
