#include "awx/awx_separator.h"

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
  const int x = m_width >> 1;
  dc.SetPen(LinePen(wxColour(192, 192, 192)));
  dc.DrawLine(x, 1, x, m_height - 3);
  dc.SetPen(LinePen(wxColour(100, 100, 100)));
  dc.DrawLine(x + 1, 2, x + 1, m_height - 2);
  dc.SelectObject(wxNullBitmap);
}
