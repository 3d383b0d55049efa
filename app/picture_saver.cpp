#include "app/picture_saver.h"

#include <cstdio>
#include <string>

#include <wx/datetime.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "app/image_window.h"
#include "app/notice_dialog.h"
#include "app/save_file_name.h"
#include "dump/header_comment.h"
#include "imagefile/image_file_writer.h"
#include "settings/user_folders.h"

namespace {

// The moment as PNG text gives it: RFC 3339, in UTC, never through the
// locale.
std::string CreationTime(const wxDateTime& when) {
  const wxDateTime utc = when.ToUTC();
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.GetYear(),
                static_cast<int>(utc.GetMonth()) + 1, static_cast<int>(utc.GetDay()),
                static_cast<int>(utc.GetHour()), static_cast<int>(utc.GetMinute()),
                static_cast<int>(utc.GetSecond()));
  return text;
}

// What a saved file tells about the picture: the dump's header, the port
// it came through and when it arrived.
ImageFileText FileTextFor(const ImageWindow& image) {
  const PictureOrigin& origin = image.GetOrigin();
  ImageFileText text;
  const std::string comment = HeaderComment(std::string(origin.headerText.utf8_str()));
  if (!comment.empty()) text.emplace_back("Comment", comment);
  if (!origin.port.empty())
    text.emplace_back("Source", "TRV instrument on " + std::string(origin.port.utf8_str()));
  if (origin.received.IsValid()) text.emplace_back("Creation Time", CreationTime(origin.received));
  text.emplace_back("Software", "grabix " GRABIX_VERSION);
  return text;
}

}  // namespace

PictureSaver::PictureSaver(wxWindow* owner, const PictureSettings& settings,
                           std::function<void(const wxString&)> showNotice)
    : owner_(owner), settings_(settings), showNotice_(std::move(showNotice)) {
  // The image file handlers are process-wide: registered once.
  static const bool registered = [] {
    wxLogNull quiet;  // handlers someone registered before are kept, not doubled
    wxInitAllImageHandlers();
    return true;
  }();
  (void)registered;
}

wxString PictureSaver::StartFolder() const { return StartFolderFor(saveDir_); }

wxString PictureSaver::FreeName(const ImageWindow& image, const wxString& folder,
                                const SaveFileType& type) const {
  return ProposeSaveFileName(NameFieldsFor(image, wxDateTime::Now()), settings_.nameTemplate,
                             type.extension,
                             [&folder](const wxString& n) { return wxFileName(folder, n).Exists(); });
}

