#include "app/main_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/artprov.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/datetime.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/dnd.h>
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
#include <wx/print.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/sysopt.h>

#include "app/app_state.h"
#include "app/capture_file.h"
#include "app/command_ids.h"
#include "app/main_toolbar.h"
#include "app/picture_printout.h"
#include "app/name_template.h"
#include "app/receive_status_bar.h"
#include "app/receive_timer.h"
#include "app/save_file_name.h"
#include "awx/awx_button.h"
#include "awx/awx_theme_attributes.h"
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

// How long a message stays in the status line before the connection line
// comes back.
constexpr int kStatusMessageMs = 15000;

// Files dropped on the frame are read as captured streams.
class CaptureDropTarget : public wxFileDropTarget {
 public:
  explicit CaptureDropTarget(MainFrame* frame) : frame_(frame) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    // A picture dragged out of its window and let go over the frame again
    // is no capture.
    wxArrayString captures;
    for (const wxString& file : files) {
      if (wxFileName(file).GetPath() != ImageWindow::DragOutFolder()) captures.push_back(file);
    }
    if (captures.empty()) return false;
    // After the drop has finished: reading may open windows and message
    // boxes, which must not happen inside the toolkit's drop handling.
    frame_->CallAfter([frame = frame_, captures] { frame->OpenCaptureFiles(captures); });
    return true;
  }

 private:
  MainFrame* frame_;
};

// The line above a printed picture: its title and when it arrived.
wxString PrintCaption(const ImageWindow& image) {
  return image.GetTitle() + "    " + image.GetArrivalTime().FormatDate() + " " +
         image.GetArrivalTime().FormatTime();
}

// A message that leaves the program running: pictures keep arriving while
// it is open. OK or the close box remove it.
class NoticeDialog : public wxDialog {
 public:
  NoticeDialog(wxWindow* parent, const wxString& title, const wxString& message)
      : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE, "notice") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)),
             0, wxALL, 10);
    row->Add(new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize, 0,
                              "message"),
             1, wxALL, 10);
    column->Add(row, 1, wxEXPAND);
    column->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
  }
};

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
  wxString header = origin.headerText;
  header.Trim(true).Trim(false);
  if (!header.empty()) text.emplace_back("Comment", std::string(header.utf8_str()));
  if (!origin.port.empty())
    text.emplace_back("Source", "TRV instrument on " + std::string(origin.port.utf8_str()));
  if (origin.received.IsValid()) text.emplace_back("Creation Time", CreationTime(origin.received));
  text.emplace_back("Software", "grabix " GRABIX_VERSION);
  return text;
}

