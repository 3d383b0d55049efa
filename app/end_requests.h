#pragma once

#include <functional>

#include <wx/modalhook.h>

// Requests from outside the program to end it: SIGTERM, SIGINT and SIGHUP
// on Unix. Each is passed on from the event loop, never inside the signal
// handler (the toolkit's signal route writes to a wake-up pipe that its loop
// watches), so the receiver may do anything a command does.
//
// A first request that comes while a modal dialog is open waits until the
// last one has closed: ending under a dialog's own event loop would destroy
// the window the dialog belongs to while it is still shown. Every later
// request is passed on at once, dialog or not.
//
// One object at a time; while it lives the signals are the program's, and
// when it goes their default actions are back.
class EndRequests : public wxModalDialogHook {
 public:
  // `onRequest` gets the number of requests so far: 1 for the first, more
  // for one that insists.
  explicit EndRequests(std::function<void(int count)> onRequest);
  ~EndRequests() override;
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

  // Takes a request as if a signal had brought it (from the event loop).
  void Request();
  // A modal dialog is open (its own event loop runs).
  bool ModalDialogOpen() const { return modalDialogs_ > 0; }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

 private:
  static void OnSignal(int signal);
  void PassOn();

  std::function<void(int count)> onRequest_;
  int requests_ = 0;
  int modalDialogs_ = 0;
  // A request waits for the modal dialogs to close (or has not been passed
  // on since they did).
  bool waiting_ = false;
};
