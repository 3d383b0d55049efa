#include "app/main_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textentry.h>

#include "app/capture_drop_target.h"
#include "app/capture_opening.h"
#include "app/command_ids.h"
#include "app/end_requests.h"
#include "app/frame_size.h"
#include "app/help_book.h"
#include "app/main_menu_bar.h"
#include "app/main_toolbar.h"
#include "app/picture_context_menu.h"
#include "app/picture_window_limit.h"
#include "app/receive_status_bar.h"
#include "app/receive_timer.h"
#include "app/save_file_name.h"
#include "app/window_menu.h"
#include "app/stored_settings.h"
#include "app/shortened_text.h"
#include "awx/awx_theme_attributes.h"
#include "awx/awx_toggle_button.h"
#include "awx/awx_toolbar.h"
#include "settings/serial_port_search.h"
#include "settings/settings_dialog.h"

#include "resources/grabix.xpm"

namespace {

constexpr int kReceiveIntervalMs = 50;

// How long a message stays in the status line before the connection line
// comes back.
constexpr int kStatusMessageMs = 15000;
// The longest port name the frame opens wide enough for; longer ones are
// shortened in the middle, so that a name under /dev/serial/by-id/ keeps the
// maker at its start and the serial number at its end.
constexpr size_t kPortNameChars = 46;
// What the line keeps of it in a narrow window.
constexpr size_t kLeastPortNameChars = 25;

}  // namespace

wxBEGIN_EVENT_TABLE(MainFrame, awxMDIParentFrame)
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
  EVT_MENU(ID_CLOSE_ALL_SAVED, MainFrame::OnCloseAllSaved)
  EVT_MENU_RANGE(ID_WINDOW_FIRST, ID_WINDOW_LAST, MainFrame::OnWindowChosen)
  EVT_CHAR_HOOK(MainFrame::OnCharHook)
wxEND_EVENT_TABLE()

