#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/sizer.h>

#include "settings/connection_settings.h"
#include "awx/awx_page_dialog.h"

// Window ids of the settings pages' controls.
enum {
  ID_CONN_HINT = 10000,        // awxTextBlock: where the instrument must send to
  ID_CONN_PICTURE = 10001,     // wxStaticBitmap: the connection picture
  ID_CONN_MODEL_HINT = 10002,  // awxTextBlock: hint for the older model
  ID_CONN_PORT_LABEL = 10003,  // wxStaticText "Serial Port"
  ID_CONN_PORT = 10004,        // SerialPortChoice
  ID_CONN_MODEL = 10005,       // wxCheckBox "TRV-S"
  ID_ABOUT_TEXT = 10006,       // awxTextBlock on the About page
  ID_ABOUT_LINE = 10007,       // wxStaticLine on the About page
  ID_CONN_NOTE = 10008,        // wxStaticText: why the page cannot be used as it is
  ID_CONN_CAPTURE = 10009,     // wxCheckBox: raw capture on
  ID_CONN_CAPTURE_FILE = 10010,  // wxFilePickerCtrl: the raw capture file
  ID_CONN_OPEN_AT_START = 10011,  // wxCheckBox: open the connection when the program starts
  ID_CONN_NETWORK = 10012,        // wxButton "Network port...": type a network port's name
};

// The "Connection" page of the settings dialog: the serial port (picked from
// the ports found free when the page is built) and the older-model flag. Its
// controls are found again by their ids.
class ConnectionPage : public awxPage {
 public:
  // The width of `size` is also the width of the destination hint. Building
  // the page runs the port search over `portCandidates`.
  ConnectionPage(wxWindow* parent, wxWindowID id, const std::vector<wxString>& portCandidates,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  // Shows `settings` in the controls. While the page is disabled (the port
  // is open, so the search could not find it) the port choice holds exactly
  // the stored name. A chosen port (settings.portChosen) that the search did
  // not find is offered all the same, marked as not found, and selected.
  // The note under the controls says why the page is disabled, or that no
  // free port was found. Always true.
  bool SetSettings(const ConnectionSettings& settings);
  // Writes port name, older-model flag, raw capture and the open-at-start
  // flag back (an empty name when no port is selected; a selected one counts
  // as chosen); the baud rate is left alone. Always true.
  bool GetSettings(ConnectionSettings& settings);

  // Asks for the name of a network port (rfc2217:// or socket://) and
  // selects it in the port choice; false when none was given.
  bool AskNetworkPort();
};

// The connection picture for index 0 (pixels of red 230, green 231, blue 230
// are transparent); the null bitmap for any other index.
wxBitmap ConnectionPicture(int index);

// Builds the Connection page's sizer tree (creating the picture, the port
// label and the checkbox); with `setSizer` sets it on `page`, with `callFit`
// too fits the page to it. Returns the page's main sizer.
wxSizer* ConnectionPageLayout(wxWindow* page, bool callFit, bool setSizer);
