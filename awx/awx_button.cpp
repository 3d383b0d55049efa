#include "awx/awx_button.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "awx/awx_dpi.h"
#include "awx/awx_theme_attributes.h"
#include "awx/awx_toolbar.h"

wxIMPLEMENT_DYNAMIC_CLASS(awxButton, wxWindow);

namespace {

// The toolkit's class information decides whether the parent is a toolbar;
// the pointer is converted only once that is known (the toolkit's cast macro
// converts first and checks afterwards).
awxToolbar* AsToolbar(wxWindow* window) {
  return window && window->IsKindOf(wxCLASSINFO(awxToolbar)) ? static_cast<awxToolbar*>(window)
                                                             : nullptr;
}

// The colours of a button's frame and label. A light theme gets the kit's own
// fixed colours; a dark one gets the theme's, so that labels stay readable on
// the dark face and the frame's light edge does not glare.
struct Ink {
  wxColour text;
  wxColour disabledText;
  wxColour disabledShadow;  // the engraving under a disabled label
  wxColour frameLight;
  wxColour frameDark;
  wxColour fill;  // behind a framed button off a toolbar
};

Ink ThemeInk() {
  if (!awxIsDarkTheme())
    return {wxColour(0, 0, 0),       wxColour(128, 128, 128), wxColour(255, 255, 255),
            wxColour(255, 255, 255), wxColour(128, 128, 128), wxColour(232, 232, 232)};
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  return {wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT),
          face.ChangeLightness(160),
          face.ChangeLightness(60),
          face.ChangeLightness(150),
          face.ChangeLightness(50),
          face.ChangeLightness(115)};
}

}  // namespace

// The thirteen mouse event types are listed one by one: the catch-all macro
// would also route the extra-button events here.
// clang-format off
wxBEGIN_EVENT_TABLE(awxButton, wxWindow)
  EVT_LEFT_DOWN(awxButton::OnMouseEvent)
  EVT_LEFT_UP(awxButton::OnMouseEvent)
  EVT_MIDDLE_DOWN(awxButton::OnMouseEvent)
  EVT_MIDDLE_UP(awxButton::OnMouseEvent)
  EVT_RIGHT_DOWN(awxButton::OnMouseEvent)
  EVT_RIGHT_UP(awxButton::OnMouseEvent)
  EVT_MOTION(awxButton::OnMouseEvent)
  EVT_LEFT_DCLICK(awxButton::OnMouseEvent)
  EVT_MIDDLE_DCLICK(awxButton::OnMouseEvent)
  EVT_RIGHT_DCLICK(awxButton::OnMouseEvent)
  EVT_ENTER_WINDOW(awxButton::OnMouseEvent)
  EVT_LEAVE_WINDOW(awxButton::OnMouseEvent)
  EVT_MOUSEWHEEL(awxButton::OnMouseEvent)
  EVT_PAINT(awxButton::OnPaint)
  EVT_SIZE(awxButton::OnSize)
  EVT_ERASE_BACKGROUND(awxButton::OnEraseBackground)
wxEND_EVENT_TABLE()
// clang-format on

awxButton::awxButton() = default;

awxButton::awxButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     const char* const* normal, const char* const* hot,
                     const char* const* pressed, const char* const* disabled)
    : awxButton(parent, id, pos, size, awxPictures(normal), awxPictures(hot),
                awxPictures(pressed), awxPictures(disabled)) {}

awxButton::awxButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     const wxBitmapBundle& normal, const wxBitmapBundle& hot,
                     const wxBitmapBundle& pressed, const wxBitmapBundle& disabled)
    : wxWindow(parent, id, pos, FromDIP(size, parent), 0) {
  // A single default component falls back to the default edge length.
  m_dipSize = wxSize(size.x == wxDefaultCoord ? 32 : size.x, size.y == wxDefaultCoord ? 32 : size.y);
  m_state = STATE_NORMAL;
  m_enabled = true;
  m_ready = false;
  m_onToolbar = false;

  m_pictures[STATE_NORMAL] = normal;
  m_pictures[STATE_HOT] = hot;
  m_pictures[STATE_PRESSED] = pressed;
  m_pictures[STATE_DISABLED] = disabled.IsOk() ? disabled : normal;

  // The label is drawn in the window's font, sized for the window's DPI at
  // each drawing (awxFontFor).
  SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                 wxEmptyString, wxFONTENCODING_DEFAULT));
  FitToDpi();
  Bind(wxEVT_DPI_CHANGED, &awxButton::OnDpiChanged, this);

  if (awxToolbar* toolbar = AsToolbar(parent)) m_onToolbar = toolbar->m_gradient;
}

awxButton::~awxButton() {
  delete m_buffer;
}

void awxButton::UpdateIconX() {
  const int iconWidth = m_icons[STATE_NORMAL].IsOk() ? m_icons[STATE_NORMAL].GetWidth() : 0;
  m_iconX = iconWidth > m_width ? 0 : (m_width - iconWidth) / 2;
}