MainFrame::MainFrame(AppContext& context, const wxString& title, const wxPoint& pos,
                     const wxSize& size)
    : context_(context),
      saver_(this, context.pictures,
             [this](const wxString& text) { ShowStatus(text, StatusLasts::kUntilConnectionLine); }),
      printer_(this) {
  Create(nullptr, wxID_ANY, title, pos, size,
         wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU | wxHSCROLL | wxVSCROLL, "frame");
  // The receive tick and a picture's news are the frame's own business,
  // many times a second: they need not be offered to the picture in front.
  HandleWithoutActiveChild(ID_RECEIVE_TICK);
  HandleWithoutActiveChild(ID_PICTURE_VIEW_CHANGED);

  SetIcon(wxIcon(grabix_xpm));
  SetMenuBar(CreateMainMenuBar());
  windowMenu_ = std::make_unique<WindowMenu>(WindowMenuOf(GetMenuBar()));
  SetOnTabClick([this](wxMDIChildFrame* child, TabClick click) { OnTabClick(child, click); });
  // The button bar, first in the sizer; the size handler keeps the picture
  // area below it.
  sizer_ = new wxBoxSizer(wxVERTICAL);
  toolbar_ = new awxToolbar(this, wxID_ANY);
  CreateMainToolbar(toolbar_, true);
  sizer_->Add(toolbar_, 0, wxEXPAND | wxALL, 0);

  help_ = std::make_unique<HelpBook>(context_.helpBookPath);

  // Status bar with gauge and Cancel; no field is given to menu help. One
  // more field, last, shows the zoom of the picture in front.
  statusBar_ = new ReceiveStatusBar(this);
  SetStatusBar(statusBar_);
  SetStatusBarPane(-1);
  statusBar_->Show();
  PositionStatusBar();
  zoomField_ = statusBar_->AddField(90);
  pictureInfoField_ = statusBar_->AddField(0);
  statusMessageTimer_.SetOwner(this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowConnectionStatus(); },
       statusMessageTimer_.GetId());

  SetAutoLayout(true);
  SetSizer(sizer_);

  // The port, closed until the user connects, and the receive loop, whose
  // bytes go to the raw capture too.
  connection_ = std::make_unique<Connection>(this);
  session_ = std::make_unique<ReceiveSession>(this, statusBar_, context_);
  session_->SetByteSink([this](const uint8_t* bytes, int n) { connection_->Record(bytes, n); });
  session_->SetPictureCompleteHandler(
      [this, limit = std::make_shared<PictureWindowLimit>(this, context_.pictures)](
          ImageWindow* image) {
        saver_.AutoSave(image);
        limit->PictureArrived(image);
      });
  UpdateCancelButton();
  ShowConnectionStatus();
  saver_.SetSaveFolder(context_.saveAsFolder);

  // Wide enough for the connection line in every state, with a long port
  // name shortened as far as a usual device path.
  ConnectionSettings shown = context_.connection;
  shown.portName = ShortenInMiddle(shown.portName, [](const wxString& port) {
    return port.length() <= kPortNameChars;
  });
  int barWidth = 0;
  for (const wxString& line : Connection::StatusTexts(shown))
    barWidth = std::max(barWidth, statusBar_->WidthToShow(0, line));
  // And for the details of a large picture beside it.
  barWidth += statusBar_->FieldWidthFor(
      pictureInfoField_, ImageWindow::DescribeForStatus(1600, 1200, 8, wxDateTime(23, 59, 59),
                                                       context_.connection.portName));
  FitFrameToPictures(this, size, barWidth);
  // Every repaint of a picture being received passes through the frame's own
  // window.
  awxFixThemeAttributes(this);

  // Files dropped on the frame or its picture area open as File > Open
  // opens them.
  auto open = [this](const wxArrayString& files) { OpenFiles(files); };
  SetDropTarget(new CaptureDropTarget(this, open));
  if (wxMDIClientWindowBase* client = GetClientWindow()) client->SetDropTarget(new CaptureDropTarget(this, open));
  // Idle time brings the frame's bars up to date, not the pictures.
  UpdateUIOutsideChildrenOnly();

  // The receive loop's heartbeat, last: everything it touches exists now.
  // It beats only while there is a connection (KeepTimerWithConnection).
  receiveTimer_ = std::make_unique<ReceiveTimer>(
      [this] {
        wxUpdateUIEvent tick(ID_RECEIVE_TICK);
        tick.SetEventObject(this);
        GetEventHandler()->ProcessEvent(tick);
        return session_->StoppedWithInputLeft();
      },
      [this] { return IsPortOpen() && GetPort() ? ReceiveTimer::DescriptorOf(*GetPort()) : -1; },
      [this]() -> std::optional<ReceiveTimer::DumpFill> {
        const ImageWindow* image = GetCurrentImage();
        if (!image) return std::nullopt;
        return ReceiveTimer::DumpFill{image->GetPicture().Filled(), image->GetPicture().Capacity()};
      });
  endRequests_ = std::make_unique<EndRequests>([this](int count) { EndOnRequest(count); });

  // The files named on the command line, once the window is up.
  if (!context_.filesToOpen.empty()) {
    wxArrayString files;
    for (const wxString& file : context_.filesToOpen) files.push_back(file);
    CallAfter([this, files] { OpenFiles(files); });
  }
}

MainFrame::~MainFrame() {
  endRequests_.reset();
  receiveTimer_.reset();  // stops the ticks
  connection_.reset();    // closes an open device
  help_.reset();
}

void MainFrame::Start(const wxString& message) {
  if (context_.connection.openAtStart) {
    if (connection_->Open(context_.connection)) {
      ShowOpenBegun(IfOpenFails::kWaitForDevice);
    } else {
      // No message box at start: the status line says that the device is
      // waited for, and the plug stops the waiting.
      if (connection_->IsNetwork()) statusNote_ = NetworkFailureNote();
      connection_->WaitForDevice();
      ShowToggleState(true);
      ShowConnectionStatus();
      KeepTimerWithConnection();
    }
  }
  // While the device is waited for, the line says so again after a while.
  if (!message.empty())
    ShowStatus(message, IsWaitingForDevice() ? StatusLasts::kForAWhile
                                             : StatusLasts::kUntilConnectionLine);
}

bool MainFrame::StoreSettings(wxString* error) {
  if (!context_.stored) return true;
  // A maximised or minimised window keeps the place it had before.
  if (!IsMaximized() && !IsIconized()) context_.frameRect = GetRect();
  if (!IsIconized()) context_.frameMaximised = IsMaximized();
  context_.saveAsFolder = saver_.GetSaveFolder();
  return context_.stored->Save(context_, error);
}

void MainFrame::ShowStatus(const wxString& text, StatusLasts lasts) {
  SetStatusText(text, 0);
  if (lasts == StatusLasts::kForAWhile) statusMessageTimer_.StartOnce(kStatusMessageMs);
}

