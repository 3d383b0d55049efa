#include "awx/awx_page_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/statline.h>

#include "awx/outbar.h"
#include "awx/outbar_item.h"

wxBEGIN_EVENT_TABLE(awxPageDialog, wxDialog)
  EVT_BUTTON(wxID_APPLY, awxPageDialog::OnApply)
  EVT_BUTTON(wxID_HELP, awxPageDialog::OnHelp)
  EVT_CHOICE(wxID_ANY, awxPageDialog::OnPageChoice)
  EVT_CHAR_HOOK(awxPageDialog::OnCharHook)
wxEND_EVENT_TABLE()

awxPageDialog::awxPageDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxSize& pageSize, int buttons)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog") {
  // Creation order is also the keyboard tab order.
  m_rightColumn = new wxBoxSizer(wxVERTICAL);
  m_headline = new wxStaticText(this, wxID_ANY, "Headline", wxDefaultPosition, wxDefaultSize, 0);
  m_headline->SetFont(wxFont(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                             false, wxEmptyString, wxFONTENCODING_DEFAULT));

  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* mainRow = new wxBoxSizer(wxHORIZONTAL);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);

  m_outBar = new wxOutBar(this, wxID_ANY);
  mainRow->Add(m_outBar, 0, wxGROW | wxALL, 0);

  m_rightColumn->Add(m_headline, 0, wxGROW | wxALL, 4);
  auto* line = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLI_HORIZONTAL);
  m_rightColumn->Add(line, 0, wxGROW | wxALL, 4);
  m_pageSize = pageSize;
  m_pageArea = new wxPanel(this, wxID_ANY, wxDefaultPosition, pageSize);
  m_pageArea->SetMinSize(pageSize);
  m_rightColumn->Add(m_pageArea, 1, wxGROW | wxALL, 4);
  mainRow->Add(m_rightColumn, 1, wxGROW | wxALL, 0);

  // Help sits at the left end of the row, the others together at the right
  // end. (A right alignment flag means nothing in a horizontal row; the
  // stretch spacer does the pushing.)
  if (buttons & awxDLG_HELP)
    buttonRow->Add(new wxButton(this, wxID_HELP, _("Help")), 0, 0, 0);
  buttonRow->AddStretchSpacer(1);
  if (buttons & awxDLG_APPLY)
    buttonRow->Add(new wxButton(this, wxID_APPLY, _("Apply")), 0, 0, 0);
  auto* ok = new wxButton(this, wxID_OK, _("OK"));
  // Return presses OK, as in every dialog.
  ok->SetDefault();
  buttonRow->Add(ok, 0, 0, 0);
  buttonRow->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, 0, 0);

  top->Add(mainRow, 1, wxGROW | wxALL, 8);
  top->Add(buttonRow, 0, wxGROW | wxALL, 8);
  SetSizerAndFit(top, true);
}

awxPageDialog::~awxPageDialog() {
  // The base class destroys the remaining children (icon bar, page area with
  // its pages, line, buttons).
  delete m_headline;
}

bool awxPageDialog::AddPage(const wxBitmapBundle& picture, const wxString& label, wxWindow* page,
                            const wxString* headline) {
  if (m_pageCount >= kMaxPages) return false;
  // A new window starts visible: keep only the newest page visible while
  // pages are added.
  if (m_pageCount > 0 && m_pages[m_pageCount - 1]) m_pages[m_pageCount - 1]->Hide();
  auto* item = new wxOutBarItem(m_outBar, kFirstPageId + m_pageCount, wxDefaultPosition,
                                wxDefaultSize, picture, label);
  m_outBar->AddItem(item);
  m_pages[m_pageCount] = page;
  m_currentPage = m_pageCount;
  m_headlines[m_pageCount] = headline ? *headline : label;
  ++m_pageCount;
  FitPageArea();
  return true;
}

void awxPageDialog::FitPageArea() {
  // A page laid out larger than the page size (fonts and control sizes vary
  // between systems, notes come and go) enlarges the page area instead of
  // being cut off.
  wxSize need = m_pageSize;
  for (int i = 0; i < m_pageCount; ++i) {
    if (!m_pages[i]) continue;
    need.x = std::max(need.x, m_pages[i]->GetSize().x);
    need.y = std::max(need.y, m_pages[i]->GetSize().y);
  }
  if (need == m_pageArea->GetMinSize()) return;
  m_pageArea->SetMinSize(need);
  GetSizer()->SetSizeHints(this);
}

void awxPageDialog::ShowPage(int index) {
  if (index < 0 || index >= m_pageCount) return;
  if (m_pages[m_currentPage]) m_pages[m_currentPage]->Hide();
  m_currentPage = index;
  if (m_pages[index]) m_pages[index]->Show();
  m_headline->SetLabel(m_headlines[index]);
}

void awxPageDialog::SelectPage(const wxString& label) {
  if (!m_outBar->Select(label)) return;
  const int index = m_outBar->GetSelectedItem()->GetId() - kFirstPageId;
  if (index >= 0 && index < m_pageCount) ShowPage(index);
}

wxWindow* awxPageDialog::GetPage(int index) const {
  if (index < 0 || index >= m_pageCount) return nullptr;
  return m_pages[index];
}

void awxPageDialog::OnPageChoice(wxCommandEvent& event) {
  // Choice controls on the pages send choice events too; their ids are not
  // page ids and they are ignored.
  const int index = event.GetId() - kFirstPageId;
  if (index >= 0 && index < m_pageCount) ShowPage(index);
}

void awxPageDialog::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const bool enter = (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers();
  // Return presses OK wherever the focus is, as in the system's dialogs; a
  // focused button takes it itself. (Some controls would use it otherwise:
  // a drop-down list would open.)
  wxWindow* focus = FindFocus();
  auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK));
  if (!enter || !ok || !ok->IsEnabled() || dynamic_cast<wxButton*>(focus)) {
    event.Skip();
    return;
  }
  wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
  press.SetEventObject(ok);
  ok->GetEventHandler()->ProcessEvent(press);
}

void awxPageDialog::OnApply(wxCommandEvent& event) {
  if (auto* page = dynamic_cast<awxPage*>(GetPage(m_currentPage))) page->OnApply(event);
}

void awxPageDialog::OnHelp(wxCommandEvent& event) {
  if (auto* page = dynamic_cast<awxPage*>(GetPage(m_currentPage))) page->OnHelp(event);
}
