#include "awx/awx_toolbar.h"

#include <algorithm>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "awx/awx_button.h"
#include "awx/awx_theme_attributes.h"

wxIMPLEMENT_DYNAMIC_CLASS(awxToolbar, wxWindow);

// clang-format off
wxBEGIN_EVENT_TABLE(awxToolbar, wxWindow)
  EVT_PAINT(awxToolbar::OnPaint)
  EVT_SIZE(awxToolbar::OnSize)
  EVT_ERASE_BACKGROUND(awxToolbar::OnEraseBackground)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Light blue-grey bands, lightest at the edges: entries 2k and 2k+1 share a
// colour, so each band is two rows high at the top and at the bottom.
const unsigned char kGradient[awxToolbar::kGradientSteps][3] = {
    {243, 247, 249}, {243, 247, 249}, {238, 243, 247}, {238, 243, 247}, {234, 240, 244},
    {234, 240, 244}, {230, 236, 241}, {230, 236, 241}, {226, 233, 239}, {226, 233, 239},
    {221, 229, 236}, {221, 229, 236}, {217, 226, 234}, {217, 226, 234},
};

}  // namespace

wxColour awxToolbar::GradientColour(int index) {
  if (index < 0) index = 0;
  if (index >= kGradientSteps) index = kGradientSteps - 1;
  // A dark theme gets the same bands in its own button face, lighter towards
  // the edges by the light look's steps.
  if (awxIsDarkTheme()) return awxLightenedSystemColour(wxSYS_COLOUR_BTNFACE, 2 * (6 - index / 2));
  return wxColour(kGradient[index][0], kGradient[index][1], kGradient[index][2]);
}

awxToolbar::awxToolbar() = default;

awxToolbar::awxToolbar(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, FromDIP(wxSize(20, 20), parent),
               wxNO_FULL_REPAINT_ON_RESIZE) {
  m_width = GetSize().x;
  m_height = GetSize().y;
  m_sizer = new wxBoxSizer(wxHORIZONTAL);
  m_sizer->SetDimension(FromDIP(2), FromDIP(1), m_width - FromDIP(4), m_height - FromDIP(2));
  m_background = new wxBitmap(m_width, m_height);
  m_backgroundReady = false;
  m_gradient = false;
  m_border = 0;
  Bind(wxEVT_DPI_CHANGED, &awxToolbar::OnDpiChanged, this);
}

awxToolbar::~awxToolbar() {
  // Deleting the sizer first tells the children they no longer belong to it.
  delete m_sizer;
  m_sizer = nullptr;
  delete m_background;
  m_background = nullptr;
}

void awxToolbar::AddTool(wxWindow* child) {
  if (!child || !m_sizer) return;
  const wxSize childSize = child->GetSize();
  m_toolsWidth += childSize.x;
  const int margin = FromDIP(2);
  if (childSize.y > m_height) {
    SetSize(m_width, childSize.y + margin);
    // The size handler normally ran during the resize already; this keeps
    // the next step right if the platform delivers the size event later.
    m_width = GetSize().x;
    m_height = GetSize().y;
  }
  if (m_toolsWidth > m_width) {
    SetSize(m_toolsWidth + 2 * margin, m_height);
    m_width = GetSize().x;
    m_height = GetSize().y;
  }
  // The size the toolbar was created with is its minimal size for the
  // owner's sizer; it must ask for the size it grew to instead.
  SetMinSize(wxSize(m_width, m_height));

  m_sizer->SetDimension(margin, 0, m_width - 2 * margin, m_height);
  // The sizer sizes a window by its minimal size, which a plain window does
  // not have: pin it to the size the child was created with.
  child->SetMinSize(childSize);
  m_sizer->Add(child, 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(m_border));
  // The toolbar's size does not count the borders, and the sizer would
  // squeeze children whose borders do not fit. Let the row overhang instead
  // (to the right, and equally above and below): every child keeps its size
  // and stays centred in the toolbar's height.
  const wxSize row = m_sizer->CalcMin();
  if (row.x > m_width - 2 * margin || row.y > m_height) {
    const int height = std::max(row.y, m_height);
    m_sizer->SetDimension(margin, (m_height - height) / 2, std::max(row.x, m_width - 2 * margin),
                          height);
  }
  m_sizer->Layout();
}

