#pragma once

#include <wx/dialog.h>

// A message that leaves the program running: pictures keep arriving while it
// is open. OK or the close box remove it (it destroys itself). Named
// "notice"; its text is the child named "message".
class NoticeDialog : public wxDialog {
 public:
  NoticeDialog(wxWindow* parent, const wxString& title, const wxString& message);
};
