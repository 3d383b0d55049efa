#include "app/help_book.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/bookctrl.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sysopt.h>

namespace {

// The viewer lays its window out before the toolkit shows it. Shown as it
// is made, its lists and pages are placed at their first, tiny sizes, and
// GTK complains on standard error about every scroll bar given less room
// than it needs.
class LaidOutHelpController : public wxHtmlHelpController {
 public:
  using wxHtmlHelpController::wxHtmlHelpController;

 protected:
  wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override {
    wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
    if (frame) LayOut(frame);
    return frame;
  }

 private:
  // Lays `window` out and the windows in it, a book's pages at the size
  // the book gives them (the book does that only when it is shown).
  static void LayOut(wxWindow* window) {
    window->Layout();
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(window)) book->SendSizeEvent();
    for (wxWindow* child : window->GetChildren()) LayOut(child);
  }
};

}  // namespace

HelpBook::HelpBook(const wxString& path)
    : path_(path),
      controller_(std::make_unique<LaidOutHelpController>(wxHF_TOOLBAR | wxHF_CONTENTS |
                                                         wxHF_INDEX | wxHF_SEARCH |
                                                         wxHF_BOOKMARKS | wxHF_PRINT)) {
  // The zip file system is process-wide: registered once.
  static const bool zipRegistered = (wxFileSystem::AddHandler(new wxZipFSHandler), true);
  (void)zipRegistered;
  // The help viewer keeps its window settings in the default configuration.
  wxConfigBase::Get();
  if (path_.empty()) return;
  // GTK's MIME data would make the book's .htm pages show as source.
  wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
  wxLogNull quiet;  // a missing book is reported when help is asked for
  loaded_ = controller_->AddBook(wxFileName(path_), false);
}

HelpBook::~HelpBook() {
  controller_.reset();
  delete wxConfigBase::Set(nullptr);
}

void HelpBook::Show(wxWindow* owner) {
  if (loaded_) {
    controller_->DisplayContents();
    return;
  }
  wxMessageBox(wxString::Format(_("The help book could not be loaded:\n%s"),
                                path_.empty() ? wxString(_("(none)")) : path_),
               _("Help"), wxOK | wxICON_ERROR | wxCENTRE, owner);
}
