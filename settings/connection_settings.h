#pragma once

#include <cstdint>
#include <wx/string.h>

// How the program connects to the instrument. One record for the whole run;
// nothing is stored between runs.
struct ConnectionSettings {
  wxString portName = "com1";  // passed to the port's Open
  int32_t baudRate = 115200;   // set from olderModel whenever the port opens
  bool olderModel = false;     // the older model TRV-S talks at 38400 baud
  // Raw capture: every byte received is appended to rawCapturePath.
  bool rawCapture = false;
  wxString rawCapturePath = wxString();
};
