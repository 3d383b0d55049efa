#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/mdi.h>

#include "app/connection.h"
#include "app/image_window.h"
#include "app/receive_session.h"
#include "settings/connection_settings.h"

class ReceiveStatusBar;
class awxToolbar;
class ReceiveTimer;
class wxHtmlHelpController;
class wxSerialPort;
class wxBoxSizer;
class wxFileName;

// The program's only top-level window: an MDI parent whose children are the
// received pictures. It holds the menus and handles every command; the
// connection (app/connection.h) and the receive loop (app/receive_session.h)
// are classes of their own, driven from here.
class MainFrame : public wxMDIParentFrame {
 public:
  MainFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~MainFrame() override;

  // Drains the port (see Connection::DrainAndClose), closes it and abandons
  // the dump being received.
  void CloseConnection();
  // Writes "8N1 <baud> <port> connect|disconnect" into status field 0.
  void ShowConnectionStatus(bool portOpen);

  wxSerialPort* GetPort() const { return connection_->GetPort(); }
  bool IsPortOpen() const { return connection_->IsOpen(); }

  ReceiveStatusBar* GetReceiveStatusBar() const { return statusBar_; }
  // The receive loop's heartbeat (owned by the frame).
  ReceiveTimer* GetReceiveTimer() const { return receiveTimer_; }
  // The button bar above the picture area.
  awxToolbar* GetToolbar() const { return toolbar_; }
  // The window of the dump being received, or null.
  ImageWindow* GetCurrentImage() const { return session_->GetCurrentImage(); }
  bool IsReceiveCancelled() const { return session_->IsCancelled(); }
  // The picture windows in the order the user steps through them.
  std::vector<ImageWindow*> GetImageWindows() const;

  // The number the next picture window's title starts with.
  static int32_t GetImageCounter() { return ReceiveSession::GetImageCounter(); }

 private:
  // Commands.
  void OnExit(wxCommandEvent& event);
  void OnOpenPort(wxCommandEvent& event);
  void OnTogglePort(wxCommandEvent& event);
  void OnClosePort(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);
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
  // The receive tick goes straight to the frame's own handlers.
  bool TryBefore(wxEvent& event) override;

  // Opens the connection, pressing the plug and updating the status line, or
  // says why it could not.
  void OpenAndShow(ConnectionSettings& settings);
  // The device went away: close without draining and tell the user.
  void HandleLostDevice();
  // Closes the port without draining and abandons the dump in progress.
  void ClosePortNow();

  ImageWindow* GetActiveImage() const;

  // Enables Cancel while a picture is being received, and only then.
  void UpdateCancelButton();

  // Writes `image` to `name`; says why when it cannot. True when written.
  bool WriteImage(ImageWindow* image, const wxFileName& name);

  // Shows the connection state on the button bar's plug without sending a
  // command.
  void ShowToggleState(bool on);

  awxToolbar* toolbar_ = nullptr;
  std::unique_ptr<Connection> connection_;
  wxHtmlHelpController* helpController_ = nullptr;
  bool helpBookLoaded_ = false;
  ReceiveTimer* receiveTimer_ = nullptr;
  ReceiveStatusBar* statusBar_ = nullptr;
  std::unique_ptr<ReceiveSession> session_;
  wxBoxSizer* sizer_ = nullptr;
  bool firstSizeEvent_ = true;
  // The folder of the last Save As; empty: the working directory.
  wxString saveDir_;

  wxDECLARE_EVENT_TABLE();
};
