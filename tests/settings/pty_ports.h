#pragma once

// Pseudo-terminals standing in for serial ports, and the port search pointed
// at them, so that no test ever touches a real port.

#include <pty.h>
#include <unistd.h>

#include <vector>

#include <wx/string.h>

#include "settings/serial_port_search.h"

// Before any test runs, the search of this process probes nothing at all.
inline const bool kNoRealPortSearch = (SetPortCandidatesOverride({}), true);

// One pseudo-terminal: the slave path is the port name, the master stays
// open for the life of the object so that the path exists.
class PtyPort {
 public:
  PtyPort() {
    char name[128] = {};
    int slave = -1;
    if (openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
      ::close(slave);
      path_ = name;
    }
  }
  ~PtyPort() {
    if (master_ >= 0) ::close(master_);
  }
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  bool ok() const { return master_ >= 0 && !path_.empty(); }
  const wxString& path() const { return path_; }

 private:
  int master_ = -1;
  wxString path_;
};

// Points every port search of the process at `candidates` while it lives.
class CandidatesScope {
 public:
  explicit CandidatesScope(const std::vector<wxString>& candidates) {
    SetPortCandidatesOverride(candidates);
  }
  ~CandidatesScope() {
    // Back to a harmless list rather than to this machine's real ports.
    SetPortCandidatesOverride({});
  }
};
