#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "awx/awx_page_dialog.h"
#include "settings/picture_settings.h"

// Window ids of the Pictures page's controls.
enum {
  ID_PICT_HINT = 10100,       // awxTextBlock: what auto-save does
  ID_PICT_AUTOSAVE = 10101,   // wxCheckBox: auto-save on or off
  ID_PICT_FOLDER = 10102,     // wxTextCtrl: the folder
  ID_PICT_BROWSE = 10103,     // wxButton: choose the folder
  ID_PICT_TEMPLATE = 10104,   // wxTextCtrl: the file-name template
  ID_PICT_FORMAT = 10105,     // wxChoice: PNG, BMP, JPEG
  ID_PICT_FIELDS = 10106,     // wxStaticText: the template's fields
  ID_PICT_KEEP = 10107,       // wxSpinCtrl: keep at most N pictures open
};

// What is wrong with a file-name template, in the user's words; empty when
// nothing is.
using NameTemplateCheck = std::function<wxString(const wxString& nameTemplate)>;

// The "Pictures" page of the settings dialog: auto-save on or off, its
// folder, the file-name template, the file format and how many pictures are
// kept open. Its controls are found again by their ids.
class PicturePage : public awxPage {
 public:
  // `check` judges templates when the user confirms (none: all are fine).
  PicturePage(wxWindow* parent, wxWindowID id, NameTemplateCheck check,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

  // Shows `settings` in the controls. A limit the user has not chosen shows
  // the one auto-save gives, and follows the auto-save box until the user
  // changes it.
  void SetSettings(const PictureSettings& settings);
  // Writes the controls back into `settings`; the limit stays unchosen
  // while it shows what auto-save gives.
  void GetSettings(PictureSettings& settings) const;

  // What keeps the page's values from being used, in the user's words:
  // auto-save without a folder, or a template the check refuses. Empty when
  // they are fine.
  wxString Problem() const;
  // Makes the auto-save folder, with the folders above it, when auto-save
  // is on and the folder is not there yet. Empty when auto-save is off or
  // its folder is there; otherwise why it could not be made.
  wxString MakeAutoSaveFolder() const;

 private:
  void OnBrowse(wxCommandEvent& event);
  void OnAutoSave(wxCommandEvent& event);

  NameTemplateCheck check_;
  // The limit the page put into its control as the one auto-save gives;
  // nullopt once the control shows one the user chose.
  std::optional<int32_t> automaticKeep_;
};
