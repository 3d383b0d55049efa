#include "app/main_menu_bar.h"

#include <wx/accel.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include "app/command_ids.h"

wxMenuBar* CreateMainMenuBar() {
  wxMenu* fileMenu = new wxMenu;
  fileMenu->Append(ID_OPEN_PORT, _("&Open COM\tCtrl-O"));
  fileMenu->Append(ID_CLOSE_PORT, _("&Close COM\tCtrl-Q"));
  fileMenu->Append(ID_SAVE_AS, _("Save &As..."));
  fileMenu->Append(ID_OPEN_CAPTURE, _("O&pen..."));
  fileMenu->Append(ID_PRINT_PREVIEW, _("Print Pre&view\tCtrl-Shift-P"));
  fileMenu->Append(ID_PRINT, _("P&rint..."));
  fileMenu->Append(ID_SAVE_ALL, _("Save A&ll..."));
  wxMenuItem* closeItem = fileMenu->Append(ID_CLOSE_WINDOW, _("C&lose\tCtrl-W"));
  // The key other programs with document windows close one with.
  closeItem->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, WXK_F4, ID_CLOSE_WINDOW));
  fileMenu->Append(ID_EXIT, _("E&xit\tAlt-F4"));

  wxMenu* editMenu = new wxMenu;
  editMenu->Append(ID_CUT, _("Cut\tCtrl-X"));
  editMenu->Append(ID_COPY, _("Copy\tCtrl-C"));

  wxMenu* viewMenu = new wxMenu;
  viewMenu->Append(ID_NEXT_WINDOW, _("&Next Window\tCtrl-N"));
  viewMenu->Append(ID_PREVIOUS_WINDOW, _("&Previous Windows\tCtrl-P"));
  wxMenuItem* zoomIn = viewMenu->Append(ID_ZOOM_IN, _("Zoom &In\tCtrl-+"));
  // The same keys without Shift, and on the number block.
  zoomIn->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, '=', ID_ZOOM_IN));
  zoomIn->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, WXK_NUMPAD_ADD, ID_ZOOM_IN));
  wxMenuItem* zoomOut = viewMenu->Append(ID_ZOOM_OUT, _("Zoom &Out\tCtrl--"));
  zoomOut->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT, ID_ZOOM_OUT));
  viewMenu->Append(ID_ZOOM_ACTUAL_SIZE, _("&Actual Size\tCtrl-0"));
  viewMenu->Append(ID_ZOOM_FIT, _("&Fit to Window"));
  viewMenu->AppendCheckItem(ID_PRINTABLE_COLOURS, _("Printable &Colours"));

  wxMenu* optionsMenu = new wxMenu;
  optionsMenu->Append(ID_PREFERENCES, _("&Preverence"));

  wxMenu* helpMenu = new wxMenu;
  helpMenu->Append(ID_HELP, _("Pollux &Help\tF1"));
  helpMenu->Append(ID_ABOUT, _("&About...\tCtrl-A"));

  wxMenuBar* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, _("&File"));
  menuBar->Append(editMenu, _("&Edit"));
  menuBar->Append(viewMenu, _("&View"));
  menuBar->Append(optionsMenu, _("&Options"));
  menuBar->Append(helpMenu, _("&Help"));
  return menuBar;
}
