#include "app/main_frame.h"

#include <algorithm>
#include <cstring>

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/filedlg.h>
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
#include "imagefile/image_file_writer.h"
#include "app/receive_status_bar.h"
#include "app/receive_timer.h"
#include "awx/awx_toggle_button.h"
#include "awx/awx_toolbar.h"
#include "app/main_toolbar.h"
#include "serial/serialport.h"
#include "settings/serial_port_search.h"
#include "settings/settings_dialog.h"

#include "resources/grabix.xpm"

namespace {

// Process-wide: picture numbers keep counting for the whole run.
int32_t g_imageCounter = 0;

constexpr int kReceiveIntervalMs = 50;
constexpr size_t kReceiveBlock = 1024;
constexpr int kDrainEmptyPolls = 5;
constexpr int kDrainPollMs = 100;

// A picture of the older instrument is 320 x 240; a GTK MDI page adds its
// tab row and borders around it, and the button bar sits above the pages.
constexpr int kPageMarginX = 16;
constexpr int kPageMarginY = 48;
constexpr int kToolbarAllowance = 48;
const wxSize kSmallestPicture(320, 240);
// With no size given the frame opens room for a 640 x 480 picture.
const wxSize kDefaultPicture(640, 480);

}  // namespace

wxBEGIN_EVENT_TABLE(MainFrame, wxMDIParentFrame)
  EVT_MENU(ID_EXIT, MainFrame::OnExit)
  EVT_MENU(ID_OPEN_PORT, MainFrame::OnOpenPort)
  EVT_MENU(ID_TOGGLE_PORT, MainFrame::OnTogglePort)
  EVT_MENU(ID_CLOSE_PORT, MainFrame::OnClosePort)
  EVT_MENU(ID_SAVE_AS, MainFrame::OnSaveAs)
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
  // The receiver, a member, exists already.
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

  sizer = new wxBoxSizer(wxVERTICAL);

  wxMenu* fileMenu = new wxMenu;
  fileMenu->Append(ID_OPEN_PORT, _("&Open COM\tCtrl-O"));
  fileMenu->Append(ID_CLOSE_PORT, _("&Close COM\tCtrl-Q"));
  fileMenu->Append(ID_SAVE_AS, _("Save &As..."));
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
  sizer->Add(bar, 0, wxEXPAND | wxALL, 0);
  toolbar = bar;

  helpController = new wxHtmlHelpController(wxHF_TOOLBAR | wxHF_CONTENTS | wxHF_INDEX |
                                            wxHF_SEARCH | wxHF_BOOKMARKS | wxHF_PRINT);
  if (!g_helpBookPath.empty()) {
    // GTK's MIME data would make the book's .htm pages show as source.
    wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
    wxLogNull quiet;  // a missing book is reported when help is asked for
    helpBookLoaded = helpController->AddBook(wxFileName(g_helpBookPath), false);
  }

  // Status bar with gauge and Cancel; no field is given to menu help.
  statusBar = new ReceiveStatusBar(this);
  SetStatusBar(statusBar);
  SetStatusBarPane(-1);
  statusBar->Show();
  PositionStatusBar();

  SetAutoLayout(true);
  SetSizer(sizer);

  // The port, closed until the user connects.
  port = new wxSerialPort;

  ShowConnectionStatus(IsPortOpen());

  receiveCancelled = false;
  currentImage = nullptr;
  dumpHasWindow = false;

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

  // The receive loop's heartbeat, last: everything it touches exists now.
  receiveTimer = new ReceiveTimer(this);
  receiveTimer->Start(kReceiveIntervalMs);
}

MainFrame::~MainFrame() {
  if (receiveTimer) {
    receiveTimer->Stop();
    delete receiveTimer;
    receiveTimer = nullptr;
  }
  delete port;  // closes an open device
  port = nullptr;
  delete helpController;
  helpController = nullptr;
  delete wxConfigBase::Set(nullptr);
}

int32_t MainFrame::GetImageCounter() { return g_imageCounter; }

bool MainFrame::IsPortOpen() const { return port && port->IsOpen(); }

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

bool MainFrame::OpenConnection(ConnectionSettings& settings) {
  if (IsPortOpen()) return true;
  SerialSettings line;
  line.baudRate = 19200;
  line.parity = PARITY_NONE;
  line.wordLength = 8;
  line.stopBits = 1;
  line.rtsCts = 1;
  line.xonXoff = 0;
  const wxScopedCharBuffer device = settings.portName.fn_str();
  if (port->Open(device.data(), &line) < 0) return false;
  settings.baudRate = settings.olderModel ? 38400 : 115200;
  port->SetBaudRate(settings.baudRate);
  char stale[kReceiveBlock];
  while (port->Read(stale, sizeof stale) > 0) {
  }
  return true;
}

