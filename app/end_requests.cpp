#include "app/end_requests.h"

#include <utility>

#include <wx/app.h>

#ifndef __WINDOWS__
#include <signal.h>
#endif

namespace {

EndRequests* g_instance = nullptr;

#ifndef __WINDOWS__
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
#endif

}  // namespace

EndRequests::EndRequests(std::function<void(int count)> onRequest)
    : onRequest_(std::move(onRequest)) {
  g_instance = this;
  Register();
#ifndef __WINDOWS__
  if (wxTheApp)
    for (int s : kSignals) wxTheApp->SetSignalHandler(s, &EndRequests::OnSignal);
#endif
}

EndRequests::~EndRequests() {
#ifndef __WINDOWS__
  if (wxTheApp)
    for (int s : kSignals) wxTheApp->SetSignalHandler(s, SIG_DFL);
#endif
  Unregister();
  if (g_instance == this) g_instance = nullptr;
}

void EndRequests::OnSignal(int) {
  if (g_instance) g_instance->Request();
}

void EndRequests::Request() {
  ++requests_;
  if (modalDialogs_ > 0 && requests_ == 1) {
    waiting_ = true;
    return;
  }
  PassOn();
}

void EndRequests::PassOn() {
  waiting_ = false;
  // The receiver may well destroy this object.
  const std::function<void(int)> call = onRequest_;
  const int count = requests_;
  if (call) call(count);
}

int EndRequests::Enter(wxDialog*) {
  ++modalDialogs_;
  return wxID_NONE;  // the dialog is shown as usual
}

void EndRequests::Exit(wxDialog*) {
  if (modalDialogs_ > 0) --modalDialogs_;
  if (modalDialogs_ == 0 && waiting_ && wxTheApp) {
    // Once the dialog's own loop has returned, from the main loop; another
    // dialog may have opened by then, and its close comes back here.
    wxTheApp->CallAfter([] {
      if (g_instance && g_instance->waiting_ && g_instance->modalDialogs_ == 0) g_instance->PassOn();
    });
  }
}
