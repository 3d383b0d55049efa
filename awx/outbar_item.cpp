#include "awx/outbar_item.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "awx/awx_dpi.h"
#include "awx/awx_theme_attributes.h"
#include "awx/outbar.h"

wxBEGIN_EVENT_TABLE(wxOutBarItem, wxWindow)
  EVT_ERASE_BACKGROUND(wxOutBarItem::OnEraseBackground)
  EVT_LEFT_DOWN(wxOutBarItem::OnLeftDown)
  EVT_PAINT(wxOutBarItem::OnPaint)
wxEND_EVENT_TABLE()

wxOutBarItem::wxOutBarItem(wxOutBar* bar, wxWindowID id, const wxPoint& pos, const wxSize&,
                           const wxBitmapBundle& picture, const wxString& label)
    : wxWindow(bar, id, pos, FromDIP(wxSize(kWidth, kHeight), bar), 0, label),
      m_label(label),
      m_pictures(picture) {
  // The bar's sizer stretches entries to its width; the height stays fixed.
  SetMinSize(wxSize(wxDefaultCoord, FromDIP(kHeight)));
  m_buffer = new wxBitmap(FromDIP(kWidth), FromDIP(kHeight), wxBITMAP_SCREEN_DEPTH);
  m_icon = awxPictureFor(m_pictures, this);
  Bind(wxEVT_DPI_CHANGED, &wxOutBarItem::OnDpiChanged, this);
  // The label is drawn in the window's font, sized for the window's DPI at
  // each drawing (awxFontFor).
  SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                 wxEmptyString, wxFONTENCODING_DEFAULT));
}

wxOutBarItem::~wxOutBarItem() {
  delete m_buffer;
}

wxPoint wxOutBarItem::LabelOrigin(const wxSize& textSize, const wxWindow* window) {
  auto dip = [window](int v) { return window ? window->FromDIP(v) : v; };
  // Arithmetic shift: halves and rounds towards minus infinity, so a label
  // one pixel wider than the area still starts at 0 after the clamp.
  int x = (dip(kLabelWidth) - textSize.x) >> 1;
  if (x < 0) x = 0;
  int y = (dip(kLabelHeight) - textSize.y) >> 1;
  if (y < 0) y = 0;
  return wxPoint(x, y + dip(kLabelTop));
}

void wxOutBarItem::OnDpiChanged(wxDPIChangedEvent& event) {
  m_icon = awxPictureFor(m_pictures, this);
  SetMinSize(wxSize(wxDefaultCoord, FromDIP(kHeight)));
  Refresh(false);
  event.Skip();
}

wxColour wxOutBarItem::BackgroundColour(bool isSelected) {
  if (awxIsDarkTheme())
    return wxSystemSettings::GetColour(isSelected ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_LISTBOX);
  return isSelected ? wxColour(169, 209, 255) : *wxWHITE;
}

wxColour wxOutBarItem::TextColour(bool isSelected) {
  if (awxIsDarkTheme())
    return wxSystemSettings::GetColour(isSelected ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                  : wxSYS_COLOUR_LISTBOXTEXT);
  return *wxBLACK;
}

void wxOutBarItem::Render() {
  const wxSize size = GetClientSize();
  // A window squeezed to nothing keeps its last buffer: a bitmap of zero
  // size cannot be drawn into.
  if (size.x > 0 && size.y > 0 &&
      (m_buffer->GetWidth() != size.x || m_buffer->GetHeight() != size.y)) {
    delete m_buffer;
    m_buffer = new wxBitmap(size.x, size.y, wxBITMAP_SCREEN_DEPTH);
  }
  wxMemoryDC dc(*m_buffer);
  dc.SetBackground(wxBrush(BackgroundColour(selected != 0), wxBRUSHSTYLE_SOLID));
  dc.Clear();
  DrawContent(dc);
  dc.SelectObject(wxNullBitmap);
}

void wxOutBarItem::DrawContent(wxDC& dc) {
  if (m_icon.IsOk()) dc.DrawBitmap(m_icon, FromDIP(kIconX), FromDIP(kIconY), true);
  dc.SetFont(awxFontFor(GetFont(), this, dc));
  wxCoord tw = 0, th = 0;
  dc.GetTextExtent(m_label, &tw, &th);
  dc.SetTextForeground(TextColour(selected != 0));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.DrawText(m_label, LabelOrigin(wxSize(tw, th), this));
}

void wxOutBarItem::Redraw() {
  Render();
  wxClientDC dc(this);
  dc.DrawBitmap(*m_buffer, 0, 0, false);
}

void wxOutBarItem::OnEraseBackground(wxEraseEvent& event) {
  Redraw();
  event.Skip();
}

void wxOutBarItem::OnLeftDown(wxMouseEvent&) {
  if (selected) return;
  wxCommandEvent choice(wxEVT_COMMAND_CHOICE_SELECTED, GetId());
  GetParent()->GetEventHandler()->ProcessEvent(choice);
}

void wxOutBarItem::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.DrawBitmap(*m_buffer, 0, 0, false);
}
