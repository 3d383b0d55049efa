#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/cmndata.h>
#include <wx/dialog.h>
#include <wx/mdi.h>
#include <wx/timer.h>

#include "app/app_context.h"
#include "app/connection.h"
#include "app/image_window.h"
#include "app/picture_printer.h"
#include "app/picture_saver.h"
#include "app/receive_session.h"
#include "awx/awx_mdi_parent_frame.h"
#include "settings/connection_settings.h"

class ReceiveStatusBar;
class awxToggleButton;
class awxToolbar;
class ReceiveTimer;
class EndRequests;
class HelpBook;
class SerialPortBase;
class wxBoxSizer;
class WindowMenu;

// The program's only top-level window: an MDI parent whose children are the
// received pictures. It holds the menus and handles every command; what the
// commands do lives in classes of their own, driven from here: the
// connection (app/connection.h), the receive loop (app/receive_session.h),
// saving (app/picture_saver.h) and printing (app/picture_printer.h). The
// frame keeps the plug, the status line and the gauge in step with them.
// The values of the run come from the context it is made with, which must
// outlive it; each of those parts gets what it needs from there.
class MainFrame : public awxMDIParentFrame {
 public:
  MainFrame(AppContext& context, const wxString& title, const wxPoint& pos, const wxSize& size);
  ~MainFrame() override;

  // The program has started: with the settings asking for it the port is
  // opened (a device that is not there is waited for, as after an unplug),
  // and `message` (what was wrong on the command line or with the stored
  // settings) goes into the status line, until the connection changes (for
  // a while only when the device is waited for). Nothing is asked.
  void Start(const wxString& message);
  // Keeps the settings of the run for the next (see StoredSettings); false
  // with the reason in *error when they could not be written. Without a
  // place to keep them (context.stored) nothing happens.
  bool StoreSettings(wxString* error);

  // Starts closing the connection: the dump being received is abandoned
  // (its picture marked incomplete) and the receive ticks drain the port
  // for a while, then close it (see Connection::BeginClose). The window
  // stays responsive meanwhile; the plug and the status line show it.
  void CloseConnection();
  // Writes "8N1 <baud> <port> connect|disconnect" into status field 0
  // ("closing" while the port is drained), followed by a note about a
  // picture cut off by the last close.
  void ShowConnectionStatus();
  // The port is being drained before it closes.
  bool IsPortClosing() const { return connection_->IsClosing(); }
  // The device went away and the frame waits for it to come back (see
  // Connection::IsWaitingForDevice).
  bool IsWaitingForDevice() const { return connection_->IsWaitingForDevice(); }

  SerialPortBase* GetPort() const { return connection_->GetPort(); }
  bool IsPortOpen() const { return connection_->IsOpen(); }

  ReceiveStatusBar* GetReceiveStatusBar() const { return statusBar_; }
  // The raw capture (open while the port is and the settings ask for it).
  const RawCapture& GetCapture() const { return connection_->GetCapture(); }
  // The connection (its notices, for instance).
  const Connection& GetConnection() const { return *connection_; }
  // The receive loop's heartbeat (owned by the frame).
  ReceiveTimer* GetReceiveTimer() const { return receiveTimer_.get(); }
  // The button bar above the picture area.
  awxToolbar* GetToolbar() const { return toolbar_; }
  // The window of the dump being received, or null.
  ImageWindow* GetCurrentImage() const { return session_->GetCurrentImage(); }
  bool IsReceiveCancelled() const { return session_->IsCancelled(); }
  // The picture windows in the order the user steps through them.
  std::vector<ImageWindow*> GetPictureWindows() const;

  // The memory budget the pictures are counted against.
  PictureBudget& GetPictureBudget() const { return session_->Budget(); }
  // The notice about a failed auto-save while it is open, or null.
  wxDialog* GetAutoSaveNotice() const { return saver_.GetAutoSaveNotice(); }

  // The number the next picture window's title starts with.
  int32_t GetNextPictureNumber() const { return context_.nextPictureNumber; }

  // The values of the run the frame works with.
  AppContext& Context() const { return context_; }

  // Opens picture files as saved pictures and decodes captured streams into
  // picture windows as if they arrived on the line (File > Open..., files
  // dropped on the frame, and those named on the command line); sums up in
  // the status line what each capture gave and says, in one message, which
  // files could not be opened.
  void OpenFiles(const wxArrayString& paths);

  // The settings of the last print, kept for the next.
  wxPrintData& GetPrintData() { return printer_.GetPrintData(); }
  // The status field that shows the zoom of the picture in front.
  int GetZoomField() const { return zoomField_; }
  // Shows the zoom of the picture in front in its status field.
  void UpdateZoomField();
  // The status field that describes the picture in front (size, bits per
  // pixel, arrival time, port): see ImageWindow::DescribeForStatus.
  int GetPictureInfoField() const { return pictureInfoField_; }
  // The Window menu (the open pictures, Close All Saved).
  WindowMenu& GetWindowMenu() const { return *windowMenu_; }