// What is wrong with a file-name template, for the settings page.
wxString TemplateProblem(const wxString& nameTemplate) {
  const std::string unknown = UnknownNameField(std::string(nameTemplate.utf8_str()));
  if (unknown.empty()) return wxString();
  return wxString::Format(_("The file name template has an unknown field %s.\nKnown fields: "
                            "{n} {n:4} {date} {time} {w} {h} {b} {port}"),
                          wxString::FromUTF8(unknown.c_str()));
}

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
  EVT_MENU(ID_PICTURE_VIEW_CHANGED, MainFrame::OnPictureViewChanged)
  EVT_MENU(ID_OPEN_PORT, MainFrame::OnOpenPort)
  EVT_MENU(ID_TOGGLE_PORT, MainFrame::OnTogglePort)
  EVT_MENU(ID_CLOSE_PORT, MainFrame::OnClosePort)
  EVT_MENU(ID_SAVE_AS, MainFrame::OnSaveAs)
  EVT_MENU(ID_SAVE_ALL, MainFrame::OnSaveAll)
  EVT_UPDATE_UI(ID_SAVE_ALL, MainFrame::OnUpdateNeedsImage)
  EVT_MENU(ID_CLOSE_WINDOW, MainFrame::OnCloseImage)
  EVT_UPDATE_UI(ID_CLOSE_WINDOW, MainFrame::OnUpdateNeedsImage)
  EVT_UPDATE_UI(ID_SAVE_AS, MainFrame::OnUpdateNeedsImage)
  EVT_UPDATE_UI(ID_COPY, MainFrame::OnUpdateNeedsImage)
  EVT_UPDATE_UI(ID_CUT, MainFrame::OnUpdateNeedsImage)
  EVT_ACTIVATE(MainFrame::OnActivate)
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
  EVT_MENU(ID_ZOOM_IN, MainFrame::OnZoom)
  EVT_MENU(ID_ZOOM_OUT, MainFrame::OnZoom)
  EVT_MENU(ID_ZOOM_ACTUAL_SIZE, MainFrame::OnZoom)
  EVT_MENU(ID_ZOOM_FIT, MainFrame::OnZoom)
  EVT_UPDATE_UI(ID_ZOOM_IN, MainFrame::OnUpdateNeedsImage)
  EVT_UPDATE_UI(ID_ZOOM_OUT, MainFrame::OnUpdateNeedsImage)
  EVT_UPDATE_UI(ID_ZOOM_ACTUAL_SIZE, MainFrame::OnUpdateNeedsImage)
  EVT_UPDATE_UI(ID_ZOOM_FIT, MainFrame::OnUpdateNeedsImage)
  EVT_MENU(ID_PRINTABLE_COLOURS, MainFrame::OnPrintableColours)
  EVT_UPDATE_UI(ID_PRINTABLE_COLOURS, MainFrame::OnUpdatePrintableColours)
  EVT_MENU(ID_OPEN_CAPTURE, MainFrame::OnOpenCapture)
  EVT_MENU(ID_PRINT, MainFrame::OnPrint)
  EVT_MENU(ID_PRINT_PREVIEW, MainFrame::OnPrintPreview)
  EVT_UPDATE_UI(ID_PRINT, MainFrame::OnUpdateNeedsImage)
  EVT_UPDATE_UI(ID_PRINT_PREVIEW, MainFrame::OnUpdateNeedsImage)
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
  fileMenu->Append(ID_OPEN_CAPTURE, _("Open Ca&pture..."));
  fileMenu->Append(ID_PRINT_PREVIEW, _("Print Pre&view\tCtrl-Shift-P"));
  fileMenu->Append(ID_PRINT, _("P&rint..."));
  fileMenu->Append(ID_SAVE_ALL, _("Save A&ll..."));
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
  wxMenuItem* zoomIn = viewMenu->Append(ID_ZOOM_IN, _("Zoom &In\tCtrl-+"));
  // The same keys without Shift, and on the number block.
  zoomIn->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, '=', ID_ZOOM_IN));
  zoomIn->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, WXK_NUMPAD_ADD, ID_ZOOM_IN));
  wxMenuItem* zoomOut = viewMenu->Append(ID_ZOOM_OUT, _("Zoom &Out\tCtrl--"));
  zoomOut->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT, ID_ZOOM_OUT));
  viewMenu->Append(ID_ZOOM_ACTUAL_SIZE, _("&Actual Size\tCtrl-0"));
  viewMenu->Append(ID_ZOOM_FIT, _("&Fit to Window"));
  viewMenu->AppendCheckItem(ID_PRINTABLE_COLOURS, _("Printable &Colours"));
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
  {
    // One more field, last, for the zoom of the picture in front.
    std::vector<int> widths;
    for (int i = 0; i < statusBar_->GetFieldsCount(); ++i) widths.push_back(statusBar_->GetStatusWidth(i));
    widths.push_back(90);
    zoomField_ = static_cast<int>(widths.size()) - 1;
    statusBar_->SetFieldsCount(static_cast<int>(widths.size()), widths.data());
  }
  statusMessageTimer_.SetOwner(this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowConnectionStatus(IsPortOpen()); },
       statusMessageTimer_.GetId());

  SetAutoLayout(true);
  SetSizer(sizer_);

  // The port, closed until the user connects, and the receive loop.
  connection_ = std::make_unique<Connection>(this);
  session_ = std::make_unique<ReceiveSession>(this, statusBar_);
  // Every byte read, by the receive loop or by the drain, goes to the raw
  // capture too (nothing happens while none is open).
  session_->SetByteSink([this](const uint8_t* bytes, int n) { capture_.Append(bytes, n); });
  connection_->SetByteSink([this](const uint8_t* bytes, int n) { capture_.Append(bytes, n); });
  session_->SetPictureCompleteHandler([this](ImageWindow* image) { AutoSave(image); });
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
  // window.
  awxFixThemeAttributes(this);

  // Captured streams dropped on the frame or its picture area open as
  // pictures.
  SetDropTarget(new CaptureDropTarget(this));
  if (wxMDIClientWindowBase* client = GetClientWindow()) client->SetDropTarget(new CaptureDropTarget(this));
  // Idle time sends update-UI events only to the windows that ask for them:
  // the frame and its bars, not the pictures. A picture's event travels up
  // to the frame, which looks for the active picture among all of them, so
  // with many pictures open every idle pass cost the square of their number.
  // Menus are brought up to date when they open, as before.
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  AskForIdleUpdates(this, GetClientWindow());

  // The receive loop's heartbeat, last: everything it touches exists now.
  receiveTimer_ = new ReceiveTimer(
      [this] {
        wxUpdateUIEvent tick(ID_RECEIVE_TICK);
        tick.SetEventObject(this);
        GetEventHandler()->ProcessEvent(tick);
      },
      [this] { return IsPortOpen() && GetPort() ? ReceiveTimer::DescriptorOf(*GetPort()) : -1; },
      [this]() -> std::optional<ReceiveTimer::DumpFill> {
        const ImageWindow* image = GetCurrentImage();
        if (!image) return std::nullopt;
        return ReceiveTimer::DumpFill{image->GetFilled(), image->GetCapacity()};
      });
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
  statusMessageTimer_.Stop();  // the connection line replaces any message
  const ConnectionSettings& settings = TheConnectionSettings();
  wxString state = portOpen ? _("connect") : _("disconnect");
  if (portOpen && connection_ && connection_->IsClosing()) state = _("closing the connection...");
  if (!portOpen && waitingForDevice_) state = _("waiting for the device...");
  wxString text = wxString::Format("8N1 %li %s %s", static_cast<long>(settings.baudRate),
                                   settings.portName, state);
  if (!statusNote_.empty()) text += "; " + statusNote_;
  SetStatusText(text, 0);
}