void MainFrame::ShowConnectionStatus() {
  statusMessageTimer_.Stop();  // the connection line replaces any message
  // However narrow the window and long the details of the picture in front,
  // the line keeps room for the state it shows and a dozen characters of
  // either end of the port name.
  ConnectionSettings least = context_.connection;
  least.portName = ShortenInMiddle(least.portName, [](const wxString& port) {
    return port.length() <= kLeastPortNameChars;
  });
  statusBar_->ReserveForVariableFields(
      statusBar_->FieldWidthFor(0, connection_->StatusText(least)));
  const wxString note = statusNote_.empty() ? wxString() : "; " + statusNote_;
  // Made again whenever the field's width changes: a long port name is
  // shortened to what the field has room for.
  statusBar_->SetFittingText(0, [this, note](const awxStatusBar::TextFits& fits) {
    if (!connection_) return wxString();
    const auto lineFits = [&](const wxString& line) { return fits(line + note); };
    return connection_->StatusText(context_.connection, lineFits) + note;
  });
}

std::vector<ImageWindow*> MainFrame::GetPictureWindows() const { return PictureWindowsOf(*this); }

ImageWindow* MainFrame::GetActivePicture() const {
  return dynamic_cast<ImageWindow*>(GetActiveChild());
}

// ---------------------------------------------------------------------------
// Connection

awxToggleButton* MainFrame::Plug() const {
  return dynamic_cast<awxToggleButton*>(FindWindow(ID_TOGGLE_PORT));
}

void MainFrame::ShowToggleState(bool on) {
  if (awxToggleButton* plug = Plug()) on ? plug->Press() : plug->Release();
}

void MainFrame::CloseConnection() {
  if (connection_->IsConnecting()) {
    // Nothing came yet: the connection under way is given up at once.
    connection_->CloseNow();
    ShowReleased();
    return;
  }
  if (!IsPortOpen() || connection_->IsClosing()) return;
  // What is still on its way is drained.
  AbandonDump();
  connection_->BeginClose();
  // The plug cannot be switched while the line is drained.
  if (awxToggleButton* plug = Plug()) plug->Disable();
  ShowConnectionStatus();
}

void MainFrame::FinishClose() {
  if (awxToggleButton* plug = Plug()) plug->Enable();
  ShowToggleState(IsPortOpen());
  ShowConnectionStatus();
  KeepTimerWithConnection();
  if (quitAfterClose_) CloseForGood();
}

void MainFrame::ClosePortNow() {
  const bool wasClosing = connection_->IsClosing();
  connection_->CloseNow();
  AbandonDump();
  if (awxToggleButton* plug = wasClosing ? Plug() : nullptr) plug->Enable();
  KeepTimerWithConnection();
}

void MainFrame::KeepTimerWithConnection() {
  if (receiveTimer_)
    receiveTimer_->RunWhile(IsPortOpen() || IsWaitingForDevice() || connection_->IsConnecting(),
                            kReceiveIntervalMs);
}

void MainFrame::AbandonDump() {
  ImageWindow* image = session_->Abandon();
  UpdateCancelButton();
  if (!image) return;
  const wxString title = image->GetTitle();
  session_->MarkIncomplete(*image);
  statusNote_ = wxString::Format(_("picture \"%s\" is incomplete"), title);
}

void MainFrame::ShowLost() {
  AbandonDump();
  // The plug stays in: the port is opened again when the device is back,
  // and a click on the plug stops waiting for it.
  ShowToggleState(true);
  ShowConnectionStatus();
  KeepTimerWithConnection();
  if (connection_->TakeFirstLoss()) {
    // Shown after this tick has returned: inside it, the timer could not
    // fire while the message is open. From outside, the message's event
    // loop goes on ticking, so a reconnect and reception happen meanwhile.
    const wxString portName = context_.connection.portName;
    CallAfter([this, portName] { connection_->ReportLost(portName); });
  }
}

void MainFrame::ShowOpened() {
  statusNote_ = connection_->OpenWarning();
  ShowToggleState(true);
  ShowConnectionStatus();
  KeepTimerWithConnection();
}

void MainFrame::ShowOpenBegun(IfOpenFails ifItFails) {
  if (!connection_->IsConnecting()) {
    ShowOpened();
    return;
  }
  ifOpenFails_ = ifItFails;
  statusNote_.clear();
  ShowToggleState(true);
  ShowConnectionStatus();
  KeepTimerWithConnection();
}

