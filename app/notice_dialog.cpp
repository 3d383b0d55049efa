/*
 * Lays out an icon beside a message with an OK button below, and lets the dialog end its own life,
 * so a holder of its pointer must expect it to go.
 */
#include "app/notice_dialog.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

NoticeDialog::NoticeDialog(wxWindow* parent, const wxString& title, const wxString& message,
                           const wxArtID& icon)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "notice") {
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX)),
           0, wxALL, 10);
  message_ = new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize, 0,
                              "message");
  row->Add(message_, 1, wxALL, 10);
  column->Add(row, 1, wxEXPAND);
  column->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(column);
  // Without these two handlers a dialog shown modeless would only be hidden, not removed.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_OK);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

void NoticeDialog::SetMessage(const wxString& message) {
  // An unchanged text returns early, which spares the notice a new layout.
  if (message_->GetLabel() == message) return;
  message_->SetLabel(message);
  Fit();
}
