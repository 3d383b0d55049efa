#include "app/main_frame.h"

#include <algorithm>
#include <cstring>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/datetime.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/html/helpctrl.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/sysopt.h>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/main_toolbar.h"
#include "app/receive_status_bar.h"
#include "app/receive_timer.h"
#include "app/save_file_name.h"
#include "awx/awx_toggle_button.h"
#include "awx/awx_toolbar.h"
#include "imagefile/image_file_writer.h"
#include "settings/serial_port_search.h"
#include "settings/settings_dialog.h"

#include "resources/grabix.xpm"

namespace {

constexpr int kReceiveIntervalMs = 50;

// A picture of the older instrument is 320 x 240; a GTK MDI page adds its
// tab row and borders around it, and the button bar sits above the pages.
constexpr int kPageMarginX = 16;
constexpr int kPageMarginY = 48;
constexpr int kToolbarAllowance = 48;
const wxSize kSmallestPicture(320, 240);
// With no size given the frame opens room for a 640 x 480 picture.
const wxSize kDefaultPicture(640, 480);

// Marks `window` and its children, except the subtree of `except`, for
// update-UI events in idle time.
void AskForIdleUpdates(wxWindow* window, const wxWindow* except) {
  if (!window || window == except) return;
  window->SetExtraStyle(window->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
  for (wxWindow* child : window->GetChildren()) AskForIdleUpdates(child, except);
}

}  // namespace

wxBEGIN_EVENT_TABLE(MainFrame, wxMDIParentFrame)
  EVT_MENU(ID_EXIT, MainFrame::OnExit)
  EVT_MENU(ID_OPEN_PORT, MainFrame::OnOpenPort)
  EVT_MENU(ID_TOGGLE_PORT, MainFrame::OnTogglePort)
  EVT_MENU(ID_CLOSE_PORT, MainFrame::OnClosePort)
  EVT_MENU(ID_SAVE_AS, MainFrame::OnSaveAs)
  EVT_MENU(ID_CLOSE_WINDOW, MainFrame::OnCloseImage)
  EVT_UPDATE_UI(ID_CLOSE_WINDOW, MainFrame::OnUpdateNeedsImage)
  EVT_MENU(ID_COPY, MainFrame::OnCopyOrCut)
  EVT_MENU(ID_CUT, MainFrame::OnCopyOrCut)
  EVT_MENU(ID_CANCEL_RECEIVE, MainFrame::OnCancelReceive)
  EVT_MENU(ID_NEXT_WINDOW, MainFrame::OnNextOrPreviousWindow)
  EVT_MENU(ID_PREVIOUS_WINDOW, MainFrame::OnNextOrPreviousWindow)
  EVT_MENU(ID_ABOUT, MainFrame::OnAbout)
  EVT_MENU(ID_HELP, MainFrame::OnHelp)
  EVT_MENU(ID_PREFERENCES, MainFrame::OnPreferences)
  EVT_BUTTON(wxID_CANCEL, MainFrame::OnCancelButton)
  EVT_CLOSE(MainFrame::OnCloseWindow)
  EVT_SIZE(MainFrame::OnSize)
  EVT_UPDATE_UI(ID_RECEIVE_TICK, MainFrame::OnReceiveTick)
wxEND_EVENT_TABLE()

MainFrame::MainFrame(const wxString& title, const wxPoint& pos, const wxSize& size) {
  Create(nullptr, wxID_ANY, title, pos, size,
         wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU | wxHSCROLL | wxVSCROLL, "frame");

  // Image file handlers and the zip file system for the help books; both
  // registries are process-wide, so register once.
  static bool handlersRegistered = false;
  if (!handlersRegistered) {
    wxLogNull quiet;  // handlers someone registered before are kept, not doubled
    wxInitAllImageHandlers();
    wxFileSystem::AddHandler(new wxZipFSHandler);
    handlersRegistered = true;
  }

  SetIcon(wxIcon(grabix_xpm));

  // The help viewer keeps its window settings in the default configuration.
  wxConfigBase::Get();

  sizer_ = new wxBoxSizer(wxVERTICAL);

  wxMenu* fileMenu = new wxMenu;
  fileMenu->Append(ID_OPEN_PORT, _("&Open COM\tCtrl-O"));
  fileMenu->Append(ID_CLOSE_PORT, _("&Close COM\tCtrl-Q"));
  fileMenu->Append(ID_SAVE_AS, _("Save &As..."));
  wxMenuItem* closeItem = fileMenu->Append(ID_CLOSE_WINDOW, _("C&lose\tCtrl-W"));
  // The key other programs with document windows close one with.
  closeItem->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, WXK_F4, ID_CLOSE_WINDOW));
  fileMenu->Append(ID_EXIT, _("E&xit\tAlt-F4"));
  wxMenu* editMenu = new wxMenu;
  editMenu->Append(ID_CUT, _("Cut\tCtrl-X"));
  editMenu->Append(ID_COPY, _("Copy\tCtrl-C"));
  wxMenu* viewMenu = new wxMenu;
  viewMenu->Append(ID_NEXT_WINDOW, _("&Next Window\tCtrl-N"));
  viewMenu->Append(ID_PREVIOUS_WINDOW, _("&Previous Windows\tCtrl-P"));
  wxMenu* optionsMenu = new wxMenu;
  optionsMenu->Append(ID_PREFERENCES, _("&Preverence"));
  wxMenu* helpMenu = new wxMenu;
  helpMenu->Append(ID_HELP, _("Pollux &Help\tF1"));
  helpMenu->Append(ID_ABOUT, _("&About...\tCtrl-A"));
  wxMenuBar* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, _("&File"));
  menuBar->Append(editMenu, _("&Edit"));
  menuBar->Append(viewMenu, _("&View"));
  menuBar->Append(optionsMenu, _("&Options"));
  menuBar->Append(helpMenu, _("&Help"));
  SetMenuBar(menuBar);

  // The button bar, first in the sizer; the size handler keeps the picture
  // area below it.
  auto* bar = new awxToolbar(this, wxID_ANY);
  CreateMainToolbar(bar, true);
  sizer_->Add(bar, 0, wxEXPAND | wxALL, 0);
  toolbar_ = bar;

  helpController_ = new wxHtmlHelpController(wxHF_TOOLBAR | wxHF_CONTENTS | wxHF_INDEX |
                                            wxHF_SEARCH | wxHF_BOOKMARKS | wxHF_PRINT);
  if (!g_helpBookPath.empty()) {
    // GTK's MIME data would make the book's .htm pages show as source.
    wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
    wxLogNull quiet;  // a missing book is reported when help is asked for
    helpBookLoaded_ = helpController_->AddBook(wxFileName(g_helpBookPath), false);
  }

  // Status bar with gauge and Cancel; no field is given to menu help.
  statusBar_ = new ReceiveStatusBar(this);
  SetStatusBar(statusBar_);
  SetStatusBarPane(-1);
  statusBar_->Show();
  PositionStatusBar();

  SetAutoLayout(true);
  SetSizer(sizer_);

  // The port, closed until the user connects, and the receive loop.
  connection_ = std::make_unique<Connection>(this);
  session_ = std::make_unique<ReceiveSession>(this, statusBar_);
  UpdateCancelButton();

  ShowConnectionStatus(IsPortOpen());

  // Room for at least a whole 320 x 240 picture on its page; with no size
  // given, for a 640 x 480 one, as far as the screen allows.
  const wxSize page = size == wxDefaultSize ? kDefaultPicture : kSmallestPicture;
  wxSize wanted(page.x + kPageMarginX, page.y + kPageMarginY + kToolbarAllowance);
  const wxSize client = GetClientSize();
  wanted.x = std::max(wanted.x, client.x);
  wanted.y = std::max(wanted.y, client.y);
  if (size == wxDefaultSize) {
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetClientArea();
    const wxSize decorations = GetSize() - client;
    const int smallestY = kSmallestPicture.y + kPageMarginY + kToolbarAllowance;
    wanted.x = std::max(std::min(wanted.x, area.width - decorations.x),
                        kSmallestPicture.x + kPageMarginX);
    wanted.y = std::max(std::min(wanted.y, area.height - decorations.y), smallestY);
  }
  if (wanted != client) SetClientSize(wanted);

  // Every repaint of a picture being received passes through the frame's own
  // window; without a font and colours of its own each would ask the theme
  // for them again (an expensive style query on GTK). Fixing the theme's
  // values changes nothing visible and is not passed on to the children.
  SetOwnFont(GetFont());
  SetOwnForegroundColour(GetForegroundColour());
  SetOwnBackgroundColour(GetBackgroundColour());

  // Idle time sends update-UI events only to the windows that ask for them:
  // the frame and its bars, not the pictures. A picture's event travels up
  // to the frame, which looks for the active picture among all of them, so
  // with many pictures open every idle pass cost the square of their number.
  // Menus are brought up to date when they open, as before.
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  AskForIdleUpdates(this, GetClientWindow());

  // The receive loop's heartbeat, last: everything it touches exists now.
  receiveTimer_ = new ReceiveTimer(this);
  receiveTimer_->Start(kReceiveIntervalMs);
}

