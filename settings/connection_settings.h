#pragma once

#include <cstdint>
#include <wx/string.h>

// How the program connects to the instrument. One record for the whole run;
// the program keeps it between runs (app/stored_settings.h).
struct ConnectionSettings {
#ifdef __WINDOWS__
  wxString portName = "COM1";  // passed to the port's Open; spelt as Windows lists it
#else
  wxString portName = "com1";  // passed to the port's Open
#endif
  int32_t baudRate = 115200;   // set from olderModel whenever the port opens
  bool olderModel = false;     // the older model TRV-S talks at 38400 baud
  // Raw capture: every byte received is appended to rawCapturePath.
  bool rawCapture = false;
  wxString rawCapturePath = wxString();
  // The port is opened as the program starts; a device that is not there
  // is waited for as after an unplug.
  bool openAtStart = false;
  // The port name was chosen (stored, "-p" or the settings dialog) rather
  // than the built-in default: a chosen port that is not found is still
  // offered, as missing.
  bool portChosen = false;
};