std::vector<ImageWindow*> MainFrame::GetImageWindows() const {
  std::vector<ImageWindow*> images;
  // A window's children are distinct: only the second list can repeat one
  // of the first (a search per picture made this the square of their number).
  auto collect = [&images](const wxWindowList& children, size_t known) {
    for (wxWindow* child : children) {
      auto* image = dynamic_cast<ImageWindow*>(child);
      if (image && image->GetName() == "Canvas" &&
          std::find(images.begin(), images.begin() + known, image) == images.begin() + known) {
        images.push_back(image);
      }
    }
  };
  // On GTK the pictures are pages of the client window; elsewhere they may
  // be children of the frame itself.
  if (wxMDIClientWindowBase* client = GetClientWindow()) collect(client->GetChildren(), 0);
  collect(GetChildren(), images.size());
  return images;
}

wxMDIChildFrame* MainFrame::GetActiveChild() const {
#ifdef __WXGTK__
  if (wxMDIChildFrame* front = frontPicture_.get()) {
    // A picture closed waits for idle time to be deleted: the toolkit does
    // not count it as active meanwhile.
    return wxPendingDelete.Member(front) ? nullptr : front;
  }
#endif
  return wxMDIParentFrame::GetActiveChild();
}

void MainFrame::OnInternalIdle() {
#ifdef __WXGTK__
  // The toolkit's own pass shows the menu bar of the picture in front and
  // hides the others', a walk over all pictures in every idle pass; the
  // pictures have no menu bars. Only a page just added needs it: it is
  // brought to the front there.
  if (!m_justInserted) {
    wxFrame::OnInternalIdle();
    return;
  }
#endif
  wxMDIParentFrame::OnInternalIdle();
}

