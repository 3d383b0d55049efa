#pragma once

#include <vector>

#include <wx/choice.h>

// A choice control that fills itself with those of `candidates` found free
// when it is created (FindSerialPorts) and selects the first of them. Each
// entry shows the port name with what the device is (PortLabel); the port
// names themselves are what the control gives back.
class SerialPortChoice : public wxChoice {
 public:
  // The size argument is ignored: the control is 120 pixels wide with the
  // default height, or as wide as its longest entry needs.
  SerialPortChoice(wxWindow* parent, wxWindowID id, const std::vector<wxString>& candidates,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  // Makes the control as wide as its entries need (at least 120 pixels);
  // for after its entries changed.
  void FitToEntries();

  // Shows exactly `ports` (port names), none selected.
  void SetPorts(const wxArrayString& ports);
  // The port name of the selected entry; empty when none is selected.
  wxString GetSelectedPort() const;
  // Selects the entry of port name `port`, compared as this system compares
  // port names (SamePortName); false when there is none.
  bool SelectPort(const wxString& port);
  // Adds an entry for port name `port`, which the search did not find,
  // labelled "<port> (not found)"; returns `port`.
  const wxString& AddMissingPort(const wxString& port);
  // Selects the entry of the network port `port` (rfc2217:// or socket://),
  // adding one labelled with the name itself when there is none.
  void SelectNetworkPort(const wxString& port);

  static constexpr int kMinWidth = 120;

 private:
  // The port name of each entry, in entry order.
  wxArrayString ports_;
};
