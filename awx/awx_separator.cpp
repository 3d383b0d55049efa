#include "awx/awx_separator.h"

#include <algorithm>

#include <wx/dcmemory.h>

// clang-format off
wxBEGIN_EVENT_TABLE(awxSeparator, awxButton)
  EVT_ERASE_BACKGROUND(awxSeparator::OnEraseBackground)
wxEND_EVENT_TABLE()
// clang-format on

awxSeparator::awxSeparator(wxWindow* parent)
    : awxButton(parent, wxID_ANY, wxDefaultPosition, wxSize(8, 32)) {}

void awxSeparator::OnEraseBackground(wxEraseEvent&) {
  // The paint that follows copies the buffer; skipping the default erase
  // avoids a flash of the plain window colour.
  Draw();
}

void awxSeparator::Draw() {
  if (!HasBuffer()) return;
  wxMemoryDC dc(*m_buffer);
  DrawBackground(dc);
  // Each groove is one DIP wide, and the grooves and their ends are moved
  // by DIPs.
  const int x = m_width >> 1;
  const int t = std::max(1, FromDIP(1));
  dc.SetPen(LinePen(wxColour(192, 192, 192)));
  for (int i = 0; i < t; ++i) dc.DrawLine(x + i, FromDIP(1), x + i, m_height - FromDIP(3));
  dc.SetPen(LinePen(wxColour(100, 100, 100)));
  for (int i = 0; i < t; ++i) dc.DrawLine(x + t + i, FromDIP(2), x + t + i, m_height - FromDIP(2));
  dc.SelectObject(wxNullBitmap);
}
