#pragma once

#include <cstdint>
#include <vector>

#include <wx/mdi.h>
#include <wx/weakref.h>

#include "settings/connection_settings.h"
#include "dump/dump_receiver.h"
#include "app/image_window.h"

class ReceiveStatusBar;
class awxToolbar;
class ReceiveTimer;
class wxHtmlHelpController;
class wxSerialPort;
class wxBoxSizer;

// The program's only top-level window: an MDI parent whose children are the
// received pictures. It owns the serial port, the receive timer, the dump
// receiver and the help controller, and handles every command.
class MainFrame : public wxMDIParentFrame {
 public:
  MainFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~MainFrame() override;

  // Opens the port with the settings (8N1, hardware handshake), sets the
  // baud rate from the model flag (stored back into settings) and discards
  // stale input. True when the port is open afterwards (also when it already
  // was); false when it could not be opened.
  bool OpenConnection(ConnectionSettings& settings);
  // Drains the port until its input queue was found empty five times, 100 ms
  // apart, closes it and abandons the dump being received. True when the
  // port is closed afterwards.
  bool CloseConnection();
  // Writes "8N1 <baud> <port> connect|disconnect" into status field 0.
  void ShowConnectionStatus(bool portOpen);

  wxSerialPort* GetPort() const { return port; }
  bool IsPortOpen() const;

  ReceiveStatusBar* GetReceiveStatusBar() const { return statusBar; }
  // The button bar above the picture area.
  awxToolbar* GetToolbar() const { return toolbar; }
  // The window of the dump being received, or null.
  ImageWindow* GetCurrentImage() const { return currentImage.get(); }
  bool IsReceiveCancelled() const { return receiveCancelled; }
  // The picture windows in the order the user steps through them.
  std::vector<ImageWindow*> GetImageWindows() const;

  // The number the next picture window's title starts with.
  static int32_t GetImageCounter();

 private:
  // Commands.
  void OnExit(wxCommandEvent& event);
  void OnOpenPort(wxCommandEvent& event);
  void OnTogglePort(wxCommandEvent& event);
  void OnClosePort(wxCommandEvent& event);
  void OnSaveAs(wxCommandEvent& event);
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

  // Hands one block read from the port to the receiver and acts on what it
  // reports; bytes behind a finished or broken dump are fed again.
  void FeedBlock(const uint8_t* bytes, int32_t count);
  // Opens the window for the dump whose data has begun.
  void CreateImageForDump();
  // Copies the received bytes into the current picture and draws them.
  void RefreshCurrentImage(uint32_t* length);
  // Forgets the current picture after its dump ended.
  void EndCurrentDump();
  // The device went away: close without draining and tell the user.
  void HandleLostDevice();
  // Closes the port without draining and abandons the dump in progress.
  void ClosePortNow();

  ImageWindow* GetActiveImage() const;

  // Shows the connection state on the button bar's plug without sending a
  // command.
  void ShowToggleState(bool on);
  // Tells the user that the port of `settings` could not be opened.
  void ReportCannotOpen(const ConnectionSettings& settings);

  awxToolbar* toolbar = nullptr;
  wxSerialPort* port = nullptr;
  wxHtmlHelpController* helpController = nullptr;
  bool helpBookLoaded = false;
  ReceiveTimer* receiveTimer = nullptr;
  DumpReceiver receiver;
  wxWeakRef<ImageWindow> currentImage;
  ReceiveStatusBar* statusBar = nullptr;
  wxBoxSizer* sizer = nullptr;
  bool receiveCancelled = false;
  // A window was opened for the dump being received (it may be closed by
  // now); a dump gets at most one window.
  bool dumpHasWindow = false;
  bool firstSizeEvent = true;
  bool inReceiveTick = false;

  wxDECLARE_EVENT_TABLE();
};