void awxButton::CreateBuffer() {
  delete m_buffer;
  // A zero-sized bitmap cannot exist; such a button keeps an invalid buffer
  // and simply shows nothing.
  m_buffer = m_width > 0 && m_height > 0 ? new wxBitmap(m_width, m_height) : new wxBitmap();
}

void awxButton::FitToDpi() {
  for (int i = 0; i < 4; ++i) m_icons[i] = awxPictureFor(m_pictures[i], this);
  const wxSize size = FromDIP(m_dipSize);
  m_width = size.x;
  m_height = size.y;
  if (!m_label.empty()) {
    wxClientDC dc(this);
    dc.SetFont(awxFontFor(GetFont(), this, dc));
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(m_label, &tw, &th);
    if (tw > m_width) m_width = tw + FromDIP(8);
    m_height += FromDIP(GetFont().GetPointSize() + 2);
  }
  UpdateIconX();
  m_iconY = 0;
  SetSize(m_width, m_height);
  CreateBuffer();
}

void awxButton::OnDpiChanged(wxDPIChangedEvent& event) {
  FitToDpi();
  m_ready = false;  // drawn anew at the next paint
  Refresh(false);
  event.Skip();
}

void awxButton::SetText(const wxString& text) {
  m_label = text;
  FitToDpi();
  Redraw();
}

bool awxButton::Enable(bool enable) {
  if (enable)
    Enable();
  else
    Disable();
  return true;
}

void awxButton::Enable() {
  // Without this return, enabling an enabled button would replace its current look with an old
  // saved one.
  if (m_enabled) return;
  m_enabled = true;
  m_state = m_savedState;
  Redraw();
}

void awxButton::Disable() {
  // A second call would otherwise save STATE_DISABLED, and Enable would then bring back the
  // disabled look.
  if (!m_enabled) return;
  m_enabled = false;
  m_savedState = m_state;
  m_state = STATE_DISABLED;
  Redraw();
}

bool awxButton::IsPressed() { return m_state == STATE_PRESSED; }

bool awxButton::Press() {
  if (m_state == STATE_PRESSED) return false;
  m_state = STATE_PRESSED;
  Redraw();
  return true;
}

// Returns to normal, not hot, and like Press sends no command.
bool awxButton::Release() {
  if (m_state != STATE_PRESSED) return false;
  m_state = STATE_NORMAL;
  Redraw();
  return true;
}

void awxButton::ResetHover() {
  if (GetScreenRect().Contains(wxGetMousePosition())) return;
  if (!m_enabled) {
    // Mouse events are ignored while disabled, so a leave is not noticed; clearing the saved hot
    // look keeps Enable from restoring it.
    if (m_savedState == STATE_HOT) m_savedState = STATE_NORMAL;
    return;
  }
  if (m_state != STATE_HOT) return;
  m_state = STATE_NORMAL;
  Redraw();
}

void awxButton::Redraw() {
  if (!m_ready || !HasBuffer()) return;
  Draw();
  {
    // Under X11 and on Windows this shows the new look at once.
    wxClientDC dc(this);
    dc.DrawBitmap(*m_buffer, 0, 0, false);
  }
  // Under Wayland a client DC's drawing never reaches the screen: only a
  // paint does. Without this a button enabled by the update-UI pass keeps
  // its disabled look until something else repaints the window.
  Refresh(false);
}

void awxButton::DrawBackground(wxDC& dc) {
  if (!m_onToolbar) {
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    return;
  }
  // Without a piece of the toolbar (not painted yet, or the button reaches
  // outside it) the buffer keeps what it held.
  if (awxToolbar* toolbar = AsToolbar(GetParent())) {
    const wxBitmap slice = toolbar->GetBackgroundSlice(GetId());
    if (slice.IsOk()) dc.DrawBitmap(slice, 0, 0, false);
  }
}

void awxButton::Draw() {
  if (!HasBuffer()) return;
  wxMemoryDC dc(*m_buffer);
  DrawBackground(dc);
  dc.SetFont(awxFontFor(GetFont(), this, dc));

  int p = 0;
  const wxBitmap* icon = nullptr;
  wxPoint at(m_iconX, m_iconY);
  switch (m_state) {
    case STATE_NORMAL:
      icon = &m_icons[STATE_NORMAL];
      break;
    case STATE_HOT:
      if (m_icons[STATE_HOT].IsOk()) {
        icon = &m_icons[STATE_HOT];
      } else {
        DrawFrame(dc, 2);
        icon = &m_icons[STATE_NORMAL];
      }
      break;
    case STATE_PRESSED:
      if (m_icons[STATE_PRESSED].IsOk()) {
        icon = &m_icons[STATE_PRESSED];
      } else {
        DrawFrame(dc, 0);
        icon = &m_icons[STATE_NORMAL];
        at += wxPoint(FromDIP(1), FromDIP(1));
      }
      p = 1;
      break;
    case STATE_DISABLED:
      icon = &m_icons[STATE_DISABLED];
      break;
    default:
      dc.SelectObject(wxNullBitmap);
      return;
  }
  if (icon && icon->IsOk()) dc.DrawBitmap(*icon, at, true);

  if (!m_label.empty()) {
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(m_label, &tw, &th);
    tw = std::min<wxCoord>(tw, m_width);
    th = std::min<wxCoord>(th, m_height);
    const int x0 = (m_width - tw) / 2;
    const int y0 = m_height - th;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const Ink ink = ThemeInk();
    if (m_enabled) {
      dc.SetTextForeground(ink.text);
      dc.DrawText(m_label, x0 + p + 1, y0 + p);
    } else {
      dc.SetTextForeground(ink.disabledShadow);
      dc.DrawText(m_label, x0 + p + 1, y0 + p);
      dc.SetTextForeground(ink.disabledText);
      dc.DrawText(m_label, x0 + p, y0 + p - 1);
    }
  }
  dc.SelectObject(wxNullBitmap);
}