void MainFrame::PictureActivated(wxMDIChildFrame* picture) { frontPicture_ = picture; }

void MainFrame::PictureGone(wxMDIChildFrame* picture) {
  if (frontPicture_.get() == picture) frontPicture_ = nullptr;
}

ImageWindow* MainFrame::GetActiveImage() const {
  return dynamic_cast<ImageWindow*>(GetActiveChild());
}

// ---------------------------------------------------------------------------
// Connection

void MainFrame::CloseConnection() {
  if (!IsPortOpen() || connection_->IsClosing()) return;
  // Nothing is received any more: what is still on its way is drained.
  MarkCutOff(session_->Abandon());
  UpdateCancelButton();
  connection_->BeginClose();
  // The plug cannot be switched while the line is drained.
  if (auto* plug = dynamic_cast<awxButton*>(FindWindow(ID_TOGGLE_PORT))) plug->Disable();
  ShowConnectionStatus(IsPortOpen());
}

void MainFrame::StartCapture() {
  const ConnectionSettings& settings = TheConnectionSettings();
  if (!settings.rawCapture || settings.rawCapturePath.empty()) {
    capture_.Close();
    return;
  }
  if (capture_.IsOpen() && capture_.GetPath() == settings.rawCapturePath) return;
  captureFailureReported_ = false;
  if (!capture_.Open(settings.rawCapturePath))
    ReportCaptureFailure(wxString::Format(_("The capture file\n%s\ncannot be opened:\n%s"),
                                          settings.rawCapturePath, capture_.GetError()));
}

void MainFrame::ReportCaptureFailure(const wxString& what) {
  if (captureFailureReported_) return;
  captureFailureReported_ = true;
  // After the tick, so that the message's event loop keeps receiving.
  CallAfter([this, what] {
    wxMessageBox(what + "\n\n" + _("Reception goes on; the pictures are not affected."),
                 _("Raw capture"), wxOK | wxICON_WARNING | wxCENTRE, this);
  });
}

void MainFrame::FinishClose() {
  if (auto* plug = dynamic_cast<awxButton*>(FindWindow(ID_TOGGLE_PORT))) plug->Enable();
  ShowToggleState(IsPortOpen());
  ShowConnectionStatus(IsPortOpen());
  if (quitAfterClose_) Close(true);
}

void MainFrame::ClosePortNow() {
  const bool wasClosing = connection_->IsClosing();
  connection_->CloseNow();
  // Nothing is being received any more.
  MarkCutOff(session_->Abandon());
  UpdateCancelButton();
  if (wasClosing) {
    if (auto* plug = dynamic_cast<awxButton*>(FindWindow(ID_TOGGLE_PORT))) plug->Enable();
  }
}

void MainFrame::MarkCutOff(ImageWindow* image) {
  if (!image) return;
  const wxString title = image->GetTitle();
  image->SetTitle(wxString::Format(_("%s (incomplete)"), title));
  statusNote_ = wxString::Format(_("picture \"%s\" is incomplete"), title);
}

void MainFrame::HandleLostDevice() {
  const wxString portName = TheConnectionSettings().portName;
  ClosePortNow();
  // The plug stays in: the port is opened again when the device is back,
  // and a click on the plug stops waiting for it.
  waitingForDevice_ = true;
  waitStart_ = std::chrono::steady_clock::now();
  nextAttempt_ = waitStart_ + std::chrono::seconds(1);
  ShowToggleState(true);
  ShowConnectionStatus(IsPortOpen());
  if (!lostNoticeShown_) {
    // Shown after this tick has returned: inside it, the timer could not
    // fire while the message is open. From outside, the message's event
    // loop goes on ticking, so a reconnect and reception happen meanwhile.
    lostNoticeShown_ = true;
    CallAfter([this, portName] { connection_->ReportLost(portName); });
  }
}