bool MainFrame::CloseConnection() {
  if (!IsPortOpen()) return true;
  // Whatever is still on its way is read and dropped; the port closes once
  // its input queue was found empty five times.
  char discard[kReceiveBlock];
  int countdown = kDrainEmptyPolls;
  do {
    port->Read(discard, sizeof discard);
    int waiting = 0;
    if (port->Ioctl(SER_REQ_GET_INPUT_COUNT, &waiting) < 0) waiting = 0;
    if (waiting == 0) --countdown;
    SleepMilliseconds(kDrainPollMs);
  } while (countdown > 0);
  ClosePortNow();
  return true;
}

void MainFrame::ClosePortNow() {
  port->Close();
  receiver.Reset();
  EndCurrentDump();
  // Nothing is being received any more.
  statusBar->SetGaugeValue(0);
}

void MainFrame::HandleLostDevice() {
  const wxString portName = TheConnectionSettings().portName;
  ClosePortNow();
  ShowToggleState(false);
  ShowConnectionStatus(IsPortOpen());
  wxMessageBox(wxString::Format(_("The connection to the port %s was lost: the device is no "
                                  "longer there.\n\nThe pictures received so far are kept. Check "
                                  "the cable or plug the adapter back in, then open the "
                                  "connection again."),
                                portName),
               _("Connection lost"), wxOK | wxICON_ERROR | wxCENTRE, this);
}

void MainFrame::ShowToggleState(bool on) {
  if (auto* plug = dynamic_cast<awxToggleButton*>(FindWindow(ID_TOGGLE_PORT)))
    on ? plug->Press() : plug->Release();
}

