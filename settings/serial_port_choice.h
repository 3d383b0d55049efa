#pragma once

#include <vector>

#include <wx/choice.h>

// A choice control that fills itself with those of `candidates` found free
// when it is created (FindSerialPorts) and selects the first of them.
class SerialPortChoice : public wxChoice {
 public:
  // The size argument is ignored: the control is 120 pixels wide with the
  // default height.
  SerialPortChoice(wxWindow* parent, wxWindowID id, const std::vector<wxString>& candidates,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
};