void MainFrame::RetryLostDevice() {
  const auto now = std::chrono::steady_clock::now();
  if (now < nextAttempt_) return;
  nextAttempt_ = now + std::chrono::seconds(1);
  if (now - waitStart_ >= kMaxWaitForDevice) {
    StopWaiting();
    return;
  }
  if (!connection_->Open(TheConnectionSettings())) return;
  waitingForDevice_ = false;
  statusNote_.clear();
  StartCapture();
  ShowToggleState(true);
  ShowConnectionStatus(IsPortOpen());
}

void MainFrame::StopWaiting() {
  if (!waitingForDevice_) return;
  waitingForDevice_ = false;
  ShowToggleState(false);
  ShowConnectionStatus(IsPortOpen());
}

void MainFrame::ShowToggleState(bool on) {
  if (auto* plug = dynamic_cast<awxToggleButton*>(FindWindow(ID_TOGGLE_PORT)))
    on ? plug->Press() : plug->Release();
}

void MainFrame::OpenAndShow(ConnectionSettings& settings) {
  waitingForDevice_ = false;
  const bool wasClosing = connection_->IsClosing();
  const bool opened = connection_->OpenOrReport(settings);
  if (wasClosing) FinishClose();  // the open finished the close first
  if (!opened) return;
  statusNote_.clear();
  StartCapture();
  ShowToggleState(true);
  ShowConnectionStatus(IsPortOpen());
}

void MainFrame::OnOpenPort(wxCommandEvent&) { OpenAndShow(TheConnectionSettings()); }

void MainFrame::OnTogglePort(wxCommandEvent&) {
  // The plug switched its own look when it was clicked.
  if (waitingForDevice_) {
    StopWaiting();
    return;
  }
  if (IsPortOpen()) {
    CloseConnection();
    ShowConnectionStatus(IsPortOpen());
    return;
  }
  if (connection_->Open(TheConnectionSettings())) {
    statusNote_.clear();
    StartCapture();
    ShowConnectionStatus(IsPortOpen());
  } else {
    // No message here, but the plug must not claim a connection that
    // failed: the next click then tries to open again.
    ShowToggleState(false);
  }
}

void MainFrame::OnClosePort(wxCommandEvent&) {
  StopWaiting();
  CloseConnection();
}

void MainFrame::OnPreferences(wxCommandEvent&) {
  // A port that is still being drained is closed now: the page can then
  // offer every port.
  if (connection_->IsClosing()) {
    ClosePortNow();
    FinishClose();
  }
  StopWaiting();
  ConnectionSettings& settings = TheConnectionSettings();
  // Cancel undoes whatever the dialog did to the record on the way.
  const ConnectionSettings saved = settings;
  if (!ShowSettingsDialog(this, settings, !IsPortOpen(), g_aboutPageValue == 1,
                          PortCandidates(g_portOption), &ThePictureSettings(),
                          TemplateProblem)) {
    settings = saved;
    return;
  }
  // New picture settings may well cure a failing auto-save: a new failure
  // is told again.
  autoSaveFailing_ = false;
  // No port was found: the dialog said so, and there is nothing to open.
  if (settings.portName.empty()) {
    settings.portName = saved.portName;
    return;
  }
  // An open port kept its settings (the page was disabled): this only
  // presses the plug and redraws the status line.
  OpenAndShow(settings);
}

// ---------------------------------------------------------------------------
// Receive loop

