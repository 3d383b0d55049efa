#pragma once

// Helpers for tests that run real windows under Xvfb.
//
// Include this header instead of <wx/testing.h>: it makes wxTEST_DIALOG use a
// strict hook, so a dialog that a test did not expect fails the test and is
// answered with Cancel instead of opening for real and hanging the run.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

class StrictModalHook;
#define wxTEST_DIALOG_HOOK_CLASS StrictModalHook
#include <wx/testing.h>

class StrictModalHook : public wxTestingModalHook {
 public:
  StrictModalHook(const char* file = nullptr, int line = 0, const char* func = nullptr);
  ~StrictModalHook() override;

 protected:
  int Enter(wxDialog* dlg) override;
  void ReportFailure(const wxString& msg) override;
};

namespace guitest {

// Answers the modal run of a dialog of type T with what `drive` returns.
template <class T>
class DriveModal : public wxExpectModalBase<T, DriveModal<T>> {
 public:
  explicit DriveModal(std::function<int(T*)> drive) : drive_(std::move(drive)) {}

 protected:
  int OnInvoked(T* dlg) const override { return drive_(dlg); }

 private:
  std::function<int(T*)> drive_;
};

// Pumps events (yield plus short sleeps) until `done` returns true or
// `timeoutMs` has passed. Returns the last value of `done`.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000);

// Pumps events for about `ms` milliseconds.
void Pump(int ms = 100);

// Asks `windows` to repaint and pumps events until each has had its paint
// event: they are on the screen, laid out and drawn as they stand. False
// when one has not been painted within `timeoutMs`. For windows the program
// draws itself (the toolkit's native controls send no paint events).
inline bool WaitRepainted(const std::vector<wxWindow*>& windows, int timeoutMs = 5000) {
  auto painted = std::make_shared<std::vector<bool>>(windows.size(), false);
  for (size_t i = 0; i < windows.size(); ++i) {
    windows[i]->Bind(wxEVT_PAINT, [painted, i](wxPaintEvent& e) {
      (*painted)[i] = true;
      e.Skip();
    });
    windows[i]->Refresh();
  }
  return WaitFor([&] {
    for (bool p : *painted)
      if (!p) return false;
    return true;
  }, timeoutMs);
}

// Pumps events until `windows` are painted where they stay: each has had a
// paint event, and none moved or changed size on the screen meanwhile. For
// windows that a layout still places (the pages of a notebook) before their
// pixels are read from the screen. False when a paint did not come within
// `timeoutMs`, or when they still moved after ten.
inline bool WaitSettled(const std::vector<wxWindow*>& windows, int timeoutMs = 5000) {
  auto places = [&windows] {
    std::vector<wxRect> rects;
    for (wxWindow* w : windows) rects.push_back(w->GetScreenRect());
    return rects;
  };
  for (int paint = 0; paint < 10; ++paint) {
    const std::vector<wxRect> before = places();
    if (!WaitRepainted(windows, timeoutMs)) return false;
    if (places() == before) return true;
  }
  return false;
}

// Moves the pointer to `screen` and pumps events until the window there has
// had the motion event of it (at once when the pointer is there already):
// the enter and leave events of the move have reached the windows too. False
// when that did not happen within `timeoutMs`.
inline bool MovePointerTo(wxUIActionSimulator& sim, const wxPoint& screen,
                          int timeoutMs = 5000) {
  if (wxGetMousePosition() == screen) return true;
  wxWindow* under = wxFindWindowAtPoint(screen);
  if (!under) {
    sim.MouseMove(screen);
    return WaitFor([&] { return wxGetMousePosition() == screen; }, timeoutMs);
  }
  auto seen = std::make_shared<bool>(false);
  const wxPoint at = under->ScreenToClient(screen);
  under->Bind(wxEVT_MOTION, [seen, at](wxMouseEvent& e) {
    if (e.GetPosition() == at) *seen = true;
    e.Skip();
  });
  sim.MouseMove(screen);
  return WaitFor([&] { return *seen; }, timeoutMs);
}

// While one exists, a modal dialog outside wxTEST_DIALOG runs for real
// instead of failing the test: for dialogs that do their work without
// showing anything (printing without a prompt goes through one).
class ScopedRealDialogs {
 public:
  ScopedRealDialogs();
  ~ScopedRealDialogs();
  ScopedRealDialogs(const ScopedRealDialogs&) = delete;
  ScopedRealDialogs& operator=(const ScopedRealDialogs&) = delete;
};

// Destroys every top-level window that is still open and lets the
// destruction happen.
void DestroyAllTopLevels();

// Answers a wxFileDialog with `path`. On GTK the path is applied
// asynchronously, so the expectation waits until the dialog reports it.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
 public:
  ExpectFileDialog(const wxString& path, int answer = wxID_OK) : path_(path), answer_(answer) {}

 protected:
  int OnInvoked(wxFileDialog* dlg) const override;

 private:
  wxString path_;
  int answer_;
};

// The screen's pixels from (x, y), `width` x `height`, as the X server has
// them (read with ImageMagick's `import`), row by row as 0xRRGGBB; ~0u where
// a pixel could not be read.
std::vector<unsigned> ScreenPixels(int x, int y, int width, int height);

}  // namespace guitest