void MainFrame::ReportCannotOpen(const ConnectionSettings& settings) {
  wxMessageBox(wxString::Format(_("Cannot open %s\nPlease check the parameter\nfor the connection!"),
                                settings.portName),
               wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
}

void MainFrame::OnOpenPort(wxCommandEvent&) {
  ConnectionSettings& settings = TheConnectionSettings();
  if (OpenConnection(settings)) {
    ShowToggleState(true);
    ShowConnectionStatus(IsPortOpen());
  } else {
    ReportCannotOpen(settings);
  }
}

void MainFrame::OnTogglePort(wxCommandEvent&) {
  // The plug switched its own look when it was clicked.
  if (IsPortOpen()) {
    if (CloseConnection()) ShowConnectionStatus(IsPortOpen());
    return;
  }
  if (OpenConnection(TheConnectionSettings())) {
    ShowConnectionStatus(IsPortOpen());
  } else {
    // No message here, but the plug must not claim a connection that
    // failed: the next click then tries to open again.
    ShowToggleState(false);
  }
}

void MainFrame::OnClosePort(wxCommandEvent&) {
  if (IsPortOpen() && CloseConnection()) {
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
  if (OpenConnection(settings)) {
    ShowToggleState(true);
    ShowConnectionStatus(IsPortOpen());
  } else {
    ReportCannotOpen(settings);
  }
}

// ---------------------------------------------------------------------------
// Receive loop

void MainFrame::OnReceiveTick(wxUpdateUIEvent&) {
  // A message box opened by a tick runs its own event loop, in which the
  // timer keeps firing: those ticks must not run the loop a second time.
  if (inReceiveTick || !IsPortOpen()) return;
  inReceiveTick = true;
  uint8_t block[kReceiveBlock];
  while (IsPortOpen()) {
    const int n = port->Read(reinterpret_cast<char*>(block), sizeof block);
    if (n <= 0) {
      // A passing read error ends the tick; a device that is gone for good
      // closes the connection.
      if (n < 0 && port->IsDeviceGone()) HandleLostDevice();
      break;
    }
    FeedBlock(block, n);
  }
  inReceiveTick = false;
}

void MainFrame::FeedBlock(const uint8_t* bytes, int32_t count) {
  bool stalled = false;
  while (count > 0) {
    int32_t remaining = 0;
    const int code = receiver.Feed(bytes, count, remaining);
    switch (code) {
      case 1: {
        if (!dumpHasWindow) CreateImageForDump();
        if (!receiveCancelled && currentImage) {
          uint32_t length = 0;
          RefreshCurrentImage(&length);
          const int32_t byteSize = receiver.header.byteSize;
          const uint64_t share =
              byteSize > 0 ? uint64_t{length} * 100u / static_cast<uint64_t>(byteSize) : 100u;
          statusBar->SetGaugeValue(static_cast<int>(std::min<uint64_t>(share, 100u)));
        }
        break;
      }
      case 2:
        // A dump that began and ended within this block has no window yet.
        if (!dumpHasWindow) CreateImageForDump();
        if (!receiveCancelled && currentImage) RefreshCurrentImage(nullptr);
        EndCurrentDump();
        receiver.Reset();
        statusBar->SetGaugeValue(0);
        break;
      case -1:
        // The partial picture stays as far as it came, and so does the gauge.
        EndCurrentDump();
        receiver.Reset();
        break;
      default:
        break;
    }
    if (code != 2 && code != -1) return;
    // What follows a finished or broken dump may already be the next one.
    if (remaining <= 0 || remaining > count) return;
    const int32_t consumed = count - remaining;
    if (consumed == 0) {
      if (stalled) return;
      stalled = true;
    } else {
      stalled = false;
    }
    bytes += consumed;
    count = remaining;
  }
}

void MainFrame::CreateImageForDump() {
  receiveCancelled = false;
  const wxString title = wxString::Format("%i %s", static_cast<int>(g_imageCounter), _("unnamed"));
  ++g_imageCounter;
  const DumpHeader& header = receiver.header;
  auto* image = new ImageWindow(this, GetId(), title, wxDefaultPosition,
                                wxSize(header.width, header.height), header.bitsPerPixel,
                                header.byteSize);
  image->Show();
  image->Activate();
  currentImage = image;
  dumpHasWindow = true;
}

void MainFrame::RefreshCurrentImage(uint32_t* lengthOut) {
  uint32_t length = 0;
  const uint8_t* data = receiver.GetData(length);
  currentImage->SetData(data, length);
  currentImage->Render();
  if (lengthOut) *lengthOut = length;
}

void MainFrame::EndCurrentDump() {
  if (currentImage) currentImage->EndOfData();
  currentImage = nullptr;
  dumpHasWindow = false;
}

void MainFrame::OnCancelButton(wxCommandEvent&) {
  receiveCancelled = true;
  if (ImageWindow* image = GetActiveImage()) {
    statusBar->SetGaugeValue(0);
    image->Close(false);  // an unsaved picture asks first; may be gone afterwards
  }
}

void MainFrame::OnCancelReceive(wxCommandEvent&) {
  receiveCancelled = true;
  statusBar->SetGaugeValue(0);
}

// ---------------------------------------------------------------------------
// Pictures

void MainFrame::OnSaveAs(wxCommandEvent&) {
  wxWeakRef<ImageWindow> image = GetActiveImage();
  if (!image) return;
  wxFileDialog dialog(this, _("Save file dialog"), wxEmptyString, "trv.bmp",
                      _("BMP files (*.bmp)|*.bmp|JPG files (*.jpg)|*.jpg"), wxFD_SAVE);
  if (dialog.ShowModal() != wxID_OK || !image) return;

  wxFileName name(dialog.GetPath());
  // A name typed without an extension takes the one of the chosen type.
  if (!name.HasExt()) name.SetExt(dialog.GetFilterIndex() == 1 ? "jpg" : "bmp");
  name.MakeAbsolute();
  const wxString path = name.GetFullPath();

  wxString error;
  if (!WriteImageFile(image->GetBitmap().ConvertToImage(), path, &error)) {
    wxMessageBox(wxString::Format(_("The picture could not be saved as\n%s\n\n%s"), path, error),
                 _("Save As"), wxOK | wxICON_ERROR | wxCENTRE, this);
    return;
  }
  image->SetSaved(true);
  image->SetTitle(path);
}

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
  if (helpBookLoaded) {
    helpController->DisplayContents();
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
  if (receiveTimer) receiveTimer->Stop();
  event.Skip();
}

void MainFrame::OnSize(wxSizeEvent& event) {
  // The first size event can arrive before the button bar exists.
  const int t = (!firstSizeEvent && toolbar) ? toolbar->GetClientSize().y : 0;
  firstSizeEvent = false;
  int w = 0, h = 0;
  GetClientSize(&w, &h);
  if (wxMDIClientWindowBase* client = GetClientWindow()) client->SetSize(0, t, w, std::max(0, h - t));
  event.Skip();
}