MainFrame::~MainFrame() {
  if (receiveTimer_) {
    receiveTimer_->Stop();
    delete receiveTimer_;
    receiveTimer_ = nullptr;
  }
  connection_.reset();  // closes an open device
  delete helpController_;
  helpController_ = nullptr;
  delete wxConfigBase::Set(nullptr);
}

void MainFrame::ShowConnectionStatus(bool portOpen) {
  const ConnectionSettings& settings = TheConnectionSettings();
  SetStatusText(wxString::Format("8N1 %li %s %s", static_cast<long>(settings.baudRate),
                                 settings.portName, portOpen ? _("connect") : _("disconnect")),
                0);
}

std::vector<ImageWindow*> MainFrame::GetImageWindows() const {
  std::vector<ImageWindow*> images;
  auto collect = [&images](const wxWindowList& children) {
    for (wxWindow* child : children) {
      auto* image = dynamic_cast<ImageWindow*>(child);
      if (image && image->GetName() == "Canvas" &&
          std::find(images.begin(), images.end(), image) == images.end()) {
        images.push_back(image);
      }
    }
  };
  // On GTK the pictures are pages of the client window; elsewhere they may
  // be children of the frame itself.
  if (wxMDIClientWindowBase* client = GetClientWindow()) collect(client->GetChildren());
  collect(GetChildren());
  return images;
}

