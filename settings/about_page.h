#pragma once

#include <wx/sizer.h>

#include "awx/awx_page_dialog.h"

// The "About" page of the settings dialog, shown only when the program was
// started with "-D 1": a demonstration of the wrapping text block.
class AboutPage : public awxPage {
 public:
  AboutPage(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);
};

// Builds the About page's sizer tree; flags as for ConnectionPageLayout.
wxSizer* AboutPageLayout(wxWindow* page, bool callFit, bool setSizer);
