#include "settings/serial_port_search.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/tokenzr.h>

#include "app/app_state.h"
#include "serial/serialport.h"

namespace {

std::optional<std::vector<wxString>>& CandidatesOverride() {
  static std::optional<std::vector<wxString>> value;
  return value;
}

wxString DevicePathOf(const wxString& name) {
  return wxString::FromUTF8(wxSerialPort::DevicePath(name.utf8_str()).c_str());
}

// The number after `prefix` in `entry`, or -1 when `entry` is not `prefix`
// followed by digits only.
long DeviceNumber(const wxString& entry, const wxString& prefix) {
  wxString rest;
  if (!entry.StartsWith(prefix, &rest) || rest.empty()) return -1;
  if (!std::all_of(rest.begin(), rest.end(), [](wxUniChar c) { return c >= '0' && c <= '9'; }))
    return -1;
  unsigned long n = 0;
  if (!rest.ToULong(&n) || n > 99999) return -1;
  return static_cast<long>(n);
}

std::vector<wxString> NumberedDevices(const std::vector<wxString>& devEntries,
                                      const wxString& prefix) {
  std::vector<long> numbers;
  for (const wxString& entry : devEntries) {
    const long n = DeviceNumber(entry, prefix);
    if (n >= 0) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::vector<wxString> paths;
  for (long n : numbers) paths.push_back(wxString::Format("/dev/%s%ld", prefix, n));
  return paths;
}

}  // namespace

std::vector<wxString> BuildPortCandidates(const wxString& activeConsoles,
                                          const std::vector<wxString>& devEntries,
                                          const wxString& portOption) {
  std::vector<wxString> consolePaths;
  wxStringTokenizer consoles(activeConsoles, " \t\r\n", wxTOKEN_STRTOK);
  while (consoles.HasMoreTokens()) consolePaths.push_back("/dev/" + consoles.GetNextToken());
  const auto isConsole = [&](const wxString& name) {
    const wxString path = DevicePathOf(name);
    return std::find(consolePaths.begin(), consolePaths.end(), path) != consolePaths.end();
  };

  std::vector<wxString> all;
  for (int i = 1; i <= 9; ++i) all.push_back(wxString::Format("com%d", i));
  for (const wxString& path : NumberedDevices(devEntries, "ttyUSB")) all.push_back(path);
  for (const wxString& path : NumberedDevices(devEntries, "ttyACM")) all.push_back(path);

  std::vector<wxString> candidates;
  for (const wxString& name : all)
    if (!isConsole(name)) candidates.push_back(name);

  if (!portOption.empty() && !isConsole(portOption)) {
    const wxString optionPath = DevicePathOf(portOption);
    const bool known = std::any_of(all.begin(), all.end(), [&](const wxString& name) {
      return DevicePathOf(name) == optionPath;
    });
    if (!known) candidates.push_back(portOption);
  }
  return candidates;
}

std::vector<wxString> DefaultPortCandidates() {
  wxLogNull quiet;  // a system without these files simply has fewer candidates
  wxString consoles;
  wxFFile active("/sys/class/tty/console/active", "r");
  if (active.IsOpened()) active.ReadAll(&consoles);

  std::vector<wxString> entries;
  wxDir dev("/dev");
  if (dev.IsOpened()) {
    wxString name;
    for (bool more = dev.GetFirst(&name, "tty*", wxDIR_FILES | wxDIR_HIDDEN); more;
         more = dev.GetNext(&name))
      entries.push_back(name);
  }
  return BuildPortCandidates(consoles, entries, g_portOption);
}

void SetPortCandidatesOverride(const std::vector<wxString>& candidates) {
  CandidatesOverride() = candidates;
}

void ClearPortCandidatesOverride() { CandidatesOverride().reset(); }

std::vector<wxString> PortCandidates() {
  if (CandidatesOverride()) return *CandidatesOverride();
  return DefaultPortCandidates();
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
      if (found.Index(name) == wxNOT_FOUND) found.Add(name);
      port->Close();
    }
    progress->Update(i + 1, wxEmptyString);
  }
  port.reset();
  progress.reset();
  return found;
}

wxArrayString FindSerialPorts() { return FindSerialPorts(PortCandidates()); }
