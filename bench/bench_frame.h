#pragma once

// The program's main frame receiving from a pseudo-terminal, for the
// benchmarks that run the real receive path: the instrument writes on the
// master side, the frame's receive loop reads the slave as its port.

#include <cstdio>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/timer.h>

#include "app/app_context.h"
#include "app/command_ids.h"
#include "app/image_window.h"
#include "app/main_frame.h"
#include "bench/bench_display.h"
#include "tests/app/receive_test_support.h"

namespace benchframe {

// Ends an event loop once `done` holds or the time is up, looking every
// `checkMs`.
class LoopExit : public wxTimer {
 public:
  LoopExit(std::function<bool()> done, wxEventLoopBase* loop, wxLongLong deadline)
      : done_(std::move(done)), loop_(loop), deadline_(deadline) {}
  void Notify() override {
    if (done_() || wxGetLocalTimeMillis() > deadline_) loop_->Exit();
  }

 private:
  std::function<bool()> done_;
  wxEventLoopBase* loop_;
  wxLongLong deadline_;
};

// Runs the toolkit's event loop (which sleeps while there is nothing to do)
// until `done` holds or the time is up. The check is a timer of its own,
// which wakes the loop every `checkMs`: keep it long where idle cost is
// measured.
inline bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs, int checkMs = 250) {
  wxGUIEventLoop loop;
  LoopExit check(done, &loop, wxGetLocalTimeMillis() + timeoutMs);
  check.Start(checkMs);
  loop.Run();
  check.Stop();
  return done();
}

struct Receiving {
  testdump::PtyInstrument pty;
  // The frame's values of the run; it outlives the frame.
  AppContext context;
  MainFrame* frame = nullptr;

  Receiving() {
    context.connection.portName = wxString::FromUTF8(pty.Path());
    frame = new MainFrame(context, "TRV Screendump Utility", wxDefaultPosition, wxDefaultSize);
    frame->Show();
    RunLoopUntil([] { return false; }, 100);
    wxCommandEvent open(wxEVT_MENU, ID_OPEN_PORT);
    frame->GetEventHandler()->ProcessEvent(open);
  }
  ~Receiving() {
    CloseAllPictures();
    frame->Destroy();
    wxTheApp->ProcessIdle();
  }
  Receiving(const Receiving&) = delete;
  Receiving& operator=(const Receiving&) = delete;

  void CloseAllPictures() {
    for (ImageWindow* w : frame->GetPictureWindows()) w->Destroy();
    wxTheApp->ProcessIdle();
  }

  // Sends one dump (in `chunk`-byte writes, `pauseMs` apart; 0 for full
  // speed) and runs the event loop until its window holds the whole picture.
  bool ReceiveOne(const std::string& wire, size_t chunk, int pauseMs) {
    // Counted by the windows' numbers, not by listing them: the check runs
    // inside the measured time, and a list of thousands of windows is not
    // what a dump costs.
    const int32_t before = frame->GetNextPictureNumber();
    pty.WriteAsync(wire, chunk, pauseMs);
    const bool ok = RunLoopUntil(
        [&] {
          return pty.AsyncDone() && pty.Pending() == 0 && !frame->GetCurrentImage() &&
                 frame->GetNextPictureNumber() == before + 1;
        },
        600000);
    pty.Join();
    return ok && frame->IsPortOpen();
  }
};

// The main() of a benchmark with real windows: the toolkit on `xserver`'s
// display, the benchmarks chosen on the command line, and a clean end.
inline int RunWindowBenchmarks(const char* name, benchdisplay::OwnXServer& xserver, int argc,
                               char** argv) {
  const benchdisplay::PrivateHome home;
  wxApp::SetInstance(new wxApp());
  int wxArgc = 1;
  char* wxArgv[] = {argv[0], nullptr};
  if (!wxEntryStart(wxArgc, wxArgv)) {
    std::fprintf(stderr, "%s could not open the display %s\n", name, xserver.Display().c_str());
    return 1;
  }
  wxTheApp->CallOnInit();
  delete wxLog::SetActiveTarget(new wxLogStderr());
  wxInitAllImageHandlers();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  for (wxWindow* w : wxTopLevelWindows) w->Destroy();
  wxTheApp->ProcessIdle();
  wxEntryCleanup();
  return 0;
}

}  // namespace benchframe
