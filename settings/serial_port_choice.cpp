#include "settings/serial_port_choice.h"

#include "settings/serial_port_search.h"

SerialPortChoice::SerialPortChoice(wxWindow* parent, wxWindowID id,
                                   const std::vector<wxString>& candidates, const wxPoint& pos,
                                   const wxSize&)
    : wxChoice(parent, id, pos, wxSize(120, wxDefaultCoord), 0, nullptr, 0, wxDefaultValidator,
               "choice") {
  const wxArrayString ports = FindSerialPorts(candidates);
  if (ports.empty()) return;
  Append(ports);
  SetSelection(0);
}
