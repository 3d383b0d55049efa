#include "settings/serial_port_choice.h"

#include <algorithm>

#include <wx/intl.h>

#include "serial/port_candidates.h"
#include "settings/serial_port_search.h"

SerialPortChoice::SerialPortChoice(wxWindow* parent, wxWindowID id,
                                   const std::vector<wxString>& candidates, const wxPoint& pos,
                                   const wxSize&)
    : wxChoice(parent, id, pos, wxSize(kMinWidth, wxDefaultCoord), 0, nullptr, 0, wxDefaultValidator,
               "choice") {
  SetPorts(FindSerialPorts(candidates));
  if (!ports_.empty()) SetSelection(0);
}

void SerialPortChoice::SetPorts(const wxArrayString& ports) {
  Clear();
  ports_ = ports;
  for (const wxString& port : ports_) Append(PortLabel(port));
  FitToEntries();
}

wxString SerialPortChoice::GetSelectedPort() const {
  const int index = GetSelection();
  if (index == wxNOT_FOUND || index >= static_cast<int>(ports_.size())) return wxString();
  return ports_[static_cast<size_t>(index)];
}

bool SerialPortChoice::SelectPort(const wxString& port) {
  // Windows port names ignore letter case: "com5" is the entry COM5.
  const std::string wanted = port.utf8_string();
  for (size_t i = 0; i < ports_.size(); ++i) {
    if (SamePortName(ports_[i].utf8_string(), wanted)) {
      SetSelection(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

const wxString& SerialPortChoice::AddMissingPort(const wxString& port) {
  ports_.Add(port);
  Append(wxString::Format(_("%s (not found)"), port));
  FitToEntries();
  return port;
}

void SerialPortChoice::SelectNetworkPort(const wxString& port) {
  // Network names are compared as written: the server's host name is the
  // user's.
  const int at = ports_.Index(port);
  if (at != wxNOT_FOUND) {
    SetSelection(at);
    return;
  }
  ports_.Add(port);
  SetSelection(Append(port));
  FitToEntries();
}

void SerialPortChoice::FitToEntries() {
  // At least the classic width; wider when an entry needs it (device paths
  // such as /dev/ttyUSB0 or a pseudo-terminal's).
  InvalidateBestSize();
  SetMinSize(wxDefaultSize);
  // A best width of 90 gives 120, one of 210 stays 210.
  SetMinSize(wxSize(std::max(kMinWidth, GetBestSize().x), wxDefaultCoord));
  SetSize(wxSize(GetMinSize().x, GetSize().y));
}
