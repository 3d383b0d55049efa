#include "awx/awx_toggle_button.h"

// clang-format off
wxBEGIN_EVENT_TABLE(awxToggleButton, awxButton)
  EVT_LEFT_DOWN(awxToggleButton::OnMouseEvent)
  EVT_LEFT_UP(awxToggleButton::OnMouseEvent)
  EVT_MIDDLE_DOWN(awxToggleButton::OnMouseEvent)
  EVT_MIDDLE_UP(awxToggleButton::OnMouseEvent)
  EVT_RIGHT_DOWN(awxToggleButton::OnMouseEvent)
  EVT_RIGHT_UP(awxToggleButton::OnMouseEvent)
  EVT_MOTION(awxToggleButton::OnMouseEvent)
  EVT_LEFT_DCLICK(awxToggleButton::OnMouseEvent)
  EVT_MIDDLE_DCLICK(awxToggleButton::OnMouseEvent)
  EVT_RIGHT_DCLICK(awxToggleButton::OnMouseEvent)
  EVT_ENTER_WINDOW(awxToggleButton::OnMouseEvent)
  EVT_LEAVE_WINDOW(awxToggleButton::OnMouseEvent)
  EVT_MOUSEWHEEL(awxToggleButton::OnMouseEvent)
wxEND_EVENT_TABLE()
// clang-format on

awxToggleButton::awxToggleButton(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, const char* const* normal,
                                 const char* const* hot, const char* const* pressed,
                                 const char* const* disabled)
    : awxButton(parent, id, pos, size, normal, hot, pressed, disabled) {}

awxToggleButton::awxToggleButton(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, const wxBitmapBundle& normal,
                                 const wxBitmapBundle& hot, const wxBitmapBundle& pressed,
                                 const wxBitmapBundle& disabled)
    : awxButton(parent, id, pos, size, normal, hot, pressed, disabled) {}

void awxToggleButton::OnMouseEvent(wxMouseEvent& event) {
  if (!m_enabled) return;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_RIGHT_DOWN) {
    m_state = STATE_PRESSED;
    Redraw();
  } else if (type == wxEVT_LEFT_UP || type == wxEVT_MIDDLE_UP || type == wxEVT_RIGHT_UP) {
    const wxSize size = GetSize();
    if (event.GetX() < size.x && event.GetY() < size.y) {
      // Flipped before the command goes out, so IsToggled already matches the value sent: from
      // off, the first click sends 1 and the next 0.
      m_toggled = !m_toggled;
      m_state = m_toggled ? STATE_PRESSED : STATE_HOT;
      SendCommand(m_toggled ? 1 : 0);
      Redraw();
    }
  } else if (type == wxEVT_ENTER_WINDOW) {
    // While on, the button keeps its pressed look under the pointer.
    if (!m_toggled) {
      m_state = STATE_HOT;
      Redraw();
    }
  } else if (type == wxEVT_LEAVE_WINDOW) {
    // Leaving while off also drops a pressed look still waiting for its release.
    if (!m_toggled && (m_state == STATE_HOT || m_state == STATE_PRESSED)) {
      m_state = STATE_NORMAL;
      Redraw();
    }
  }
}

bool awxToggleButton::Press() {
  if (!awxButton::Press()) return false;
  m_toggled = true;
  return true;
}

bool awxToggleButton::Release() {
  // A refused release leaves the flag alone; while it is set, enter and leave events keep the
  // look.
  if (!awxButton::Release()) return false;
  m_toggled = false;
  return true;
}