void PictureSaver::SaveAs(ImageWindow* window) {
  wxWeakRef<ImageWindow> image = window;
  if (!image) return;
  // A name that is not taken yet, so that two saves never land on one file
  // unless the user says so.
  wxString folder = StartFolder();
  const SaveFileType& type = SaveFileTypeOf(settings_.format);
  wxString proposed = FreeName(*image, folder, type);
  int filterIndex = static_cast<int>(&type - SaveFileTypes());
  for (;;) {
    wxFileDialog dialog(owner_, _("Save file dialog"), folder, proposed, SaveFileWildcard(),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    dialog.SetFilterIndex(filterIndex);
    if (dialog.ShowModal() != wxID_OK || !image) return;

    wxFileName name(dialog.GetPath());
    name.MakeAbsolute();
    if (!name.HasExt()) {
      // A name typed without an extension takes the one of the chosen type;
      // the dialog asked about the name as typed, so this one is asked here.
      const int index = dialog.GetFilterIndex();
      name.SetExt(SaveFileTypes()[index >= 0 && index < kSaveFileTypeCount ? index : 0].extension);
      if (name.Exists() &&
          wxMessageBox(wxString::Format(_("%s already exists.\nDo you want to replace it?"),
                                        name.GetFullPath()),
                       _("Save As"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE,
                       owner_) != wxYES)
        return;
      if (!image) return;
    }
    const bool offeredType = FindSaveFileType(name.GetExt()) != nullptr;
    if (!Write(image, name)) {
      // Only the extension was wrong (the message names the types): the
      // dialog comes again with the name as typed, in its folder, until the
      // user gives one that can be written or cancels.
      if (offeredType || !image) return;
      folder = name.GetPath();
      proposed = name.GetFullName();
      filterIndex = dialog.GetFilterIndex();
      continue;
    }
    saveDir_ = name.GetPath();
    // What arrived so far is in the file, but the rest of the dump will
    // change the picture: it counts as saved only once saved complete.
    image->SetSaved(!image->IsReceiving());
    image->SetTitle(name.GetFullPath());
    return;
  }
}

bool PictureSaver::Write(ImageWindow* image, const wxFileName& name) {
  const wxString path = name.GetFullPath();
  wxString error;
  // The writer would take any format an image handler knows; Save As
  // writes the ones it offers, and says which those are.
  const SaveFileType* type = FindSaveFileType(name.GetExt());
  if (!type) {
    error = wxString::Format(_("Pictures can be saved as %s."), SaveFileTypeNames());
  } else if (WriteImageFile(image->GetPicture().GetShownImage(), path, &error, type->type,
                            ExistingImageFile::kUpdate, FileTextFor(*image))) {
    return true;
  }
  wxMessageBox(wxString::Format(_("The picture could not be saved as\n%s\n\n%s"), path, error),
               _("Save As"), wxOK | wxICON_ERROR | wxCENTRE, owner_);
  return false;
}

bool PictureSaver::SaveByTemplate(ImageWindow* image, const wxString& folder, wxString* error) {
  const SaveFileType& type = SaveFileTypeOf(settings_.format);
  const wxString path = wxFileName(folder, FreeName(*image, folder, type)).GetFullPath();
  if (!WriteImageFile(image->GetPicture().GetShownImage(), path, error, type.type,
                      ExistingImageFile::kReplace, FileTextFor(*image)))
    return false;
  image->SetSaved(true);
  image->SetTitle(path);
  return true;
}

void PictureSaver::AutoSave(ImageWindow* image) {
  if (!settings_.autoSave || settings_.folder.empty()) return;
  wxString error;
  if (SaveByTemplate(image, settings_.folder, &error)) {
    autoSaveFailing_ = false;
    return;
  }
  // The picture stays open and unsaved, and the next one is tried as it
  // comes.
  showNotice_(wxString::Format(_("Auto-save failed, picture \"%s\" is not saved: %s"),
                               image->GetTitle(), error));
  if (autoSaveFailing_) return;
  autoSaveFailing_ = true;
  if (autoSaveNotice_) autoSaveNotice_->Destroy();
  auto* notice = new NoticeDialog(
      owner_, _("Auto-save"),
      wxString::Format(_("Pictures cannot be saved in\n%s\n\n%s\n\nThey stay open, unsaved, and "
                         "reception goes on. Check the folder in the settings (Pictures), or save "
                         "the pictures with Save As or Save All."),
                       settings_.folder, error));
  notice->Show();
  autoSaveNotice_ = notice;
}

void PictureSaver::SaveAll(const std::vector<ImageWindow*>& images) {
  std::vector<wxWeakRef<ImageWindow>> unsaved;
  for (ImageWindow* image : images) {
    if (!image->IsSaved()) unsaved.emplace_back(image);
  }
  if (unsaved.empty()) {
    wxMessageBox(_("Every picture is saved already."), _("Save All"),
                 wxOK | wxICON_INFORMATION | wxCENTRE, owner_);
    return;
  }
  const int count = static_cast<int>(unsaved.size());
  wxDirDialog dialog(owner_,
                     wxString::Format(wxPLURAL("Folder for %d unsaved picture",
                                               "Folder for %d unsaved pictures", count),
                                      count),
                     !settings_.folder.empty() && wxFileName::DirExists(settings_.folder)
                         ? settings_.folder
                         : StartFolder(),
                     wxDD_DEFAULT_STYLE);
  if (dialog.ShowModal() != wxID_OK) return;
  const wxString folder = dialog.GetPath();
  if (folder.empty()) return;

  int saved = 0;
  int arriving = 0;
  wxString failures;
  for (const wxWeakRef<ImageWindow>& image : unsaved) {
    if (!image) continue;
    if (image->IsReceiving()) {
      // Its file would be out of date with the next block.
      ++arriving;
      continue;
    }
    wxString error;
    const wxString title = image->GetTitle();
    if (SaveByTemplate(image, folder, &error))
      ++saved;
    else
      failures += wxString::Format("\n%s: %s", title, error);
  }
  saveDir_ = folder;

  wxString summary = wxString::Format(
      wxPLURAL("%d picture was saved in\n%s", "%d pictures were saved in\n%s", saved), saved,
      folder);
  if (!failures.empty()) summary += "\n\n" + _("Not saved:") + failures;
  if (arriving > 0) summary += "\n\n" + _("The picture still arriving was not saved.");
  wxMessageBox(summary, _("Save All"),
               wxOK | (failures.empty() ? wxICON_INFORMATION : wxICON_WARNING) | wxCENTRE, owner_);
}
