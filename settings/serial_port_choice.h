#pragma once

#include <vector>

#include <wx/choice.h>

// A choice control that fills itself with those of `candidates` found free
// when it is created (FindSerialPorts) and selects the first of them.
class SerialPortChoice : public wxChoice {
 public:
  // The size argument is ignored: the control is 120 pixels wide with the
  // default height, or as wide as its longest entry needs.
  SerialPortChoice(wxWindow* parent, wxWindowID id, const std::vector<wxString>& candidates,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  // Makes the control as wide as its entries need (at least 120 pixels);
  // for after its entries changed.
  void FitToEntries();

  static constexpr int kMinWidth = 120;
};
