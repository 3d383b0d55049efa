/*
 * Runs the settings dialog modally: builds its pages, fills them from the caller's records and
 * writes the records back once the user leaves with OK. The Connection page is there in every
 * case, Pictures only when a record for it is passed, About on request. An OK click first goes
 * through a handler that asks the picture page whether its values can be used.
 */
#include "settings/settings_dialog.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "awx/awx_page_dialog.h"
#include "awx/awx_dpi.h"
#include "settings/about_page.h"
#include "settings/connection_page.h"

#include "resources/settings/about_icon.xpm"
#include "resources/settings/about_icon_1_5x.xpm"
#include "resources/settings/about_icon_2x.xpm"
#include "resources/settings/connection_icon.xpm"
#include "resources/settings/connection_icon_1_5x.xpm"
#include "resources/settings/connection_icon_2x.xpm"
#include "resources/settings/pictures_icon.xpm"
#include "resources/settings/pictures_icon_1_5x.xpm"
#include "resources/settings/pictures_icon_2x.xpm"

bool ShowSettingsDialog(wxWindow* parent, ConnectionSettings& settings, bool editable,
                        bool aboutPage, const std::vector<wxString>& portCandidates,
                        PictureSettings* pictures, const NameTemplateCheck& checkTemplate) {
  const wxSize pageSize = wxWindow::FromDIP(wxSize(400, 200), parent);
  awxPageDialog dialog(parent, wxID_ANY, _("Settings Dialog"), pageSize, 0);

  // The port search runs inside this constructor, so its progress dialog is over before the
  // settings dialog is shown.
  auto* connection = new ConnectionPage(dialog.GetPageParent(), wxID_ANY, portCandidates,
                                        wxDefaultPosition, pageSize);
  const wxString connectionHeadline = _("Connection settings");
  dialog.AddPage(awxPictures(connection_icon_xpm, connection_icon_1_5x_xpm, connection_icon_2x_xpm), _("Connection"), connection, &connectionHeadline);

  // Stays null without a pictures record; the write-back at the end relies on that before it
  // dereferences the record.
  PicturePage* picturePage = nullptr;
  if (pictures) {
    // Not tied to the connection: editable while the port is open too.
    picturePage = new PicturePage(dialog.GetPageParent(), wxID_ANY, checkTemplate,
                                  wxDefaultPosition, pageSize);
    const wxString picturesHeadline = _("Saving pictures");
    dialog.AddPage(awxPictures(pictures_icon_xpm, pictures_icon_1_5x_xpm, pictures_icon_2x_xpm), _("Pictures"), picturePage, &picturesHeadline);
    picturePage->SetSettings(*pictures);
    // OK with values that cannot be used says why and keeps the dialog open.
    dialog.Bind(
        wxEVT_BUTTON,
        [&dialog, picturePage](wxCommandEvent& event) {
          // Problem only reads the controls; the disk is touched once it has nothing to report.
          wxString problem = picturePage->Problem();
          // The first picture must not be the one to find the folder
          // missing.
          if (problem.empty()) problem = picturePage->MakeAutoSaveFolder();
          if (problem.empty()) {
            // Skip passes the click on to the dialog's own OK handling, which closes it. Returning
            // without Skip ends the click here.
            event.Skip();
            return;
          }
          dialog.SelectPage(_("Pictures"));
          wxMessageBox(problem, _("Pictures"), wxOK | wxICON_ERROR | wxCENTRE, &dialog);
        },
        wxID_OK);
  }

  if (aboutPage) {
    auto* about = new AboutPage(dialog.GetPageParent(), wxID_ANY, wxDefaultPosition, pageSize);
    const wxString aboutHeadline = _("About grabix");
    dialog.AddPage(awxPictures(about_icon_xpm, about_icon_1_5x_xpm, about_icon_2x_xpm), _("About"), about, &aboutHeadline);
  }

  dialog.SelectPage(_("Connection"));

  // Page 0 is the page added first, so the Connection page has to stay ahead of the others.
  auto* first = dynamic_cast<ConnectionPage*>(dialog.GetPage(0));
  if (first) {
    // Enable comes before SetSettings, which fills the port choice differently on a disabled page.
    first->Enable(editable);
    first->SetSettings(settings);
  }

  // Leaving any other way than with OK changes neither record.
  if (dialog.ShowModal() != wxID_OK) return false;
  if (first) first->GetSettings(settings);
  if (picturePage) picturePage->GetSettings(*pictures);
  return true;
}