wxString MainFrame::NetworkFailureNote() const {
  const wxString reason = connection_->OpenFailureReason();
  return reason.empty() ? wxString() : wxString::Format(_("cannot connect: %s"), reason);
}

void MainFrame::ShowOpenFailed() {
  statusNote_ = NetworkFailureNote();
  switch (ifOpenFails_) {
    case IfOpenFails::kWaitForDevice:
      // As a local device that is not there at start: tried once a second.
      connection_->WaitForDevice();
      ShowToggleState(true);
      break;
    case IfOpenFails::kReport: {
      ShowToggleState(false);
      // After this tick, whose timer could not fire while the box is open.
      const wxString message = connection_->OpenFailureMessage(context_.connection.portName);
      CallAfter([this, message] {
        wxMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
      });
      break;
    }
    case IfOpenFails::kReleasePlug:
      ShowToggleState(false);
      break;
  }
  ShowConnectionStatus();
  KeepTimerWithConnection();
}

void MainFrame::StopWaiting() {
  if (connection_->StopWaiting()) ShowReleased();
}

void MainFrame::ShowReleased() {
  ShowToggleState(false);
  ShowConnectionStatus();
  KeepTimerWithConnection();
}

void MainFrame::OpenAndShow(ConnectionSettings& settings) {
  connection_->StopWaiting();
  const bool wasClosing = connection_->IsClosing();
  const bool opened = connection_->OpenOrReport(settings);
  if (wasClosing) FinishClose();  // the open finished the close first
  if (opened) ShowOpenBegun(IfOpenFails::kReport);
  KeepTimerWithConnection();  // a device no longer waited for
}

void MainFrame::OnOpenPort(wxCommandEvent&) { OpenAndShow(context_.connection); }