 private:
  // Commands.
  void OnExit(wxCommandEvent& event);
  void OnOpenPort(wxCommandEvent& event);
  void OnTogglePort(wxCommandEvent& event);
  void OnClosePort(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);
  void OnSaveAll(wxCommandEvent& event);
  void OnCloseImage(wxCommandEvent& event);
  void OnUpdateNeedsImage(wxUpdateUIEvent& event);
  void OnCopyOrCut(wxCommandEvent& event);
  void OnCancelReceive(wxCommandEvent& event);
  void OnNextOrPreviousWindow(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnPreferences(wxCommandEvent& event);
  void OnCancelButton(wxCommandEvent& event);
  void OnCloseWindow(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnReceiveTick(wxUpdateUIEvent& event);
  // Back in front (a dialog closed, say): buttons lose a hover look whose
  // leave event went to the dialog.
  void OnActivate(wxActivateEvent& event);
  void OnZoom(wxCommandEvent& event);
  // A picture came in front or changed its zoom: the status field follows.
  void OnPictureViewChanged(wxCommandEvent& event);
  void OnPrintableColours(wxCommandEvent& event);
  void OnUpdatePrintableColours(wxUpdateUIEvent& event);
  void OnOpenCapture(wxCommandEvent& event);
  void OnPrint(wxCommandEvent& event);
  void OnPrintPreview(wxCommandEvent& event);
  void OnCloseAllSaved(wxCommandEvent& event);
  void OnWindowChosen(wxCommandEvent& event);
  // Keys that scroll go to the picture in front, wherever the focus is in
  // the frame (the button bar, the tabs), except in a text field.
  void OnCharHook(wxKeyEvent& event);
  // The middle button on a tab closes its picture (asking when unsaved),
  // the right one opens its context menu.
  void OnTabClick(wxMDIChildFrame* child, TabClick click);

  // How long a text written into the status line stays there.
  enum class StatusLasts {
    kUntilConnectionLine,  // until the connection line is written again
    kForAWhile,            // a while; then the connection line comes back
  };
  // Writes `text` into the status line (field 0).
  void ShowStatus(const wxString& text, StatusLasts lasts);

  // Opens the connection, pressing the plug and updating the status line, or
  // says why it could not.
  void OpenAndShow(ConnectionSettings& settings);
  // The port is open (again): plug and status line say so.
  void ShowOpened();
  // Open has begun: the port is open, or its connection is under way
  // (the plug is in and the status line says so); a failure to come does
  // `ifItFails`.
  enum class IfOpenFails { kWaitForDevice, kReleasePlug, kReport };
  void ShowOpenBegun(IfOpenFails ifItFails);
  // The connection under way failed: its reason goes into the status line.
  void ShowOpenFailed();
  // "cannot connect: <reason>" after a network port's failed open.
  wxString NetworkFailureNote() const;
  // The device went away: the dump in progress is cut off, the plug stays
  // in and the user is told (once).
  void ShowLost();
  // Closes the port without draining and abandons the dump in progress.
  void ClosePortNow();
  // The drain has closed the port: plug and status line say so, and a quit
  // that waited for it goes on.
  void FinishClose();
  // Stops waiting for the lost device; the plug is released.
  void StopWaiting();
  // No more waiting for the device: plug and status line say so.
  void ShowReleased();
  // The receive loop's heartbeat runs while there is a connection to
  // serve: open, being drained, or its device waited for.
  void KeepTimerWithConnection();
  // Asked from outside to end (a signal): nothing is asked and unsaved
  // pictures go. The first request ends as Quit does, after the drain;
  // `count` above 1 insists: the port closes at once and the program ends.
  void EndOnRequest(int count);
  // Closes the frame for good, without questions, and wakes the toolkit's
  // idle processing, which deletes the frame and leaves the event loop.
  void CloseForGood();
  // Nothing is received any more: the dump in progress is abandoned, and
  // its picture, if one was cut off, marked incomplete (title and status
  // line).
  void AbandonDump();

  ImageWindow* GetActivePicture() const;

  // Enables Cancel while a picture is being received, and only then.
  void UpdateCancelButton();

  // The plug on the button bar, or null.
  awxToggleButton* Plug() const;
  // Shows the connection state on the plug without sending a command.
  void ShowToggleState(bool on);

  AppContext& context_;
  awxToolbar* toolbar_ = nullptr;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<HelpBook> help_;
  std::unique_ptr<ReceiveTimer> receiveTimer_;
  std::unique_ptr<EndRequests> endRequests_;
  ReceiveStatusBar* statusBar_ = nullptr;
  std::unique_ptr<ReceiveSession> session_;
  PictureSaver saver_;
  PicturePrinter printer_;
  wxBoxSizer* sizer_ = nullptr;
  bool firstSizeEvent_ = true;
  // The user quit while the port was open: the frame closes once the drain
  // has closed the port.
  bool quitAfterClose_ = false;
  IfOpenFails ifOpenFails_ = IfOpenFails::kReleasePlug;
  // Said after the connection state in the status line (a cut-off picture).
  wxString statusNote_;
  // The folder of the last File > Open.
  wxString captureDir_;
  int zoomField_ = -1;
  int pictureInfoField_ = -1;
  std::unique_ptr<WindowMenu> windowMenu_;
  wxTimer statusMessageTimer_;

  wxDECLARE_EVENT_TABLE();
};
