#pragma once

// Image button that stays pressed until it is clicked again. A click sends
// the menu command with the new on/off state (1 or 0) as its value; Press and
// Release switch it on and off from outside without sending anything.

#include "awx/awx_button.h"

class awxToggleButton : public awxButton {
 public:
  awxToggleButton(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, const char* const* normal = nullptr,
                  const char* const* hot = nullptr, const char* const* pressed = nullptr,
                  const char* const* disabled = nullptr);
  awxToggleButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                  const wxBitmapBundle& normal, const wxBitmapBundle& hot = wxBitmapBundle(),
                  const wxBitmapBundle& pressed = wxBitmapBundle(),
                  const wxBitmapBundle& disabled = wxBitmapBundle());

  void OnMouseEvent(wxMouseEvent& event) override;
  bool Press() override;
  bool Release() override;

  bool IsToggled() const { return m_toggled; }

 protected:
  bool m_toggled = false;

 private:
  wxDECLARE_EVENT_TABLE();
};
