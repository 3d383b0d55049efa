#pragma once

#include <cstdint>
#include <optional>

#include <wx/string.h>

// The file formats pictures are saved in, in the order the settings page
// and Save As list them.
enum class PictureFileFormat { kPng = 0, kBmp = 1, kJpeg = 2 };

// How many picture windows stay open unless the user chooses: with auto-save
// on, every picture is on disk and a session may run for days; beyond a
// hundred windows nobody steps through them, while each window open makes
// the next one dearer to open and quitting slower. Without auto-save no
// window closes by itself.
constexpr int32_t kKeepAtMostWithAutoSave = 100;
// The highest limit the settings page and "-k" take.
constexpr int32_t kKeepAtMostHighest = 10000;

// How pictures are saved, and how many windows are kept. One record for the
// whole run, set by the command line and the settings dialog; the program
// keeps it between runs (app/stored_settings.h).
struct PictureSettings {
  bool autoSave = false;    // every picture that arrives complete is saved at once
  wxString folder;          // where auto-save and Save All put the files
  wxString nameTemplate;    // file names; the program sets its default
  PictureFileFormat format = PictureFileFormat::kPng;
  // "Keep at most N pictures open" as the user chose it ("-k N" or the
  // settings page), 0 for no limit; unset, it follows auto-save (see
  // KeepAtMost).
  std::optional<int32_t> keepAtMost;

  // The most picture windows open at once: beyond it the oldest saved ones
  // close. 0: no limit.
  int32_t KeepAtMost() const {
    if (keepAtMost) return *keepAtMost;
    return autoSave ? kKeepAtMostWithAutoSave : 0;
  }
};
