#pragma once

#include <wx/string.h>

// The file formats pictures are saved in, in the order the settings page
// and Save As list them.
enum class PictureFileFormat { kPng = 0, kBmp = 1, kJpeg = 2 };

// How pictures are saved. One record for the whole run, set by the command
// line and the settings dialog; nothing is stored between runs.
struct PictureSettings {
  bool autoSave = false;    // every picture that arrives complete is saved at once
  wxString folder;          // where auto-save and Save All put the files
  wxString nameTemplate;    // file names; the program sets its default
  PictureFileFormat format = PictureFileFormat::kPng;
};
