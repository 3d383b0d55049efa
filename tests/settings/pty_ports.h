#pragma once

// Pseudo-terminals standing in for serial ports, and the port search pointed
// at them, so that no test ever touches a real port.

#include <vector>

#include <wx/string.h>

#include "settings/serial_port_search.h"
#include "tests/common/pty.h"

// Before any test runs, the search of this process probes nothing at all.
inline const bool kNoRealPortSearch = (SetPortCandidatesOverride({}), true);

// One pseudo-terminal whose slave path is the port name. Only the master
// stays open, for the life of the object: the path exists and no one holds
// the port.
class PtyPort {
 public:
  PtyPort() : path_(wxString::FromUTF8(pair_.path().c_str())) { pair_.CloseSlave(); }

  bool ok() const { return pair_.ok(); }
  const wxString& path() const { return path_; }

 private:
  testpty::PtyPair pair_;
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
