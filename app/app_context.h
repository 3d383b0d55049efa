#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "app/name_template.h"
#include "app/picture_budget.h"
#include "settings/connection_settings.h"
#include "settings/picture_settings.h"

// The values of one run of the program. main() makes the record, the option
// scanner fills it, the application object owns it, and the main frame
// hands each part what it needs. Tests make one of their own per frame, so
// that nothing one test sets reaches the next.
//
// Not copyable: the budget shares of the picture windows point at `budget`.
struct AppContext {
  AppContext() { pictures.nameTemplate = kDefaultNameTemplate; }
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // The record the settings dialog edits and the connection opens the port
  // with; "-p PORT" sets its port name, "-r FILE" its raw capture.
  ConnectionSettings connection;
  // How pictures are saved: "-s DIR" turns auto-save on into DIR, "-t
  // TEMPLATE" sets the file-name template (kDefaultNameTemplate unless
  // given); the settings dialog edits them too.
  PictureSettings pictures;
  // "-p PORT": the port name given on the command line (empty when none);
  // the port search offers it too.
  wxString portOption;
  // "-D n": the value 1 adds the About page to the settings dialog.
  int32_t aboutPageValue = 0;
  // "-c" clears it (classic theme); nothing else consults it.
  int themeFlag = 1;
  // "-d" sets it; nothing else consults it.
  unsigned char debugFlag = 0;
  // "-l n": 1 English, 2 German, anything else the system's language.
  int language = 0;
  // The words after the options: files the main frame opens once it is up
  // (pictures and captures, see MainFrame::OpenFiles).
  std::vector<wxString> filesToOpen;
  // The help book the main frame loads; ScreenDumpApp::OnInit sets it, and
  // it stays empty until then.
  wxString helpBookPath;
  // The memory the pictures of the run may hold together; ReceiveSession
  // takes each dump's share from it.
  PictureBudget budget{DefaultPictureBudget()};
  // The number the next picture window's title starts with; ReceiveSession
  // counts it up for every picture window, from the line and from capture
  // files alike, for the whole run.
  int32_t nextPictureNumber = 0;
};
