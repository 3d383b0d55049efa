#include "awx/outbar.h"

#include "awx/outbar_item.h"

wxBEGIN_EVENT_TABLE(wxOutBar, wxScrolledWindow)
  EVT_CHOICE(wxID_ANY, wxOutBar::OnChoice)
wxEND_EVENT_TABLE()

wxOutBar::wxOutBar(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize&)
    : wxScrolledWindow(parent, id, pos,
                       FromDIP(wxSize(wxOutBarItem::kWidth, wxDefaultCoord), parent),
                       wxVSCROLL | wxSUNKEN_BORDER, "wxOutBar") {
  FitToDpi();
  Bind(wxEVT_DPI_CHANGED, &wxOutBar::OnDpiChanged, this);
  // Below the last entry the bar shows the entries' own background.
  SetBackgroundColour(wxOutBarItem::BackgroundColour(false));
  m_sizer = new wxBoxSizer(wxVERTICAL);
  SetAutoLayout(true);
  SetSizer(m_sizer);
}

void wxOutBar::AddItem(wxOutBarItem* item) {
  // Entries are added before the bar is shown, so the old selection needs
  // no repaint here.
  if (m_selected) m_selected->selected = 0;
  m_sizer->Add(item, 0, wxGROW | wxALL, 0);
  m_sizer->Layout();
  ++m_count;
  FitToDpi();
  m_selected = item;
  item->selected = 1;
}

void wxOutBar::FitToDpi() {
  // Without a minimum width a sizer would shrink the bar to the width its
  // entries ask for, which is next to nothing.
  SetMinSize(FromDIP(wxSize(wxOutBarItem::kWidth, wxDefaultCoord)));
  if (m_count > 0) SetScrollbars(0, 1, 1, m_count * FromDIP(wxOutBarItem::kHeight), 0, 0, true);
}

void wxOutBar::OnDpiChanged(wxDPIChangedEvent& event) {
  FitToDpi();
  event.Skip();
}

void wxOutBar::SelectItem(wxOutBarItem* item) {
  if (m_selected) {
    m_selected->selected = 0;
    m_selected->Refresh(true);
  }
  item->selected = 1;
  item->Refresh(true);
  m_selected = item;
}

bool wxOutBar::Select(const wxString& label) {
  for (wxWindow* child : GetChildren()) {
    auto* item = dynamic_cast<wxOutBarItem*>(child);
    if (item && item->GetItemLabel() == label) {
      SelectItem(item);
      return true;
    }
  }
  return false;
}

void wxOutBar::OnChoice(wxCommandEvent& event) {
  for (wxWindow* child : GetChildren()) {
    auto* item = dynamic_cast<wxOutBarItem*>(child);
    if (item && item->GetId() == event.GetId()) {
      SelectItem(item);
      // The owner (the paged dialog) switches pages on this event.
      event.Skip();
      return;
    }
  }
  // Not one of our entries: the event ends here.
}