void MainFrame::OnReceiveTick(wxUpdateUIEvent&) {
  if (connection_->IsClosing()) {
    if (connection_->ContinueClose()) FinishClose();
  } else if (IsPortOpen() && session_->Tick(*GetPort()) == ReceiveSession::kDeviceGone) {
    HandleLostDevice();
  } else if (waitingForDevice_ && !IsPortOpen()) {
    RetryLostDevice();
  }
  // What arrived in this tick is in the capture file before the next.
  if (!capture_.Flush())
    ReportCaptureFailure(wxString::Format(
        _("Received bytes could not be written to the capture file\n%s:\n%s"),
        capture_.GetPath(), capture_.GetError()));
  if (!IsPortOpen() && !waitingForDevice_) capture_.Close();
  UpdateCancelButton();
}

bool MainFrame::TryBefore(wxEvent& event) {
  // The frame would offer the tick to the active picture first, and finding
  // that one walks through every picture: with many pictures open, at 20
  // ticks a second, that walk was most of what the idle program did.
  if (event.GetId() == ID_RECEIVE_TICK || event.GetId() == ID_PICTURE_VIEW_CHANGED)
    return wxFrame::TryBefore(event);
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
  const PictureSettings& pictures = ThePictureSettings();
  const SaveFileType& type = SaveFileTypeOf(pictures.format);
  const wxString proposed = ProposeSaveFileName(
      NameFieldsFor(*image, wxDateTime::Now()), pictures.nameTemplate, type.extension,
      [&folder](const wxString& n) { return wxFileName(folder, n).Exists(); });
  wxFileDialog dialog(this, _("Save file dialog"), folder, proposed, SaveFileWildcard(),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  dialog.SetFilterIndex(static_cast<int>(&type - SaveFileTypes()));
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
  } else if (WriteImageFile(image->GetShownImage(), path, &error, type->type,
                            ExistingImageFile::kUpdate, FileTextFor(*image))) {
    return true;
  }
  wxMessageBox(wxString::Format(_("The picture could not be saved as\n%s\n\n%s"), path, error),
               _("Save As"), wxOK | wxICON_ERROR | wxCENTRE, this);
  return false;
}

bool MainFrame::SaveByTemplate(ImageWindow* image, const wxString& folder, wxString* error) {
  const PictureSettings& pictures = ThePictureSettings();
  const SaveFileType& type = SaveFileTypeOf(pictures.format);
  const wxString name = ProposeSaveFileName(
      NameFieldsFor(*image, wxDateTime::Now()), pictures.nameTemplate, type.extension,
      [&folder](const wxString& n) { return wxFileName(folder, n).Exists(); });
  const wxString path = wxFileName(folder, name).GetFullPath();
  if (!WriteImageFile(image->GetShownImage(), path, error, type.type,
                      ExistingImageFile::kReplace, FileTextFor(*image)))
    return false;
  image->SetSaved(true);
  image->SetTitle(path);
  return true;
}

void MainFrame::ShowNotice(const wxString& text) { SetStatusText(text, 0); }

void MainFrame::AutoSave(ImageWindow* image) {
  const PictureSettings& pictures = ThePictureSettings();
  if (!pictures.autoSave || pictures.folder.empty()) return;
  wxString error;
  if (SaveByTemplate(image, pictures.folder, &error)) {
    autoSaveFailing_ = false;
    return;
  }
  // The picture stays open and unsaved, and the next one is tried as it
  // comes: the reason goes to the status line every time, and to a message
  // that does not stop the reception once.
  ShowNotice(wxString::Format(_("Auto-save failed, picture \"%s\" is not saved: %s"),
                              image->GetTitle(), error));
  if (autoSaveFailing_) return;
  autoSaveFailing_ = true;
  if (autoSaveNotice_) autoSaveNotice_->Destroy();
  auto* notice = new NoticeDialog(
      this, _("Auto-save"),
      wxString::Format(_("Pictures cannot be saved in\n%s\n\n%s\n\nThey stay open, unsaved, and "
                         "reception goes on. Check the folder in the settings (Pictures), or save "
                         "the pictures with Save As or Save All."),
                       pictures.folder, error));
  notice->Show();
  autoSaveNotice_ = notice;
}