// Anti-aliased line ends would smear the frame corners; projecting caps make
// a one-pixel line cover exactly its two end points and everything between.
wxPen awxButton::LinePen(const wxColour& colour) {
  wxPen pen(colour, 1, wxPENSTYLE_SOLID);
  pen.SetCap(wxCAP_PROJECTING);
  return pen;
}

void awxButton::DrawFrame(wxDC& dc, int style) {
  const int w = m_width;
  const int h = m_height;
  const Ink ink = ThemeInk();
  if (!m_onToolbar) {
    dc.SetBrush(wxBrush(ink.fill, wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, w, h);
  }
  const wxPen light = LinePen(ink.frameLight);
  const wxPen dark = LinePen(ink.frameDark);
  if (style == 2) {
    dc.SetPen(light);
    dc.DrawLine(1, 0, w - 2, 0);
    dc.DrawLine(0, 1, 0, h - 2);
    dc.SetPen(dark);
    dc.DrawLine(0, h - 1, w - 1, h - 1);
    dc.DrawLine(w - 1, 0, w - 1, h - 1);
  } else if (style == 0) {
    dc.SetPen(dark);
    dc.DrawLine(1, 0, w - 2, 0);
    dc.DrawLine(0, 1, 0, h - 2);
    dc.SetPen(light);
    dc.DrawLine(1, h - 1, w - 2, h - 1);
    dc.DrawLine(w - 1, 1, w - 1, h - 2);
  }
}

// ProcessEvent runs the parent's handler before it returns.
void awxButton::SendCommand(int value) {
  wxWindow* parent = GetParent();
  if (!parent) return;
  wxCommandEvent command(wxEVT_MENU, GetId());
  command.SetEventObject(parent);
  command.SetInt(value);
  parent->GetEventHandler()->ProcessEvent(command);
}

namespace {

// Double-click events are not counted as presses, so they change no look; the release that follows
// still sends a command.
bool IsButtonDown(const wxMouseEvent& event) {
  const wxEventType t = event.GetEventType();
  return t == wxEVT_LEFT_DOWN || t == wxEVT_MIDDLE_DOWN || t == wxEVT_RIGHT_DOWN;
}

bool IsButtonUp(const wxMouseEvent& event) {
  const wxEventType t = event.GetEventType();
  return t == wxEVT_LEFT_UP || t == wxEVT_MIDDLE_UP || t == wxEVT_RIGHT_UP;
}

}  // namespace

void awxButton::OnMouseEvent(wxMouseEvent& event) {
  if (!m_enabled) return;
  const wxEventType type = event.GetEventType();
  if (IsButtonDown(event)) {
    m_state = STATE_PRESSED;
    Redraw();
  } else if (IsButtonUp(event)) {
    // Set before the command, so a handler that disables the button saves the hot look. The redraw
    // follows the handler, so the button must outlive it. At 32 pixels wide, x = 31 sends the
    // command and x = 32 does not.
    m_state = STATE_HOT;
    const wxSize size = GetSize();
    // The button does not capture the mouse, so a release reaches it only
    // where the platform delivers it; only the far edges are checked.
    if (event.GetX() < size.x && event.GetY() < size.y) SendCommand(0);
    Redraw();
  } else if (type == wxEVT_ENTER_WINDOW) {
    m_state = STATE_HOT;
    Redraw();
  } else if (type == wxEVT_LEAVE_WINDOW) {
    if (m_state == STATE_HOT || m_state == STATE_PRESSED) {
      m_state = STATE_NORMAL;
      Redraw();
    }
  }
}

void awxButton::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (!m_ready) {
    // Calls Draw directly, since Redraw does nothing until m_ready is set.
    Draw();
    m_ready = true;
  }
  if (HasBuffer()) dc.DrawBitmap(*m_buffer, 0, 0, false);
}

void awxButton::OnEraseBackground(wxEraseEvent& event) {
  // A paint follows at once and copies the buffer; asking for another one
  // here would repaint for ever.
  if (m_ready) Draw();
  event.Skip();
}

// Repaints at the stored size; m_width, m_height and the buffer are not taken from the event.
void awxButton::OnSize(wxSizeEvent& event) {
  Redraw();
  event.Skip();
}