void MainFrame::OnTogglePort(wxCommandEvent&) {
  // The plug switched its own look when it was clicked.
  if (IsWaitingForDevice()) {
    StopWaiting();
    return;
  }
  if (IsPortOpen() || connection_->IsConnecting()) {
    CloseConnection();
    ShowConnectionStatus();
    return;
  }
  if (connection_->Open(context_.connection)) {
    ShowOpenBegun(IfOpenFails::kReleasePlug);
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
  // So is a connection under way.
  if (connection_->IsConnecting()) CloseConnection();
  StopWaiting();
  ConnectionSettings& settings = context_.connection;
  // Cancel undoes whatever the dialog did to the record on the way.
  const ConnectionSettings saved = settings;
  const PictureSettings savedPictures = context_.pictures;
  // A chosen port is searched for too, so that it shows whether it is there.
  const wxString chosenPort = settings.portChosen ? settings.portName : context_.portOption;
  if (!ShowSettingsDialog(this, settings, !IsPortOpen(), context_.aboutPageValue == 1,
                          PortCandidates(chosenPort), &context_.pictures, NameTemplateProblem)) {
    settings = saved;
    return;
  }
  // New picture settings may well cure a failing auto-save: a new failure
  // is told again.
  saver_.SettingsChanged();
  // No port was found: the dialog said so, and there is nothing to open.
  const bool noPort = settings.portName.empty();
  if (noPort) settings.portName = saved.portName;
  // What the user chose is kept, also where the command line had given a
  // value for this run.
  StoredSettings::TakeDialogChoices(saved, savedPictures, context_);
  wxString error;
  if (!StoreSettings(&error))
    ShowStatus(wxString::Format(_("The settings could not be stored in %s: %s"),
                                context_.stored->Where(), error),
               StatusLasts::kForAWhile);
  if (noPort) return;
  // An open port kept its settings (the page was disabled): this only
  // presses the plug and redraws the status line.
  OpenAndShow(settings);
}

// ---------------------------------------------------------------------------
// Receive loop

void MainFrame::OnReceiveTick(wxUpdateUIEvent&) {
  const auto receive = [this](SerialPortBase& port) {
    return session_->Tick(port) != ReceiveSession::kDeviceGone;
  };
  switch (connection_->Tick(context_.connection, receive)) {
    case Connection::Outcome::kClosed: FinishClose(); break;
    case Connection::Outcome::kLost: ShowLost(); break;
    case Connection::Outcome::kReopened: ShowOpened(); break;
    case Connection::Outcome::kGaveUp: ShowReleased(); break;
    case Connection::Outcome::kOpened: ShowOpened(); break;
    case Connection::Outcome::kOpenFailed: ShowOpenFailed(); break;
    case Connection::Outcome::kIdle: break;
  }
  UpdateCancelButton();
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

void MainFrame::OnSaveAs(wxCommandEvent&) { saver_.SaveAs(GetActivePicture()); }

void MainFrame::OnSaveAll(wxCommandEvent&) { saver_.SaveAll(GetPictureWindows()); }

void MainFrame::OnCloseImage(wxCommandEvent&) {
  if (ImageWindow* image = GetActivePicture()) image->Close(false);  // unsaved: asks first
}

void MainFrame::OnUpdateNeedsImage(wxUpdateUIEvent& event) { event.Enable(GetActivePicture() != nullptr); }

void MainFrame::OnCopyOrCut(wxCommandEvent& event) {
  ImageWindow* image = GetActivePicture();
  if (!image) return;
  image->CopyToClipboard();
  if (event.GetId() == ID_CUT) image->Close(false);
}

void MainFrame::OnNextOrPreviousWindow(wxCommandEvent& event) {
  ActivateNeighbour(event.GetId() == ID_NEXT_WINDOW);
}

void MainFrame::OnPictureViewChanged(wxCommandEvent&) {
  UpdateZoomField();
  // Filled before it opens: on GTK a menu has taken its size when it opens.
  windowMenu_->Fill(GetPictureWindows(), GetActivePicture());
}

void MainFrame::UpdateZoomField() {
  if (!statusBar_ || zoomField_ < 0) return;
  ImageWindow* image = GetActivePicture();
  const wxString text = image ? image->GetCanvas()->GetZoomLabel() : wxString();
  if (statusBar_->GetStatusText(zoomField_) != text) SetStatusText(text, zoomField_);
  const wxString info = image ? image->DescribeForStatus() : wxString();
  if (pictureInfoField_ >= 0 && statusBar_->GetStatusText(pictureInfoField_) != info)
    SetStatusText(info, pictureInfoField_);
}

void MainFrame::OnCloseAllSaved(wxCommandEvent&) {
  // Straight away, not through a close: closing a picture stops the
  // reception in progress, and the dump that arrives meanwhile is not one
  // of these.
  for (ImageWindow* image : GetPictureWindows()) {
    if (image->IsSaved() && !image->IsReceiving()) image->Destroy();
  }
}

void MainFrame::OnWindowChosen(wxCommandEvent& event) {
  if (ImageWindow* image = windowMenu_->PictureOf(event.GetId())) image->BringToFront();
}

void MainFrame::OnTabClick(wxMDIChildFrame* child, TabClick click) {
  auto* image = dynamic_cast<ImageWindow*>(child);
  if (!image) return;
  if (click == TabClick::kMiddle) {
    image->Close(false);  // unsaved: asks first
    return;
  }
  image->BringToFront();
  ShowPictureContextMenu(image, this, wxDefaultPosition);
}

void MainFrame::OnCharHook(wxKeyEvent& event) {
  event.Skip();
  ImageWindow* image = GetActivePicture();
  if (!image || event.GetModifiers() != wxMOD_NONE) return;
  // The canvas scrolls by itself when it has the focus; a text field keeps
  // its arrows.
  wxWindow* focus = FindFocus();
  if (focus == image->GetCanvas() || dynamic_cast<wxTextEntry*>(focus)) return;
  if (image->GetCanvas()->ScrollByKey(event.GetKeyCode())) event.Skip(false);
}

void MainFrame::OnZoom(wxCommandEvent& event) {
  ImageWindow* image = GetActivePicture();
  if (!image) return;
  PictureCanvas* canvas = image->GetCanvas();
  switch (event.GetId()) {
    case ID_ZOOM_IN: canvas->ZoomIn(); break;
    case ID_ZOOM_OUT: canvas->ZoomOut(); break;
    case ID_ZOOM_ACTUAL_SIZE:
      canvas->ZoomActualSize();
      context_.picturesStartFitted = false;  // new pictures start as the user last chose
      break;
    default:
      canvas->ZoomToFit();
      context_.picturesStartFitted = true;
      break;
  }
  UpdateZoomField();
}

void MainFrame::OnPrintableColours(wxCommandEvent&) {
  if (ImageWindow* image = GetActivePicture()) image->SetPrintable(!image->IsPrintable());
}

void MainFrame::OnUpdatePrintableColours(wxUpdateUIEvent& event) {
  ImageWindow* image = GetActivePicture();
  event.Enable(image != nullptr);
  event.Check(image != nullptr && image->IsPrintable());
}

void MainFrame::OnPrint(wxCommandEvent&) { printer_.Print(GetActivePicture(), true); }

void MainFrame::OnPrintPreview(wxCommandEvent&) { printer_.Preview(GetActivePicture()); }

void MainFrame::OnOpenCapture(wxCommandEvent&) {
  const wxArrayString paths = AskForFilesToOpen(this, &captureDir_);
  if (!paths.empty()) OpenFiles(paths);
}

void MainFrame::OpenFiles(const wxArrayString& paths) {
  const CaptureOpening opening = OpenFilesInto(this, statusBar_, context_, paths);
  statusBar_->SetGaugeValue(0);
  UpdateCancelButton();
  UpdateZoomField();
  if (!opening.summary.empty())
    ShowStatus(wxJoin(opening.summary, ';', '\0'), StatusLasts::kForAWhile);
  if (!opening.problems.empty()) {
    wxMessageBox(wxJoin(opening.problems, '\n', '\0'), _("Open files"),
                 wxOK | wxICON_WARNING | wxCENTRE, this);
  }
}

// ---------------------------------------------------------------------------
// Help, lifetime, layout

void MainFrame::OnAbout(wxCommandEvent&) {
  // A message box shows the toolkit's information sign, not the program's
  // own icon: the About box is a small dialog of its own.
  wxDialog about(this, wxID_ANY, _("About TRV Screendump Utility"));
  auto* icon = new wxStaticBitmap(&about, wxID_ANY, wxBitmap(grabix_xpm));
  auto* text = new wxStaticText(
      &about, wxID_ANY,
      wxString::Format(_("TRV Screendump Utility\nVersion %s\n\nReceives screen dumps from "
                         "a TRV instrument over a serial line and shows each one as a "
                         "picture."),
                       GRABIX_VERSION));
  text->Wrap(about.FromDIP(360));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(icon, 0, wxALL, about.FromDIP(12));
  row->Add(text, 1, wxTOP | wxRIGHT | wxBOTTOM, about.FromDIP(12));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row, 1, wxEXPAND);
  column->Add(about.CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, about.FromDIP(8));
  about.SetSizerAndFit(column);
  about.CentreOnParent();
  about.ShowModal();
}

void MainFrame::OnHelp(wxCommandEvent&) { help_->Show(this); }

void MainFrame::OnExit(wxCommandEvent&) { Close(false); }

void MainFrame::CloseForGood() {
  Close(true);
  // Called from a heartbeat or a signal, the close would otherwise wait
  // for the next event from the display: neither wakes idle processing.
  wxWakeUpIdle();
}

void MainFrame::EndOnRequest(int count) {
  StopWaiting();
  if (count > 1) {
    // The line gets its settings back and the lock goes, whatever else.
    if (IsPortOpen()) ClosePortNow();
    // Under a dialog's own event loop the frame cannot go: end here.
    if (endRequests_->ModalDialogOpen()) std::_Exit(EXIT_FAILURE);
    CloseForGood();
    return;
  }
  if (quitAfterClose_) return;  // the drain under way ends the program
  if (IsPortOpen()) {
    quitAfterClose_ = true;
    CloseConnection();
    return;
  }
  CloseForGood();
}

void MainFrame::OnActivate(wxActivateEvent& event) {
  if (event.GetActive() && toolbar_) toolbar_->ResetHover();
  event.Skip();
}

void MainFrame::OnCloseWindow(wxCloseEvent& event) {
  if (event.CanVeto()) {
    // Already on the way out, waiting for the drain.
    if (quitAfterClose_ && IsPortOpen()) {
      event.Veto();
      return;
    }
    const std::vector<ImageWindow*> images = GetPictureWindows();
    if (std::any_of(images.begin(), images.end(), [](ImageWindow* i) { return !i->IsSaved(); }) &&
        wxMessageBox(_("You have one or more unsaved images!\nIf you quit the program, all these "
                       "images\nwill be lost!\nReally quit?"),
                     _("Really quit?"), wxYES_NO | wxNO_DEFAULT, this) != wxYES) {
      event.Veto();
      return;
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
  wxString error;
  if (!StoreSettings(&error))
    std::fprintf(stderr, "grabix: the settings could not be stored in %s: %s\n",
                 static_cast<const char*>(context_.stored->Where().utf8_str()),
                 static_cast<const char*>(error.utf8_str()));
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