void awxToolbar::OnDpiChanged(wxDPIChangedEvent& event) {
  // The children have taken their sizes for the new DPI already: the row is
  // laid out again from the start, at the new DPI's size.
  std::vector<wxWindow*> row;
  for (wxSizerItem* item : m_sizer->GetChildren())
    if (item->GetWindow()) row.push_back(item->GetWindow());
  m_sizer->Clear(false);
  m_toolsWidth = 0;
  SetSize(FromDIP(wxSize(20, 20)));
  m_width = GetSize().x;
  m_height = GetSize().y;
  for (wxWindow* child : row) AddTool(child);
  Redraw();
  event.Skip();
}

void awxToolbar::ResetHover() {
  for (wxWindow* child : GetChildren()) {
    if (auto* button = dynamic_cast<awxButton*>(child)) button->ResetHover();
  }
}

void awxToolbar::RedrawBackground() {
  if (!m_background) return;
  // A window can be sized down to nothing; a bitmap cannot. The background
  // then waits for the next real size.
  if (m_width <= 0 || m_height <= 0) return;
  if (!m_background->IsOk() || m_background->GetWidth() != m_width ||
      m_background->GetHeight() != m_height) {
    delete m_background;
    m_background = new wxBitmap(m_width, m_height);
    m_backgroundReady = true;
  }
  wxMemoryDC dc(*m_background);
  if (m_gradient) {
    DrawGradient(dc, m_width, m_height);
  } else {
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
  }
  dc.SelectObject(wxNullBitmap);
}

void awxToolbar::DrawGradient(wxDC& dc, int w, int h) {
  dc.SetBackground(wxBrush(GradientColour(kGradientSteps - 1)));
  dc.Clear();
  // Entry i covers the rows of DIP row i, so the bands keep their height in
  // DIP at any DPI.
  for (int i = 0; i < kGradientSteps; ++i) {
    // Projecting caps: each line covers the full row, end points included.
    wxPen pen(GradientColour(i), 1, wxPENSTYLE_SOLID);
    pen.SetCap(wxCAP_PROJECTING);
    dc.SetPen(pen);
    for (int y = FromDIP(i); y < FromDIP(i + 1); ++y) {
      dc.DrawLine(0, y, w - 1, y);
      dc.DrawLine(0, h - 1 - y, w - 1, h - 1 - y);
    }
  }
}

void awxToolbar::Redraw() {
  RedrawBackground();
  if (!m_background || !m_background->IsOk()) return;
  {
    wxClientDC dc(this);
    dc.DrawBitmap(*m_background, 0, 0, false);
  }
  // Under Wayland only a paint reaches the screen.
  Refresh(false);
}

wxBitmap awxToolbar::GetBackgroundSlice(wxWindowID id) {
  wxWindow* child = FindWindow(id);
  if (!m_backgroundReady || !child || !m_background || !m_background->IsOk())
    return wxNullBitmap;
  wxSize size = child->GetSize();
  const wxPoint pos = child->GetPosition();
  // Room to the right of the child, measured with the toolbar's position in
  // its parent (0 in the main frame).
  const int room = GetPosition().x + GetSize().x - pos.x;
  if (size.x > room) size.x = room;
  if (size.x <= 0) return wxNullBitmap;
  const wxRect piece(pos, size);
  const wxRect whole(0, 0, m_background->GetWidth(), m_background->GetHeight());
  if (size.y <= 0 || !whole.Contains(piece)) return wxNullBitmap;
  return m_background->GetSubBitmap(piece);
}

void awxToolbar::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (m_background && m_background->IsOk()) dc.DrawBitmap(*m_background, 0, 0, false);
}

void awxToolbar::OnSize(wxSizeEvent& event) {
  m_width = event.GetSize().x;
  m_height = event.GetSize().y;
  RedrawBackground();
}

void awxToolbar::OnEraseBackground(wxEraseEvent&) {
  // The paint covers everything with the background bitmap; letting the
  // default erase run would only make the toolbar flicker.
  const wxSize size = GetClientSize();
  m_width = size.x;
  m_height = size.y;
}
