#include "awx/awx_text_block.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "awx/awx_dpi.h"

wxBEGIN_EVENT_TABLE(awxTextBlock, wxControl)
  EVT_PAINT(awxTextBlock::OnPaint)
  EVT_SIZE(awxTextBlock::OnSize)
  EVT_ERASE_BACKGROUND(awxTextBlock::OnEraseBackground)
wxEND_EVENT_TABLE()

awxTextBlock::awxTextBlock(wxWindow* parent, wxWindowID id, const wxString& text,
                           const wxPoint& pos, const wxSize& size, long style,
                           const wxString& name)
    : wxControl() {
  // Created in two steps so that Create sees this class's default border.
  Create(parent, id, pos, size, style, wxDefaultValidator, name);
  SetLabel(text);
  // A size left to default would give an image the toolkit cannot create.
  m_image = new wxBitmap(std::max(1, size.x), std::max(1, size.y), wxBITMAP_SCREEN_DEPTH);
  SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                 wxEmptyString, wxFONTENCODING_DEFAULT));
}

awxTextBlock::~awxTextBlock() { delete m_image; }

void awxTextBlock::WrapText() {
  const int maxWidth = GetClientSize().x - FromDIP(4);
  wxClientDC dc(this);
  dc.SetFont(awxFontFor(GetFont(), this, dc));
  m_lines.Clear();

  const wxString text = GetLabel();
  const size_t npos = wxString::npos;
  size_t lineStart = 0;
  size_t lastBreak = npos;  // the latest space inside the current line

  // Breaks the current line at its last space when the text up to `end`
  // reaches the width; the space at the break is dropped.
  auto breakIfTooWide = [&](size_t end) {
    if (lastBreak == npos) return;
    if (dc.GetTextExtent(text.substr(lineStart, end - lineStart)).x < maxWidth) return;
    m_lines.Add(text.substr(lineStart, lastBreak - lineStart));
    lineStart = lastBreak + 1;
    lastBreak = npos;
  };

  for (size_t pos = 0; pos < text.length(); ++pos) {
    const wxUniChar c = text[pos];
    if (c != ' ' && c != '\n') continue;
    breakIfTooWide(pos);
    if (c == '\n') {
      m_lines.Add(text.substr(lineStart, pos - lineStart));
      lineStart = pos + 1;
      lastBreak = npos;
    } else {
      lastBreak = pos;
    }
  }
  breakIfTooWide(text.length());
  m_lines.Add(text.substr(lineStart));
  m_laidOut = true;
}

void awxTextBlock::RenderText() {
  wxMemoryDC dc(*m_image);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE),
                           wxBRUSHSTYLE_SOLID));
  dc.Clear();
  dc.SetTextForeground(GetForegroundColour());
  dc.SetFont(awxFontFor(GetFont(), this, dc));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const int lineHeight = dc.GetTextExtent("|").y;
  for (size_t i = 0; i < m_lines.size(); ++i)
    dc.DrawText(m_lines[i], 0, static_cast<int>(i) * lineHeight);
  dc.SelectObject(wxNullBitmap);
}

bool awxTextBlock::FitImage() {
  const wxSize size = GetClientSize();
  const wxSize wanted(std::max(1, size.x), std::max(1, size.y));
  if (m_image->GetSize() == wanted) return false;
  // An image kept at an older, smaller size leaves part of the control
  // unpainted, which MSW shows black.
  delete m_image;
  m_image = new wxBitmap(wanted.x, wanted.y, wxBITMAP_SCREEN_DEPTH);
  return true;
}

void awxTextBlock::EnsureLaidOut() {
  if (m_laidOut) return;
  WrapText();
  RenderText();
}

void awxTextBlock::OnEraseBackground(wxEraseEvent&) {
  if (!m_laidOut) WrapText();
  RenderText();
  // Consumed: the image covers the background.
}

void awxTextBlock::OnPaint(wxPaintEvent&) {
  // Not every platform sends an erase event before the first paint of a
  // control; the text must be ready whichever way the paint comes.
  EnsureLaidOut();
  // A paint may come before the size event that belongs to it.
  if (FitImage()) RenderText();
  wxPaintDC dc(this);
  dc.DrawBitmap(*m_image, 0, 0, false);
}

void awxTextBlock::OnSize(wxSizeEvent& event) {
  FitImage();
  RenderText();
  event.Skip();
}
