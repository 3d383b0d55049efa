/*
 * Builds the button row by handing finished buttons and separators to the toolbar it is given.
 * Every button has the toolbar as its parent and a command id, and passes through one helper that
 * sets its texts before adding it. Nothing is kept here afterwards, so later code finds a button
 * by its id. The bar's look is set before the first tool goes in.
 */
#include "app/main_toolbar.h"

#include <wx/intl.h>

#include "app/command_ids.h"
#include "awx/awx_button.h"
#include "awx/awx_separator.h"
#include "awx/awx_toggle_button.h"
#include "awx/awx_toolbar.h"

#include "resources/toolbar/copy.xpm"
#include "resources/toolbar/copy_disabled.xpm"
#include "resources/toolbar/cut.xpm"
#include "resources/toolbar/cut_disabled.xpm"
#include "resources/toolbar/plug.xpm"
#include "resources/toolbar/plug_connected.xpm"
#include "resources/toolbar/plug_disabled.xpm"
#include "resources/toolbar/quit.xpm"
#include "resources/toolbar/save_as.xpm"
#include "resources/toolbar/save_as_disabled.xpm"
#include "resources/toolbar/settings.xpm"
#include "resources/toolbar/settings_disabled.xpm"

namespace {

// An empty label leaves SetText uncalled, so such a button shows its image alone.
void AddButton(awxToolbar* toolbar, awxButton* button, const wxString& tip,
               const wxString& label) {
  button->SetToolTip(tip);
  if (!label.empty()) button->SetText(label);
  toolbar->AddTool(button);
}

}  // namespace

void CreateMainToolbar(awxToolbar* toolbar, bool withLabels) {
  toolbar->m_gradient = true;
  if (!withLabels) toolbar->m_border = 2;
  // Gives an empty string when labels are off, so one list of AddButton calls serves both looks
  // while the tips stay.
  auto label = [withLabels](const wxString& text) { return withLabels ? text : wxString(); };

  // The power switch is grey already, so it stays as it is when disabled.
  AddButton(toolbar,
            new awxButton(toolbar, ID_EXIT, wxDefaultPosition, wxDefaultSize, quit_xpm),
            _("Quit"), label(_("Quit")));
  toolbar->AddTool(new awxSeparator(toolbar));
  // The plug passes an empty label itself, so it has no text even when `withLabels` is set.
  AddButton(toolbar,
            new awxToggleButton(toolbar, ID_TOGGLE_PORT, wxDefaultPosition, wxDefaultSize,
                                plug_xpm, nullptr, plug_connected_xpm, plug_disabled_xpm),
            _("Switch on/off serial connection"), wxString());
  toolbar->AddTool(new awxSeparator(toolbar));
  AddButton(toolbar,
            new awxButton(toolbar, ID_SAVE_AS, wxDefaultPosition, wxDefaultSize, save_as_xpm,
                          nullptr, nullptr, save_as_disabled_xpm),
            _("Save file as..."), label(_("Save as")));
  AddButton(toolbar,
            new awxButton(toolbar, ID_CUT, wxDefaultPosition, wxDefaultSize, cut_xpm, nullptr,
                          nullptr, cut_disabled_xpm),
            _("Cut current image"), label(_("Cut")));
  AddButton(toolbar,
            new awxButton(toolbar, ID_COPY, wxDefaultPosition, wxDefaultSize, copy_xpm, nullptr,
                          nullptr, copy_disabled_xpm),
            _("Copy current image"), label(_("Copy")));
  toolbar->AddTool(new awxSeparator(toolbar));
  AddButton(toolbar,
            new awxButton(toolbar, ID_PREFERENCES, wxDefaultPosition, wxDefaultSize,
                          settings_xpm, nullptr, nullptr, settings_disabled_xpm),
            _("Progam and serial connection parameters"), label(_("Settings")));
  // Comes last so that the redraw covers every tool added above.
  toolbar->Redraw();
}