ImageWindow* MainFrame::GetActiveImage() const {
  return dynamic_cast<ImageWindow*>(GetActiveChild());
}

// ---------------------------------------------------------------------------
// Connection

void MainFrame::CloseConnection() {
  if (!IsPortOpen()) return;
  connection_->DrainAndClose();
  ClosePortNow();
}

void MainFrame::ClosePortNow() {
  connection_->CloseNow();
  // Nothing is being received any more.
  session_->Abandon();
  UpdateCancelButton();
}

void MainFrame::HandleLostDevice() {
  const wxString portName = TheConnectionSettings().portName;
  ClosePortNow();
  ShowToggleState(false);
  ShowConnectionStatus(IsPortOpen());
  connection_->ReportLost(portName);
}

void MainFrame::ShowToggleState(bool on) {
  if (auto* plug = dynamic_cast<awxToggleButton*>(FindWindow(ID_TOGGLE_PORT)))
    on ? plug->Press() : plug->Release();
}

void MainFrame::OpenAndShow(ConnectionSettings& settings) {
  if (!connection_->OpenOrReport(settings)) return;
  ShowToggleState(true);
  ShowConnectionStatus(IsPortOpen());
}

void MainFrame::OnOpenPort(wxCommandEvent&) { OpenAndShow(TheConnectionSettings()); }

void MainFrame::OnTogglePort(wxCommandEvent&) {
  // The plug switched its own look when it was clicked.
  if (IsPortOpen()) {
    CloseConnection();
    ShowConnectionStatus(IsPortOpen());
    return;
  }
  if (connection_->Open(TheConnectionSettings())) {
    ShowConnectionStatus(IsPortOpen());
  } else {
    // No message here, but the plug must not claim a connection that
    // failed: the next click then tries to open again.
    ShowToggleState(false);
  }
}