void MainFrame::OnSaveAll(wxCommandEvent&) {
  std::vector<wxWeakRef<ImageWindow>> unsaved;
  for (ImageWindow* image : GetImageWindows()) {
    if (!image->IsSaved()) unsaved.emplace_back(image);
  }
  if (unsaved.empty()) {
    wxMessageBox(_("Every picture is saved already."), _("Save All"),
                 wxOK | wxICON_INFORMATION | wxCENTRE, this);
    return;
  }
  wxString start = ThePictureSettings().folder;
  if (start.empty()) start = saveDir_.empty() ? wxGetCwd() : saveDir_;
  wxDirDialog dialog(this,
                     wxString::Format(wxPLURAL("Folder for %d unsaved picture",
                                               "Folder for %d unsaved pictures",
                                               static_cast<int>(unsaved.size())),
                                      static_cast<int>(unsaved.size())),
                     start, wxDD_DEFAULT_STYLE);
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
               wxOK | (failures.empty() ? wxICON_INFORMATION : wxICON_WARNING) | wxCENTRE, this);
}

void MainFrame::OnCloseImage(wxCommandEvent&) {
  if (ImageWindow* image = GetActiveImage()) image->Close(false);  // unsaved: asks first
}

void MainFrame::OnUpdateNeedsImage(wxUpdateUIEvent& event) { event.Enable(GetActiveImage() != nullptr); }

