/*
 * Builds the main menu bar from two parts: a lookup from command id to translated text, and a
 * function that appends items by id and takes their wording from that lookup. An item's main key
 * travels inside its text, after a tab; further keys are attached to the item itself. WindowMenuOf
 * finds one menu again by its title, so it depends on the title given when the bar was built.
 */
#include "app/main_menu_bar.h"

#include <initializer_list>
#include <utility>

#include <wx/accel.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include "app/command_ids.h"

// An id without a case gives an empty string, so a new command needs its text here before a menu
// can show it. The translation is looked up at each call, in the language active then.
wxString MainMenuText(int id) {
  switch (id) {
    case ID_OPEN_PORT: return _("&Open COM\tCtrl-O");
    case ID_CLOSE_PORT: return _("&Close COM\tCtrl-Q");
    case ID_SAVE_AS: return _("Save &As...");
    case ID_OPEN_CAPTURE: return _("O&pen...");
    case ID_PRINT_PREVIEW: return _("Print Pre&view\tCtrl-Shift-P");
    case ID_PRINT: return _("P&rint...");
    case ID_SAVE_ALL: return _("Save A&ll...");
    case ID_CLOSE_WINDOW: return _("C&lose\tCtrl-W");
    case ID_EXIT: return _("E&xit\tAlt-F4");
    case ID_CUT: return _("Cut\tCtrl-X");
    case ID_COPY: return _("Copy\tCtrl-C");
    case ID_NEXT_WINDOW: return _("&Next Window\tCtrl-N");
    case ID_PREVIOUS_WINDOW: return _("&Previous Windows\tCtrl-P");
    // The first hyphen joins and the last character is the key: plus in "Ctrl-+", minus in
    // "Ctrl--".
    case ID_ZOOM_IN: return _("Zoom &In\tCtrl-+");
    case ID_ZOOM_OUT: return _("Zoom &Out\tCtrl--");
    case ID_ZOOM_ACTUAL_SIZE: return _("&Actual Size\tCtrl-0");
    case ID_ZOOM_FIT: return _("&Fit to Window");
    case ID_PRINTABLE_COLOURS: return _("Printable &Colours");
    case ID_CLOSE_ALL_SAVED: return _("Close All &Saved");
    case ID_PREFERENCES: return _("&Preverence");
    case ID_HELP: return _("Pollux &Help\tF1");
    case ID_ABOUT: return _("&About...\tCtrl-A");
    default: return wxString();
  }
}

// This title and the one in CreateMainMenuBar must stay the same, and so must the language between
// the two calls; otherwise the result is null, as it is for a null bar.
wxMenu* WindowMenuOf(wxMenuBar* menuBar) {
  if (!menuBar) return nullptr;
  const int at = menuBar->FindMenu(_("&Window"));
  return at == wxNOT_FOUND ? nullptr : menuBar->GetMenu(static_cast<size_t>(at));
}

wxMenuBar* CreateMainMenuBar() {
  auto item = [](wxMenu* menu, int id) { return menu->Append(id, MainMenuText(id)); };
  // Keys beyond the one in the text. MSW reads an item's keys when the item
  // is appended, so they are given before that.
  auto itemWithKeys = [](wxMenu* menu, int id,
                         std::initializer_list<std::pair<int, int>> keys) {
    auto* menuItem = new wxMenuItem(menu, id, MainMenuText(id));
    for (const auto& [flags, key] : keys)
      menuItem->AddExtraAccel(wxAcceleratorEntry(flags, key, id));
    // From here on the menu owns the item.
    return menu->Append(menuItem);
  };
  wxMenu* fileMenu = new wxMenu;
  item(fileMenu, ID_OPEN_PORT);
  item(fileMenu, ID_CLOSE_PORT);
  item(fileMenu, ID_SAVE_AS);
  item(fileMenu, ID_OPEN_CAPTURE);
  item(fileMenu, ID_PRINT_PREVIEW);
  item(fileMenu, ID_PRINT);
  item(fileMenu, ID_SAVE_ALL);
  // The key other programs with document windows close one with.
  itemWithKeys(fileMenu, ID_CLOSE_WINDOW, {{wxACCEL_CTRL, WXK_F4}});
  item(fileMenu, ID_EXIT);

  wxMenu* editMenu = new wxMenu;
  item(editMenu, ID_CUT);
  item(editMenu, ID_COPY);

  wxMenu* viewMenu = new wxMenu;
  item(viewMenu, ID_NEXT_WINDOW);
  item(viewMenu, ID_PREVIOUS_WINDOW);
  // The same keys without Shift, and on the number block.
  itemWithKeys(viewMenu, ID_ZOOM_IN, {{wxACCEL_CTRL, '='}, {wxACCEL_CTRL, WXK_NUMPAD_ADD}});
  // Ctrl with minus is already in the text, so only the number block's key is added.
  itemWithKeys(viewMenu, ID_ZOOM_OUT, {{wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT}});
  item(viewMenu, ID_ZOOM_ACTUAL_SIZE);
  item(viewMenu, ID_ZOOM_FIT);
  // A check item, because a plain one, as item() makes, cannot carry a tick.
  viewMenu->AppendCheckItem(ID_PRINTABLE_COLOURS, MainMenuText(ID_PRINTABLE_COLOURS));

  wxMenu* optionsMenu = new wxMenu;
  item(optionsMenu, ID_PREFERENCES);

  wxMenu* helpMenu = new wxMenu;
  item(helpMenu, ID_HELP);
  item(helpMenu, ID_ABOUT);

  // The bar takes ownership of each menu appended to it.
  wxMenuBar* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, _("&File"));
  menuBar->Append(editMenu, _("&Edit"));
  menuBar->Append(viewMenu, _("&View"));
  menuBar->Append(optionsMenu, _("&Options"));
  // Filled with the open pictures by the frame.
  menuBar->Append(new wxMenu, _("&Window"));
  menuBar->Append(helpMenu, _("&Help"));
  return menuBar;
}