void MainFrame::OnClosePort(wxCommandEvent&) {
  if (IsPortOpen()) {
    CloseConnection();
    ShowToggleState(false);
    ShowConnectionStatus(IsPortOpen());
  }
}

void MainFrame::OnPreferences(wxCommandEvent&) {
  ConnectionSettings& settings = TheConnectionSettings();
  // Cancel undoes whatever the dialog did to the record on the way.
  const ConnectionSettings saved = settings;
  if (!ShowSettingsDialog(this, settings, !IsPortOpen(), g_aboutPageValue == 1,
                          PortCandidates(g_portOption))) {
    settings = saved;
    return;
  }
  // An open port kept its settings (the page was disabled): this only
  // presses the plug and redraws the status line.
  OpenAndShow(settings);
}

// ---------------------------------------------------------------------------
// Receive loop

void MainFrame::OnReceiveTick(wxUpdateUIEvent&) {
  if (IsPortOpen() && session_->Tick(*GetPort()) == ReceiveSession::kDeviceGone)
    HandleLostDevice();
  UpdateCancelButton();
}

bool MainFrame::TryBefore(wxEvent& event) {
  // The frame would offer the tick to the active picture first, and finding
  // that one walks through every picture: with many pictures open, at 20
  // ticks a second, that walk was most of what the idle program did.
  if (event.GetId() == ID_RECEIVE_TICK) return wxFrame::TryBefore(event);
  return wxMDIParentFrame::TryBefore(event);
}

void MainFrame::UpdateCancelButton() {
  // A picture whose drawing was stopped is not being received any more,
  // although its window stays until it is destroyed.
  const bool receiving = GetCurrentImage() != nullptr && !IsReceiveCancelled();
  if (wxButton* cancel = statusBar_ ? statusBar_->GetCancelButton() : nullptr)
    cancel->Enable(receiving);
}

void MainFrame::OnCancelButton(wxCommandEvent&) {
  // Cancel is about the picture being received, whichever window is in
  // front. Closing it asks first (it cannot be saved yet); its close stops
  // the reception (ID_CANCEL_RECEIVE), and on No the reception goes on.
  if (ImageWindow* image = GetCurrentImage()) {
    if (!IsReceiveCancelled()) image->Close(false);
  }
  UpdateCancelButton();
}

void MainFrame::OnCancelReceive(wxCommandEvent&) {
  session_->Cancel();
  statusBar_->SetGaugeValue(0);
  UpdateCancelButton();
}

// ---------------------------------------------------------------------------
// Pictures

void MainFrame::OnSaveAs(wxCommandEvent&) {
  wxWeakRef<ImageWindow> image = GetActiveImage();
  if (!image) return;
  // A name that is not taken yet, so that two saves never land on one file
  // unless the user says so.
  const wxString folder = saveDir_.empty() ? wxGetCwd() : saveDir_;
  const wxString proposed = ProposeSaveFileName(
      wxDateTime::Now(), [&folder](const wxString& n) { return wxFileName(folder, n).Exists(); });
  wxFileDialog dialog(this, _("Save file dialog"), folder, proposed, SaveFileWildcard(),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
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
                     this) != wxYES)
      return;
    if (!image) return;
  }
  if (!WriteImage(image, name)) return;
  saveDir_ = name.GetPath();
  // What arrived so far is in the file, but the rest of the dump will
  // change the picture: it counts as saved only once saved complete.
  image->SetSaved(!image->IsReceiving());
  image->SetTitle(name.GetFullPath());
}

bool MainFrame::WriteImage(ImageWindow* image, const wxFileName& name) {
  const wxString path = name.GetFullPath();
  wxString error;
  // The writer would take any format an image handler knows; Save As
  // writes the ones it offers, and says which those are.
  const SaveFileType* type = FindSaveFileType(name.GetExt());
  if (!type) {
    error = wxString::Format(_("Pictures can be saved as %s."), SaveFileTypeNames());
  } else if (WriteImageFile(image->GetBitmap().ConvertToImage(), path, &error, type->type)) {
    return true;
  }
  wxMessageBox(wxString::Format(_("The picture could not be saved as\n%s\n\n%s"), path, error),
               _("Save As"), wxOK | wxICON_ERROR | wxCENTRE, this);
  return false;
}

