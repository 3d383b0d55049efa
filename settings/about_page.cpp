/*
 * Builds a page with a wrapping sample text above a horizontal line. The constructor creates the
 * text block first, because AboutPageLayout looks it up by its ID, fills in its label and then
 * adds the line itself.
 */
#include "settings/about_page.h"

#include <wx/intl.h>
#include <wx/statline.h>

#include "awx/awx_text_block.h"
#include "settings/connection_page.h"

AboutPage::AboutPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : awxPage(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
  // A width or height that is not positive, as in wxDefaultSize, falls back to 400 by 200 DIPs,
  // each on its own.
  const wxSize blockSize(size.x > 0 ? size.x : FromDIP(400), size.y > 0 ? size.y : FromDIP(200));
  new awxTextBlock(this, ID_ABOUT_TEXT, wxEmptyString, wxDefaultPosition, blockSize, 0,
                   "textBlock");
  AboutPageLayout(this, true, true);
}

wxSizer* AboutPageLayout(wxWindow* page, bool callFit, bool setSizer) {
  // One column, so each added item starts a new row.
  auto* grid = new wxFlexGridSizer(1, 0, 0);
  if (wxWindow* text = page->FindWindow(ID_ABOUT_TEXT)) {
    // The sizer sizes items from their minimum size; the image keeps its
    // construction size, which covers this.
    const wxSize size(page->GetSize().x, page->FromDIP(120));
    text->SetMinSize(size);
    text->SetSize(size);
    text->SetLabel(_("This is a test for automatically line wrapping! Lines bigger than the "
                     "actual size of the client area would be justify as block text!\n"
                     "Line after hard coded line break!"));
    grid->Add(text, 0, wxALIGN_CENTER | wxALL, page->FromDIP(5));
  }
  auto* line = new wxStaticLine(page, ID_ABOUT_LINE, wxDefaultPosition,
                                page->FromDIP(wxSize(20, wxDefaultCoord)), wxLI_HORIZONTAL);
  grid->Add(line, 0, wxEXPAND | wxALL, page->FromDIP(5));

  // callFit counts only together with setSizer. Without setSizer the page does not own the
  // returned sizer, and the caller has to place it.
  if (setSizer) {
    page->SetAutoLayout(true);
    page->SetSizer(grid);
    if (callFit) {
      grid->Fit(page);
      grid->SetSizeHints(page);
    }
  }
  return grid;
}
