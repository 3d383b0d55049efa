#pragma once

#include <wx/artprov.h>
#include <wx/dialog.h>

class wxStaticText;

// A message that leaves the program running: pictures keep arriving while it
// is open. OK or the close box remove it (it destroys itself). Named
// "notice"; its text is the child named "message".
class NoticeDialog : public wxDialog {
 public:
  NoticeDialog(wxWindow* parent, const wxString& title, const wxString& message,
               const wxArtID& icon = wxART_WARNING);

  // Replaces the text of a notice that is open (a later report of the same
  // kind), fitting the notice to it.
  void SetMessage(const wxString& message);

 private:
  wxStaticText* message_;
};