void MainFrame::OnCloseImage(wxCommandEvent&) {
  if (ImageWindow* image = GetActiveImage()) image->Close(false);  // unsaved: asks first
}

void MainFrame::OnUpdateNeedsImage(wxUpdateUIEvent& event) { event.Enable(GetActiveImage() != nullptr); }

void MainFrame::OnCopyOrCut(wxCommandEvent& event) {
  ImageWindow* image = GetActiveImage();
  if (!image) return;
  const wxBitmap& bitmap = image->GetBitmap();
  if (bitmap.IsOk() && wxTheClipboard->Open()) {
    // A copy of its own: the window may still be drawing into its bitmap.
    wxTheClipboard->SetData(new wxBitmapDataObject(
        bitmap.GetSubBitmap(wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()))));
    wxTheClipboard->Close();
  }
  if (event.GetId() == ID_CUT) image->Close(false);
}

void MainFrame::OnNextOrPreviousWindow(wxCommandEvent& event) {
  std::vector<wxMDIChildFrame*> children;
  if (wxMDIClientWindowBase* client = GetClientWindow()) {
    for (wxWindow* child : client->GetChildren()) {
      if (auto* frame = dynamic_cast<wxMDIChildFrame*>(child)) children.push_back(frame);
    }
  }
  if (children.empty()) return;
  const int n = static_cast<int>(children.size());
  const auto found = std::find(children.begin(), children.end(), GetActiveChild());
  const int active = found == children.end() ? -1 : static_cast<int>(found - children.begin());
  // Stepping past either end wraps around, so the keys cycle through all.
  int target;
  if (event.GetId() == ID_NEXT_WINDOW)
    target = (active + 1) % n;
  else
    target = active < 0 ? n - 1 : (active - 1 + n) % n;
  children[static_cast<size_t>(target)]->Activate();
}

// ---------------------------------------------------------------------------
// Help, lifetime, layout

void MainFrame::OnAbout(wxCommandEvent&) {
  wxMessageBox(wxString::Format(_("TRV Screendump Utility\nVersion %s\n\nReceives screen dumps from "
                                  "a TRV instrument over a serial line and shows each one as a "
                                  "picture."),
                                GRABIX_VERSION),
               _("About TRV Screendump Utility"), wxOK | wxICON_INFORMATION | wxCENTRE, this);
}

void MainFrame::OnHelp(wxCommandEvent&) {
  if (helpBookLoaded_) {
    helpController_->DisplayContents();
    return;
  }
  wxMessageBox(wxString::Format(_("The help book could not be loaded:\n%s"),
                                g_helpBookPath.empty() ? wxString(_("(none)")) : g_helpBookPath),
               _("Help"), wxOK | wxICON_ERROR | wxCENTRE, this);
}

void MainFrame::OnExit(wxCommandEvent&) { Close(false); }

void MainFrame::OnCloseWindow(wxCloseEvent& event) {
  if (event.CanVeto()) {
    for (ImageWindow* image : GetImageWindows()) {
      if (image->IsSaved()) continue;
      const int answer = wxMessageBox(_("You have one or more unsaved images!\nIf you quit the "
                                        "program, all these images\nwill be lost!\nReally quit?"),
                                      _("Really quit?"), wxYES_NO | wxNO_DEFAULT, this);
      if (answer != wxYES) {
        event.Veto();
        return;
      }
      break;
    }
    CloseConnection();
  }
  // The frame is going: no more ticks while it waits to be destroyed.
  if (receiveTimer_) receiveTimer_->Stop();
  event.Skip();
}

void MainFrame::OnSize(wxSizeEvent& event) {
  // The first size event can arrive before the button bar exists.
  const int t = (!firstSizeEvent_ && toolbar_) ? toolbar_->GetClientSize().y : 0;
  firstSizeEvent_ = false;
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  if (wxMDIClientWindowBase* client = GetClientWindow()) client->SetSize(0, t, w, std::max(0, h - t));
  event.Skip();
}
