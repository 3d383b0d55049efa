/*
 * Produces the serial ports a user can choose from. PortCandidates supplies the names to try,
 * FindSerialPorts keeps those that open, and PortLabel adds a device description for display.
 */
#include "settings/serial_port_search.h"

#include <memory>
#include <optional>

#include <wx/intl.h>
#include <wx/progdlg.h>

#include "serial/port_candidates.h"
#include "serial/serialport.h"

namespace {

// One value for the whole process, created on first use and shared through the returned reference.
// The optional keeps an override with an empty list, which means no ports at all, distinct from no
// override.
std::optional<std::vector<wxString>>& CandidatesOverride() {
  static std::optional<std::vector<wxString>> value;
  return value;
}

}  // namespace

void SetPortCandidatesOverride(const std::vector<wxString>& candidates) {
  CandidatesOverride() = candidates;
}

void ClearPortCandidatesOverride() { CandidatesOverride().reset(); }

std::vector<wxString> PortCandidates(const wxString& portOption) {
  if (CandidatesOverride()) return *CandidatesOverride();
  std::vector<wxString> names;
  for (const std::string& name : DefaultPortCandidates(portOption.utf8_string()))
    names.push_back(wxString::FromUTF8(name));
  return names;
}

wxString PortLabel(const wxString& port) {
  const std::string device = wxSerialPort::DevicePath(port.utf8_str());
  const std::string what = DescribePort(device, PortDescriptionRoot());
  if (what.empty()) return port;
  return port + wxString::FromUTF8(" \xe2\x80\x94 ") + wxString::FromUTF8(what);
}

wxArrayString FindSerialPorts(const std::vector<wxString>& candidates) {
  wxArrayString found;
  if (candidates.empty()) return found;  // a gauge needs a positive range

  const int count = static_cast<int>(candidates.size());
  // Auto-hide: at the maximum the dialog hides itself instead of waiting
  // for the user.
  auto progress = std::make_unique<wxProgressDialog>(
      _("Please wait"), _("Search for new serial ports..."), count, nullptr,
      wxPD_APP_MODAL | wxPD_AUTO_HIDE);
  auto port = std::make_unique<wxSerialPort>();
  for (int i = 0; i < count; ++i) {
    const wxString& name = candidates[i];
    if (port->Open(name.utf8_str(), nullptr) >= 0) {
      // A name listed twice opens both times, because the port is closed in between, so duplicates
      // have to be dropped here.
      if (found.Index(name) == wxNOT_FOUND) found.Add(name);
      port->Close();
    }
    // With three candidates the last update passes 3, the gauge's maximum, which is what triggers
    // the auto-hide.
    progress->Update(i + 1, wxEmptyString);
  }
  port.reset();
  progress.reset();
  return found;
}
