#pragma once

#include <functional>
#include <type_traits>  // wx/weakref.h relies on it
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "settings/picture_settings.h"

class ImageWindow;
class wxFileName;
struct SaveFileType;

// Everything that writes pictures to files: Save As, Save All and auto-save,
// under names from the picture settings' template, with the PNG text that
// says where a picture came from. A picture written whole counts as saved and
// takes the file's path as its title.
class PictureSaver {
 public:
  // Dialogs and messages show over `owner`; `settings` must outlive the
  // saver. `showNotice` writes a line into the status line (until the
  // connection line comes back).
  PictureSaver(wxWindow* owner, const PictureSettings& settings,
               std::function<void(const wxString&)> showNotice);

  // File > Save As: asks for a name (a free one by the template proposed)
  // and writes the picture as the window shows it; says why when it cannot.
  void SaveAs(ImageWindow* image);
  // File > Save All: asks for one folder and saves every unsaved finished
  // picture of `images` there by the template, then sums up.
  void SaveAll(const std::vector<ImageWindow*>& images);
  // A picture arrived complete: with auto-save on it goes to its file now.
  // A failure is told in the status line every time and in a notice that
  // does not stop the reception once, until auto-save works again or
  // SettingsChanged is called.
  void AutoSave(ImageWindow* image);
  void SettingsChanged() { autoSaveFailing_ = false; }

  // The notice about a failed auto-save while it is open, or null.
  wxDialog* GetAutoSaveNotice() const { return autoSaveNotice_.get(); }

  // The folder of the last Save As or Save All, where the next one starts
  // while it is there; empty: none yet (they start in the user's pictures
  // folder).
  const wxString& GetSaveFolder() const { return saveDir_; }
  void SetSaveFolder(const wxString& folder) { saveDir_ = folder; }

 private:
  // A name by the template that `folder` does not hold yet.
  wxString FreeName(const ImageWindow& image, const wxString& folder,
                    const SaveFileType& type) const;
  // Writes `image` to `name`; says why when it cannot. True when written.
  bool Write(ImageWindow* image, const wxFileName& name);
  // Writes `image` into `folder` under a free name by the template and
  // format; then it is saved and titled with the path. False with the
  // reason in *error.
  bool SaveByTemplate(ImageWindow* image, const wxString& folder, wxString* error);
  // The folder a save dialog starts in: the one used last while it is
  // there, otherwise the user's pictures folder (never the working
  // directory, the program's own folder when started from a shortcut).
  wxString StartFolder() const;

  wxWindow* owner_;
  const PictureSettings& settings_;
  std::function<void(const wxString&)> showNotice_;
  // The folder of the last Save As or Save All; empty: none yet.
  wxString saveDir_;
  bool autoSaveFailing_ = false;
  wxWeakRef<wxDialog> autoSaveNotice_;
};
