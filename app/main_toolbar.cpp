/*
 * Fills a given toolbar with buttons and separators, in the order of the calls. Each button is
 * made with its command id and its pictures, then goes through AddButton, which gives it a tool
 * tip and, where there is one, a text before handing it to the toolbar. The look is set before the
 * first tool is added, and a single redraw follows the last.
 */
#include "app/main_toolbar.h"

#include <wx/intl.h>

#include "app/command_ids.h"
#include "awx/awx_button.h"
#include "awx/awx_dpi.h"
#include "awx/awx_separator.h"
#include "awx/awx_toggle_button.h"
#include "awx/awx_toolbar.h"
#include "resources/toolbar/copy.xpm"
#include "resources/toolbar/copy_1_5x.xpm"
#include "resources/toolbar/copy_2x.xpm"
#include "resources/toolbar/copy_disabled.xpm"
#include "resources/toolbar/copy_disabled_1_5x.xpm"
#include "resources/toolbar/copy_disabled_2x.xpm"
#include "resources/toolbar/cut.xpm"
#include "resources/toolbar/cut_1_5x.xpm"
#include "resources/toolbar/cut_2x.xpm"
#include "resources/toolbar/cut_disabled.xpm"
#include "resources/toolbar/cut_disabled_1_5x.xpm"
#include "resources/toolbar/cut_disabled_2x.xpm"
#include "resources/toolbar/plug.xpm"
#include "resources/toolbar/plug_1_5x.xpm"
#include "resources/toolbar/plug_2x.xpm"
#include "resources/toolbar/plug_connected.xpm"
#include "resources/toolbar/plug_connected_1_5x.xpm"
#include "resources/toolbar/plug_connected_2x.xpm"
#include "resources/toolbar/plug_disabled.xpm"
#include "resources/toolbar/plug_disabled_1_5x.xpm"
#include "resources/toolbar/plug_disabled_2x.xpm"
#include "resources/toolbar/quit.xpm"
#include "resources/toolbar/quit_1_5x.xpm"
#include "resources/toolbar/quit_2x.xpm"
#include "resources/toolbar/save_as.xpm"
#include "resources/toolbar/save_as_1_5x.xpm"
#include "resources/toolbar/save_as_2x.xpm"
#include "resources/toolbar/save_as_disabled.xpm"
#include "resources/toolbar/save_as_disabled_1_5x.xpm"
#include "resources/toolbar/save_as_disabled_2x.xpm"
#include "resources/toolbar/settings.xpm"
#include "resources/toolbar/settings_1_5x.xpm"
#include "resources/toolbar/settings_2x.xpm"
#include "resources/toolbar/settings_disabled.xpm"
#include "resources/toolbar/settings_disabled_1_5x.xpm"
#include "resources/toolbar/settings_disabled_2x.xpm"

namespace {

// The picture NAME in its three sizes.
#define TOOLBAR_PICTURES(name) awxPictures(name##_xpm, name##_1_5x_xpm, name##_2x_xpm)

// An empty label skips SetText, so the button is left with its picture only.
void AddButton(awxToolbar* toolbar, awxButton* button, const wxString& tip, const wxString& label) {
  button->SetToolTip(tip);
  if (!label.empty()) button->SetText(label);
  toolbar->AddTool(button);
}

}  // namespace

void CreateMainToolbar(awxToolbar* toolbar, bool withLabels) {
  toolbar->m_gradient = true;
  // With labels the border keeps the value the toolbar already had.
  if (!withLabels) toolbar->m_border = 2;
  // Turns a text into an empty one when labels are off, which AddButton takes as no label. With
  // labels on, five of the six buttons get a text; the plug passes an empty string directly.
  auto label = [withLabels](const wxString& text) { return withLabels ? text : wxString(); };

  // The power switch is grey already, so it stays as it is when disabled.
  AddButton(
      toolbar,
      new awxButton(toolbar, ID_EXIT, wxDefaultPosition, wxDefaultSize, TOOLBAR_PICTURES(quit)),
      _("Quit"), label(_("Quit")));
  toolbar->AddTool(new awxSeparator(toolbar));
  // The toggle has a third picture set, the connected plug, where the plain buttons pass an empty
  // bundle. It gets no text in either mode, so its tool tip alone says what it does.
  AddButton(toolbar,
            new awxToggleButton(toolbar, ID_TOGGLE_PORT, wxDefaultPosition, wxDefaultSize,
                                TOOLBAR_PICTURES(plug), wxBitmapBundle(),
                                TOOLBAR_PICTURES(plug_connected), TOOLBAR_PICTURES(plug_disabled)),
            _("Switch on/off serial connection"), wxString());
  toolbar->AddTool(new awxSeparator(toolbar));
  // The two empty bundles hold the second and third picture places, so that the disabled set lands
  // in the fourth; leaving one out would shift it into another state's place.
  AddButton(toolbar,
            new awxButton(toolbar, ID_SAVE_AS, wxDefaultPosition, wxDefaultSize,
                          TOOLBAR_PICTURES(save_as), wxBitmapBundle(), wxBitmapBundle(),
                          TOOLBAR_PICTURES(save_as_disabled)),
            _("Save file as..."), label(_("Save as")));
  // Cut and Copy use the ids of the Edit menu's items, so button and menu item send the same
  // command.
  AddButton(toolbar,
            new awxButton(toolbar, ID_CUT, wxDefaultPosition, wxDefaultSize, TOOLBAR_PICTURES(cut),
                          wxBitmapBundle(), wxBitmapBundle(), TOOLBAR_PICTURES(cut_disabled)),
            _("Cut current image"), label(_("Cut")));
  AddButton(
      toolbar,
      new awxButton(toolbar, ID_COPY, wxDefaultPosition, wxDefaultSize, TOOLBAR_PICTURES(copy),
                    wxBitmapBundle(), wxBitmapBundle(), TOOLBAR_PICTURES(copy_disabled)),
      _("Copy current image"), label(_("Copy")));
  toolbar->AddTool(new awxSeparator(toolbar));
  // Sends the id of the item in the Options menu, though its wording here is separate from
  // MainMenuText.
  AddButton(toolbar,
            new awxButton(toolbar, ID_PREFERENCES, wxDefaultPosition, wxDefaultSize,
                          TOOLBAR_PICTURES(settings), wxBitmapBundle(), wxBitmapBundle(),
                          TOOLBAR_PICTURES(settings_disabled)),
            _("Progam and serial connection parameters"), label(_("Settings")));
  // Comes last, so that one redraw covers the gradient, the border and all the tools.
  toolbar->Redraw();
}
