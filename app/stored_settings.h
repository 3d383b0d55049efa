#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "settings/connection_settings.h"
#include "settings/picture_settings.h"

struct AppContext;
struct CommandLineGiven;
class wxConfigBase;

// What one run of the program hands to the next: the choices of the
// settings dialog, the main window's place, the zoom new pictures start
// with and the folder of the last Save As.
struct StoredValues {
  ConnectionSettings connection;  // the baud rate is not kept: the model gives it
  PictureSettings pictures;
  bool picturesStartFitted = true;
  wxString saveAsFolder;
  std::optional<wxRect> frameRect;
  bool frameMaximised = false;
};

// The program's settings between runs, kept where the platform keeps such
// things, through the toolkit's configuration classes: on Windows under the
// registry key HKEY_CURRENT_USER\Software\grabix, elsewhere in the file
// $XDG_CONFIG_HOME/grabix/settings.ini (~/.config/grabix/settings.ini
// without the variable). The file is replaced as a whole, never written in
// place, so a crash or a full disk leaves the old file or the new one.
//
// The command line's values hold for their run only: for each value the
// command line gave, the value read at start is written back instead.
class StoredSettings {
 public:
  // The settings of this user on this system (see above).
  StoredSettings();
#ifndef __WINDOWS__
  // The settings in the file `path` (tests).
  explicit StoredSettings(const wxString& path);
  // $XDG_CONFIG_HOME/grabix/settings.ini, or below ~/.config.
  static wxString DefaultFilePath();
#endif

  // Where they are kept, for messages: the file or the registry key.
  const wxString& Where() const { return where_; }

  // Reads what is kept into `context`, leaving the values the command line
  // gave (context.given) as they are. Entries that are missing, and entries
  // that cannot be used, give the program's defaults. Returns the message
  // for the user when something could not be read or used, else "".
  wxString Load(AppContext& context);
  // Writes the settings of `context`, with the value read at start for each
  // one the command line gave. False when they could not be written, with
  // the reason in *error.
  bool Save(const AppContext& context, wxString* error);

  // The settings dialog's OK: the values the user changed in it from
  // `connection` and `pictures` (the values before it) count as the user's,
  // kept also where the command line had given them for this run.
  static void TakeDialogChoices(const ConnectionSettings& connection,
                                const PictureSettings& pictures, AppContext& context);

  // The values of `context` that are kept.
  static StoredValues Take(const AppContext& context);
  // Reads `config` into `values`: entries that are missing leave their
  // value alone; entries that cannot be used (not a number, out of range,
  // an unknown name, a template with an unknown field) too, and are named
  // in the result.
  static std::vector<wxString> Read(wxConfigBase& config, StoredValues& values);
  // Writes `values` to `config` (a "keep at most" the user never chose is
  // left out).
  static void Write(wxConfigBase& config, const StoredValues& values);

 private:
  // Puts `values` into `context` (its baud rate stays).
  static void Give(const StoredValues& values, AppContext& context);
  // Copies into `to` the values of `from` that the command line gave.
  static void TakeGiven(const CommandLineGiven& given, const StoredValues& from,
                        StoredValues& to);
  // The configuration object over what is kept; null with *unreadable
  // set when the file exists but cannot be read as one.
  std::unique_ptr<wxConfigBase> OpenForReading(bool* unreadable) const;

  wxString where_;
  // What was read at start (defaults where nothing was).
  StoredValues loaded_;
};
