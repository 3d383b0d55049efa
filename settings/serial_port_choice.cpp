#include "settings/serial_port_choice.h"

#include <algorithm>

#include "settings/serial_port_search.h"

SerialPortChoice::SerialPortChoice(wxWindow* parent, wxWindowID id,
                                   const std::vector<wxString>& candidates, const wxPoint& pos,
                                   const wxSize&)
    : wxChoice(parent, id, pos, wxSize(kMinWidth, wxDefaultCoord), 0, nullptr, 0, wxDefaultValidator,
               "choice") {
  const wxArrayString ports = FindSerialPorts(candidates);
  if (!ports.empty()) {
    Append(ports);
    SetSelection(0);
  }
  FitToEntries();
}

void SerialPortChoice::FitToEntries() {
  // At least the classic width; wider when an entry needs it (device paths
  // such as /dev/ttyUSB0 or a pseudo-terminal's).
  InvalidateBestSize();
  SetMinSize(wxDefaultSize);
  SetMinSize(wxSize(std::max(kMinWidth, GetBestSize().x), wxDefaultCoord));
  SetSize(wxSize(GetMinSize().x, GetSize().y));
}
