// GoogleTest main for tests with real windows: creates the wxApp, turns wx
// asserts into test failures, refuses unexpected modal dialogs, runs the
// tests and tears the toolkit down.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include "tests/common/gui_test.h"

namespace {

// Hosts a GoogleTest run inside a live wxWidgets application and supplies the event pumping,
// dialog answering and screen reading that window tests call. No main loop runs, so windows make
// progress only while a helper yields. The two counters are shared by the hooks: while either is
// above zero the run-wide hook steps aside. They count instead of being flags so that nested
// scopes unwind correctly.
int g_strictHooks = 0;
int g_realDialogs = 0;

// Registered for the whole run: a modal dialog shown outside wxTEST_DIALOG
// fails the current test and is cancelled at once.
class CatchAllModalHook : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dlg) override {
    // wxID_NONE lets the dialog go on; any other value becomes ShowModal's result without the
    // dialog opening.
    if (g_strictHooks > 0) return wxID_NONE;  // a wxTEST_DIALOG decides
    if (g_realDialogs > 0) return wxID_NONE;  // a ScopedRealDialogs lets it run
    ADD_FAILURE() << "Unexpected modal dialog: \"" << dlg->GetTitle().utf8_str() << "\"";
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

void AssertToFailure(const wxString& file, int line, const wxString& func, const wxString& cond,
                     const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line)
      << "wx assert in " << func.utf8_str() << ": " << cond.utf8_str() << " " << msg.utf8_str();
}

}  // namespace

StrictModalHook::StrictModalHook(const char* file, int line, const char* func)
    : wxTestingModalHook(file, line, func) {
  ++g_strictHooks;
}

StrictModalHook::~StrictModalHook() { --g_strictHooks; }

int StrictModalHook::Enter(wxDialog* dlg) {
  const int rc = wxTestingModalHook::Enter(dlg);
  // The base hook returns wxID_NONE after reporting a failure, which would open the dialog for
  // real, so that becomes Cancel.
  return rc == wxID_NONE ? wxID_CANCEL : rc;
}

void StrictModalHook::ReportFailure(const wxString& msg) { ADD_FAILURE() << msg.utf8_str(); }

namespace guitest {

ScopedRealDialogs::ScopedRealDialogs() { ++g_realDialogs; }
ScopedRealDialogs::~ScopedRealDialogs() { --g_realDialogs; }

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    // One last check at the deadline catches a condition that came true during the final sleep.
    if (std::chrono::steady_clock::now() >= end) return done();
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void DestroyAllTopLevels() {
  // Destroy only queues a top-level window, so the list stays walkable; ten rounds bound the loop
  // if windows keep appearing.
  for (int round = 0; round < 10 && !wxTopLevelWindows.empty(); ++round) {
    for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node;
         node = node->GetNext()) {
      node->GetData()->Destroy();
    }
    wxTheApp->ProcessIdle();  // performs the pending deletions
  }
  Pump(20);
}

int ExpectFileDialog::OnInvoked(wxFileDialog* dlg) const {
  dlg->SetPath(path_);
  // The result is ignored: after three seconds the answer is given even if the path never showed
  // up.
  WaitFor([&] { return dlg->GetPath() == path_; }, 3000);
  return answer_;
}

std::vector<unsigned> ScreenPixels(int x, int y, int width, int height) {
  const std::string cmd = "import -window root -crop " + std::to_string(width) + "x" +
                          std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                          " -depth 8 txt:- 2>/dev/null";
  std::vector<unsigned> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), ~0u);
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char line[256];
    while (fgets(line, sizeof line, p)) {
      int px = 0, py = 0;
      unsigned rgb = 0;
      const char* hash = strchr(line, '#');
      // Lines without coordinates and a colour are skipped. With width 10, "3,2:" followed by
      // #FF8000 stores 0xFF8000 at index 23.
      if (sscanf(line, "%d,%d:", &px, &py) == 2 && hash && sscanf(hash + 1, "%6x", &rgb) == 1 &&
          px >= 0 && px < width && py >= 0 && py < height) {
        pixels[static_cast<size_t>(py) * width + px] = rgb;
      }
    }
    pclose(p);
  }
  return pixels;
}

}  // namespace guitest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  wxApp::SetInstance(new wxApp());
  // The app instance must be set first so that this call uses it; InitGoogleTest has already
  // removed its own flags from argv.
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "cannot start the toolkit (no display?); run under xvfb-run\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  wxSetAssertHandler(AssertToFailure);
  // SetActiveTarget hands back the old target, which the caller must delete. Logging to stderr
  // keeps messages from opening dialogs.
  delete wxLog::SetActiveTarget(new wxLogStderr());
  wxInitAllImageHandlers();

  CatchAllModalHook catchAll;
  catchAll.Register();

  const int rc = RUN_ALL_TESTS();

  // Windows must go while the application still exists, since wxEntryCleanup destroys it.
  guitest::DestroyAllTopLevels();
  catchAll.Unregister();
  wxEntryCleanup();
  return rc;
}
