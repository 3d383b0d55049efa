#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "base/name_template.h"
#include "app/picture_budget.h"
#include "settings/connection_settings.h"
#include "settings/picture_settings.h"

class StoredSettings;

// Which values of the run the command line gave. They hold for that run
// only: what is stored keeps its own value for them, unless the user
// changes one in the settings dialog.
struct CommandLineGiven {
  bool port = false;            // -p
  bool rawCapture = false;      // -r
  bool autoSaveFolder = false;  // -s: auto-save and its folder
  bool nameTemplate = false;    // -t
  bool keepAtMost = false;      // -k
  bool connectAtStart = false;  // -o
};

// Something wrong on the command line that start-up went on without: the
// option letter, what is wrong with it, and the word it came with (the
// value, or the folder that could not be made).
struct CommandLineProblem {
  enum Kind {
    kUnknownOption,    // a letter the program does not know
    kMissingValue,     // an option that takes a value was the last word
    kBadLanguage,      // -l with anything but 0, 1 or 2
    kBadKeepAtMost,    // -k with anything but a count from 0 to kKeepAtMostHighest
    kBadNameTemplate,  // -t with an unknown field (`field`) or nothing
    kFolderNotMade,    // -s with a folder that could not be made
    kNotText,          // a value, or a file argument (letter '\0'), that is no text
  };
  Kind kind;
  char letter;
  std::string value;
  std::string field;
};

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
  // The zoom new picture windows start with: fitted to the window, or at
  // actual size (the one the user last chose).
  bool picturesStartFitted = true;
  // The folder Save As starts in; empty: the working directory.
  wxString saveAsFolder;
  // The main window's place and size when it is not maximised, and whether
  // it is; unset: the program chooses.
  std::optional<wxRect> frameRect;
  bool frameMaximised = false;
  // What the command line gave, and what was wrong on it.
  CommandLineGiven given;
  std::vector<CommandLineProblem> commandLineProblems;
  // Where the settings are kept between runs; null (tests' frames) keeps
  // nothing.
  std::shared_ptr<StoredSettings> stored;

  // The memory the pictures of the run may hold together; ReceiveSession
  // takes each dump's share from it.
  PictureBudget budget{DefaultPictureBudget()};
  // The number the next picture window's title starts with; ReceiveSession
  // counts it up for every picture window, from the line and from capture
  // files alike, for the whole run.
  int32_t nextPictureNumber = 0;
};