void MainFrame::OnCopyOrCut(wxCommandEvent& event) {
  ImageWindow* image = GetActiveImage();
  if (!image) return;
  // What the window shows (printable colours or not), at its own size.
  const wxBitmap& bitmap = image->GetShownBitmap();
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

void MainFrame::OnActivate(wxActivateEvent& event) {
  if (event.GetActive() && toolbar_) {
    for (wxWindow* child : toolbar_->GetChildren()) {
      if (auto* button = dynamic_cast<awxButton*>(child)) button->ResetHover();
    }
  }
  event.Skip();
}

void MainFrame::OnCloseWindow(wxCloseEvent& event) {
  if (event.CanVeto()) {
    // Already on the way out, waiting for the drain.
    if (quitAfterClose_ && IsPortOpen()) {
      event.Veto();
      return;
    }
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
    if (IsPortOpen()) {
      // The drain runs from the ticks; the frame closes when it is done.
      quitAfterClose_ = true;
      CloseConnection();
      event.Veto();
      return;
    }
  } else if (IsPortOpen()) {
    ClosePortNow();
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

// ---------------------------------------------------------------------------
// Zoom, printable colours, capture files, printing

void MainFrame::OnPictureViewChanged(wxCommandEvent&) { UpdateZoomField(); }

void MainFrame::UpdateZoomField() {
  if (!statusBar_ || zoomField_ < 0) return;
  ImageWindow* image = GetActiveImage();
  const wxString text = image ? image->GetZoomLabel() : wxString();
  if (statusBar_->GetStatusText(zoomField_) != text) SetStatusText(text, zoomField_);
}

void MainFrame::OnZoom(wxCommandEvent& event) {
  ImageWindow* image = GetActiveImage();
  if (!image) return;
  switch (event.GetId()) {
    case ID_ZOOM_IN: image->ZoomIn(); break;
    case ID_ZOOM_OUT: image->ZoomOut(); break;
    case ID_ZOOM_ACTUAL_SIZE: image->ZoomActualSize(); break;
    default: image->ZoomToFit(); break;
  }
  UpdateZoomField();
}

void MainFrame::OnPrintableColours(wxCommandEvent&) {
  if (ImageWindow* image = GetActiveImage()) image->SetPrintable(!image->IsPrintable());
}

void MainFrame::OnUpdatePrintableColours(wxUpdateUIEvent& event) {
  ImageWindow* image = GetActiveImage();
  event.Enable(image != nullptr);
  event.Check(image != nullptr && image->IsPrintable());
}

void MainFrame::ShowStatusMessage(const wxString& text) {
  SetStatusText(text, 0);
  statusMessageTimer_.StartOnce(kStatusMessageMs);
}

void MainFrame::OnOpenCapture(wxCommandEvent&) {
  wxFileDialog dialog(this, _("Open capture files"), captureDir_, wxString(),
                      _("Capture files (*.txt;*.log;*.cap;*.raw)|*.txt;*.log;*.cap;*.raw|"
                        "All files|*"),
                      wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return;
  wxArrayString paths;
  dialog.GetPaths(paths);
  if (!paths.empty()) captureDir_ = wxFileName(paths[0]).GetPath();
  OpenCaptureFiles(paths);
}

void MainFrame::OpenCaptureFiles(const wxArrayString& paths) {
  wxArrayString summary;
  wxArrayString problems;
  for (const wxString& path : paths) {
    const wxString name = wxFileName(path).GetFullName();
    // One stream, one receiver: nothing of one file carries over into the
    // next, nor into the dump the line may be delivering meanwhile.
    ReceiveSession capture(this, statusBar_);
    const CaptureFileResult result = FeedCaptureFile(path, capture);
    if (!result.readable) {
      problems.push_back(wxString::Format(_("%s cannot be read: %s"), path, result.error));
      if (result.pictures == 0) continue;
    }
    if (result.pictures == 0 && result.brokenFrames == 0) {
      problems.push_back(wxString::Format(_("%s holds no screen dump."), path));
      continue;
    }
    wxString line = wxString::Format(wxPLURAL("%s: %d picture", "%s: %d pictures", result.pictures),
                                     name, result.pictures);
    if (result.brokenFrames > 0) {
      line += wxString::Format(wxPLURAL(", %d broken frame", ", %d broken frames", result.brokenFrames),
                               result.brokenFrames);
    }
    if (result.cutOff) line += _(", the last dump is cut off");
    summary.push_back(line);
  }
  statusBar_->SetGaugeValue(0);
  UpdateCancelButton();
  UpdateZoomField();
  if (!summary.empty()) ShowStatusMessage(wxJoin(summary, ';', '\0'));
  if (!problems.empty()) {
    wxMessageBox(wxJoin(problems, '\n', '\0'), _("Open Capture"), wxOK | wxICON_WARNING | wxCENTRE,
                 this);
  }
}

bool MainFrame::PrintImage(ImageWindow* image, bool prompt) {
  if (!image) return false;
  const wxString caption = PrintCaption(*image);
  PicturePrintout printout(image->GetShownImage(), caption);
  wxPrintDialogData data(printData_);
  wxPrinter printer(&data);
  const bool printed = printer.Print(this, &printout, prompt);
  if (printed) printData_ = printer.GetPrintDialogData().GetPrintData();
  if (!printed && wxPrinter::GetLastError() == wxPRINTER_ERROR) {
    wxMessageBox(_("The picture could not be printed."), _("Print"), wxOK | wxICON_ERROR | wxCENTRE,
                 this);
  }
  return printed;
}

void MainFrame::OnPrint(wxCommandEvent&) { PrintImage(GetActiveImage(), true); }

void MainFrame::OnPrintPreview(wxCommandEvent&) {
  ImageWindow* image = GetActiveImage();
  if (!image) return;
  const wxString caption = PrintCaption(*image);
  const wxImage picture = image->GetShownImage();
  wxPrintDialogData data(printData_);
  auto* preview = new wxPrintPreview(new PicturePrintout(picture, caption),
                                     new PicturePrintout(picture, caption), &data);
  if (!preview->IsOk()) {
    delete preview;
    wxMessageBox(_("The print preview could not be made."), _("Print Preview"),
                 wxOK | wxICON_ERROR | wxCENTRE, this);
    return;
  }
  auto* frame = new wxPreviewFrame(preview, this, _("Print Preview"), wxDefaultPosition,
                                   wxSize(800, 700));
  frame->Centre();
  frame->Initialize();
  frame->Show();
}
