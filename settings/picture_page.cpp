/*
 * Shows picture-saving settings as a page of controls and reads them back. The controls themselves
 * hold the values, and the methods look them up by window id. Problem and MakeAutoSaveFolder read
 * them through GetSettings into a scratch record, so they judge what is on screen and not what was
 * last stored. The one piece of state beside the controls and the template check is
 * automaticKeep_, by which SetSettings, OnAutoSave and GetSettings tell a limit the page filled in
 * from one the user chose.
 */
#include "settings/picture_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "awx/awx_text_block.h"
#include "settings/make_folder.h"
#include "settings/user_folders.h"

namespace {
// In DIPs, scaled by FromDIP where it is used. It applies when the caller gives no positive width,
// as with wxDefaultSize, whose x is -1.
constexpr int kDefaultPageWidth = 400;
}

PicturePage::PicturePage(wxWindow* parent, wxWindowID id, NameTemplateCheck check,
                         const wxPoint& pos, const wxSize& size)
    : awxPage(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      check_(std::move(check)) {
  const int width = size.x > 0 ? size.x : FromDIP(kDefaultPageWidth);
  auto* hint = new awxTextBlock(
      this, ID_PICT_HINT,
      _("Auto-save writes every picture to a file as soon as it\nhas arrived complete, named by "
        "the template below."),
      wxDefaultPosition, wxSize(width, FromDIP(50)), 0, "textBlock");
  auto* autoSave = new wxCheckBox(this, ID_PICT_AUTOSAVE, _("Save every picture as it arrives"));
  auto* folderLabel = new wxStaticText(this, wxID_ANY, _("Folder"));
  auto* folder = new wxTextCtrl(this, ID_PICT_FOLDER, wxEmptyString);
  auto* browse = new wxButton(this, ID_PICT_BROWSE, _("Browse..."));
  auto* templateLabel = new wxStaticText(this, wxID_ANY, _("File name"));
  auto* nameTemplate = new wxTextCtrl(this, ID_PICT_TEMPLATE, wxEmptyString);
  nameTemplate->SetToolTip(_("{n} number, {n:4} with four digits, {date}, {time}, {w} width, "
                             "{h} height, {b} bits per pixel, {port} serial port"));
  auto* fields = new wxStaticText(this, ID_PICT_FIELDS,
                                  "{n} {n:4} {date} {time} {w} {h} {b} {port}");
  auto* formatLabel = new wxStaticText(this, wxID_ANY, _("Format"));
  // The entries must stay in the order of PictureFileFormat (0 PNG, 1 BMP, 2 JPEG): SetSettings
  // and GetSettings cast between the selection index and the enum.
  wxArrayString formats;
  formats.Add(_("PNG (lossless, small)"));
  formats.Add("BMP");
  formats.Add("JPEG");
  auto* format = new wxChoice(this, ID_PICT_FORMAT, wxDefaultPosition, wxDefaultSize, formats);
  format->SetSelection(0);
  auto* keepLabel = new wxStaticText(this, wxID_ANY, _("Keep at most"));
  // The range has to include 0, which stands for no limit.
  auto* keep = new wxSpinCtrl(this, ID_PICT_KEEP, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS, 0, kKeepAtMostHighest, 0);
  keep->SetToolTip(_("When a new picture would make more windows than this, the oldest saved "
                     "picture closes. Unsaved pictures never close by themselves."));
  auto* keepUnit = new wxStaticText(this, wxID_ANY, _("pictures open (0: no limit)"));

  // The Connection page's rhythm: a hint on top, then rows with 5 DIP
  // around every item.
  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(hint, 0, wxEXPAND | wxALL, FromDIP(5));
  main->Add(autoSave, 0, wxALL, FromDIP(5));
  // Three columns: label, field, and button or filler; the field column takes the spare width.
  // Cells fill row by row, so a row without a third item needs a spacer, or the next label would
  // slide up into it.
  auto* grid = new wxFlexGridSizer(3, 0, 0);
  grid->AddGrowableCol(1, 1);
  grid->Add(folderLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
  grid->Add(folder, 1, wxEXPAND | wxALL, FromDIP(5));
  grid->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
  grid->Add(templateLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
  grid->Add(nameTemplate, 1, wxEXPAND | wxALL, FromDIP(5));
  // The first spacer ends the file-name row, the second fills the label column of the next, which
  // puts the list of fields right under the template box.
  grid->AddSpacer(0);
  grid->AddSpacer(0);
  grid->Add(fields, 0, wxLEFT | wxRIGHT, FromDIP(5));
  grid->AddSpacer(0);
  grid->Add(formatLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
  grid->Add(format, 0, wxALL, FromDIP(5));
  grid->AddSpacer(0);
  grid->Add(keepLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, FromDIP(5));
  auto* keepRow = new wxBoxSizer(wxHORIZONTAL);
  keepRow->Add(keep, 0, wxALIGN_CENTER_VERTICAL);
  keepRow->Add(keepUnit, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(5));
  grid->Add(keepRow, 0, wxALL, FromDIP(5));
  grid->AddSpacer(0);
  main->Add(grid, 0, wxEXPAND);

  SetAutoLayout(true);
  SetSizer(main);
  main->Fit(this);
  main->SetSizeHints(this);

  browse->Bind(wxEVT_BUTTON, &PicturePage::OnBrowse, this);
  // wxWidgets sends this event for the user's clicks but not for SetValue, so SetSettings can fill
  // the box without running OnAutoSave.
  autoSave->Bind(wxEVT_CHECKBOX, &PicturePage::OnAutoSave, this);
}

namespace {

// The limit that an unchosen one stands for with auto-save on or off.
int32_t AutomaticKeep(bool autoSave) {
  // keepAtMost stays unset in this fresh record, so KeepAtMost falls through to the auto-save
  // rule: 100 with it on, 0 with it off.
  PictureSettings settings;
  settings.autoSave = autoSave;
  return settings.KeepAtMost();
}

}  // namespace

void PicturePage::SetSettings(const PictureSettings& settings) {
  wxDynamicCast(FindWindow(ID_PICT_AUTOSAVE), wxCheckBox)->SetValue(settings.autoSave);
  // ChangeValue, unlike SetValue, sends no text event.
  wxDynamicCast(FindWindow(ID_PICT_FOLDER), wxTextCtrl)->ChangeValue(settings.folder);
  wxDynamicCast(FindWindow(ID_PICT_TEMPLATE), wxTextCtrl)->ChangeValue(settings.nameTemplate);
  wxDynamicCast(FindWindow(ID_PICT_FORMAT), wxChoice)->SetSelection(static_cast<int>(settings.format));
  // Cleared first, so that a limit remembered from an earlier call does not outlive a record with
  // a chosen one. A chosen 100 and an unchosen limit with auto-save on both show 100; just the
  // second sets automaticKeep_.
  automaticKeep_.reset();
  if (!settings.keepAtMost) automaticKeep_ = settings.KeepAtMost();
  wxDynamicCast(FindWindow(ID_PICT_KEEP), wxSpinCtrl)->SetValue(settings.KeepAtMost());
}

void PicturePage::GetSettings(PictureSettings& settings) const {
  settings.autoSave = wxDynamicCast(FindWindow(ID_PICT_AUTOSAVE), wxCheckBox)->GetValue();
  // A folder of nothing but blanks becomes empty here, which Problem then reports when auto-save
  // is on. The template below is kept as typed.
  settings.folder = wxDynamicCast(FindWindow(ID_PICT_FOLDER), wxTextCtrl)->GetValue().Strip(wxString::both);
  settings.nameTemplate = wxDynamicCast(FindWindow(ID_PICT_TEMPLATE), wxTextCtrl)->GetValue();
  const int format = wxDynamicCast(FindWindow(ID_PICT_FORMAT), wxChoice)->GetSelection();
  // With no entry selected the index is -1; that falls back to 0, PNG, so the cast yields one of
  // the three formats.
  settings.format = static_cast<PictureFileFormat>(format >= 0 && format <= 2 ? format : 0);
  const int32_t keep = wxDynamicCast(FindWindow(ID_PICT_KEEP), wxSpinCtrl)->GetValue();
  // With 100 filled in by the page, an untouched control leaves the limit unset, while 50 typed
  // over it is stored as 50.
  if (automaticKeep_ && keep == *automaticKeep_)
    settings.keepAtMost.reset();
  else
    settings.keepAtMost = keep;
}

wxString PicturePage::Problem() const {
  PictureSettings settings;
  GetSettings(settings);
  if (settings.autoSave && settings.folder.empty())
    return _("Auto-save needs a folder to save the pictures in.");
  // The template is checked with auto-save off as well. An empty std::function tests false and
  // must not be called, as that would throw.
  return check_ ? check_(settings.nameTemplate) : wxString();
}

wxString PicturePage::MakeAutoSaveFolder() const {
  PictureSettings settings;
  GetSettings(settings);
  // An empty folder gives no message here; Problem is the one that reports it, so it is to be
  // asked first.
  if (!settings.autoSave || settings.folder.empty()) return wxString();
  return MakeFolder(settings.folder);
}

void PicturePage::OnAutoSave(wxCommandEvent& event) {
  // A limit the user has not touched follows auto-save.
  auto* keep = wxDynamicCast(FindWindow(ID_PICT_KEEP), wxSpinCtrl);
  // Ticking the box turns a filled-in 0 into 100, but a typed 25 stays 25. The remembered value
  // and the control change together, since GetSettings compares the two.
  if (automaticKeep_ && keep->GetValue() == *automaticKeep_) {
    automaticKeep_ = AutomaticKeep(event.IsChecked());
    keep->SetValue(*automaticKeep_);
  }
  // Lets other handlers of the click run too.
  event.Skip();
}

void PicturePage::OnBrowse(wxCommandEvent&) {
  auto* folder = wxDynamicCast(FindWindow(ID_PICT_FOLDER), wxTextCtrl);
  // The folder the field names while it is there; a folder still to be
  // made, or none, starts in the user's pictures folder.
  wxDirDialog dialog(this, _("Folder for the pictures"),
                     StartFolderFor(folder->GetValue().Strip(wxString::both)), wxDD_DEFAULT_STYLE);
  // Cancel leaves the field as it was.
  if (dialog.ShowModal() == wxID_OK) folder->ChangeValue(dialog.GetPath());
}
