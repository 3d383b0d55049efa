#pragma once

// Helpers for tests that drive the main frame: the fixture that opens it and
// cleans up after it, sending commands, answering message boxes while
// checking their text, comparing a picture window's bitmap with the colours
// a dump must give.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <wx/image.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/app_context.h"
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/receive_status_bar.h"
#include "app/image_window.h"
#include "awx/awx_toggle_button.h"
#include "awx/awx_toolbar.h"
#include "tests/app/picture_window_support.h"
#include "tests/app/receive_test_support.h"
#include "tests/common/gui_test.h"

namespace frametest {

// Answers a message box with `answer` after checking that its message
// contains `part`. `shown` runs when the box appears. With `openMs` the box
// stays "open" that long: events are pumped (timers run) as they would be
// while a user reads it.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  ExpectMessage(const wxString& part, int answer, int openMs = 0,
                std::function<void()> shown = {})
      : part_(part), answer_(answer), openMs_(openMs), shown_(std::move(shown)) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_TRUE(dialog->GetMessage().Contains(part_))
        << "message box \"" << dialog->GetMessage().utf8_str() << "\" lacks \""
        << part_.utf8_str() << "\"";
    if (shown_) shown_();
    // The time a user takes to read the box: what must not happen meanwhile
    // has the whole of it to show.
    if (openMs_ > 0) guitest::Pump(openMs_);
    return answer_;
  }
  wxString GetDefaultDescription() const override { return "message box with \"" + part_ + "\""; }

 private:
  wxString part_;
  int answer_;
  int openMs_;
  std::function<void()> shown_;
};

// Answers the About box with OK after checking its caption (unless empty),
// the start of its text and that it shows the program's icon (the one its
// owner, the main window, carries).
class ExpectAboutBox : public wxExpectModalBase<wxDialog, ExpectAboutBox> {
 public:
  ExpectAboutBox(const wxString& caption, const wxString& textStart, bool* seen = nullptr)
      : caption_(caption), textStart_(textStart), seen_(seen) {}

 protected:
  int OnInvoked(wxDialog* dialog) const override {
    if (!caption_.empty()) {
      EXPECT_EQ(dialog->GetTitle(), caption_);
    }
    wxString text;
    wxImage icon;
    for (wxWindow* child : dialog->GetChildren()) {
      if (auto* label = dynamic_cast<wxStaticText*>(child)) text += label->GetLabel();
      if (auto* picture = dynamic_cast<wxStaticBitmap*>(child))
        icon = picture->GetBitmap().ConvertToImage();
    }
    EXPECT_TRUE(text.StartsWith(textStart_)) << "text: " << text.utf8_str();
    // The program's icon, as its main window carries it.
    auto* owner = dynamic_cast<wxTopLevelWindow*>(dialog->GetParent());
    EXPECT_NE(owner, nullptr);
    if (!owner) return wxID_OK;
    wxBitmap frameIcon;
    frameIcon.CopyFromIcon(owner->GetIcon());
    const wxImage program = frameIcon.ConvertToImage();
    EXPECT_TRUE(program.IsOk());
    EXPECT_TRUE(icon.IsOk()) << "no picture in the About box";
    if (icon.IsOk()) {
      EXPECT_EQ(icon.GetSize(), program.GetSize());
      EXPECT_TRUE(icon.GetSize() == program.GetSize() &&
                  std::equal(icon.GetData(), icon.GetData() + 3 * icon.GetWidth() * icon.GetHeight(),
                             program.GetData()))
          << "the picture is not the program's icon";
    }
    if (seen_) *seen_ = true;
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return "About box"; }

 private:
  wxString caption_, textStart_;
  bool* seen_;
};

// The text of a notice (a message that leaves the program running); empty
// for none.
inline wxString NoticeText(const wxDialog* notice) {
  const auto* text =
      notice ? dynamic_cast<const wxStaticText*>(notice->FindWindow("message")) : nullptr;
  return text ? text->GetLabel() : wxString();
}

// The notices that are open.
inline int OpenNotices() {
  int n = 0;
  for (const wxWindow* w : wxTopLevelWindows) {
    if (w->GetName() == "notice" && !w->IsBeingDeleted()) ++n;
  }
  return n;
}

// Sends a menu command to the frame, as the menu or the toolbar would.
inline void Command(MainFrame* frame, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(event);
}

inline wxString StatusLine(MainFrame* frame) { return frame->GetStatusBar()->GetStatusText(0); }
// The message meant for the status line, which shows shortened in the middle
// where the window is too narrow for it.
inline wxString StatusMessage(MainFrame* frame) { return frame->GetReceiveStatusBar()->GetFullText(0); }

inline int Gauge(MainFrame* frame) { return frame->GetReceiveStatusBar()->GetGaugeValue(); }

// The picture area fills the frame's client area below the button bar.
inline bool PictureAreaBelowBar(MainFrame* frame) {
  const int t = frame->GetToolbar() ? frame->GetToolbar()->GetClientSize().y : 0;
  const wxSize size = frame->GetClientSize();
  return t > 0 && frame->GetClientWindow()->GetRect() == wxRect(0, t, size.x, size.y - t);
}

// Pumps events until `w` is the picture in front and its canvas has been
// painted as it stands. False when that did not happen within the time.
inline bool WaitInFront(MainFrame* frame, ImageWindow* w) {
  return guitest::WaitFor([&] { return frame->GetActiveChild() == w; }) &&
         guitest::WaitRepainted({w->GetCanvas()});
}

// Every pixel of the window's bitmap against the layout rules for the first
// `received` raster bytes; reports the first mismatch.
inline ::testing::AssertionResult ShowsDump(ImageWindow* w, const testdump::Dump& d,
                                            size_t received) {
  if (!w) return ::testing::AssertionFailure() << "no window";
  const wxImage img = w->GetPicture().GetBitmap().ConvertToImage();
  if (img.GetWidth() != d.width || img.GetHeight() != d.height)
    return ::testing::AssertionFailure() << "bitmap is " << img.GetWidth() << "x" << img.GetHeight();
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const testdump::Colour want = testdump::ExpectedPixel(d, x, y, received);
      const testdump::Colour got{img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)};
      if (!(want == got)) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << "," << y << ") after " << received << " bytes: got (" << got.r
               << "," << got.g << "," << got.b << ") want (" << want.r << "," << want.g << ","
               << want.b << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Base of the fixtures that drive a main frame. Every test has a context of
// its own, as a fresh start of the program has, and whatever it changes there
// goes with it; every window a test leaves open is destroyed after it, while
// the context still exists. Fixtures that override TearDown call this one
// first.
class FrameFixture : public ::testing::Test {
 protected:
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  // The main frame as the program opens it, with the test's context as the
  // test has set it, on the screen and past its first events (sizing,
  // painting).
  MainFrame* OpenMainFrame() {
    auto* frame = new MainFrame(context, "TRV Screendump Utility", wxDefaultPosition, wxDefaultSize);
    frame->Show();
    EXPECT_TRUE(guitest::WaitFor([frame] {
      return frame->IsShownOnScreen() && PictureAreaBelowBar(frame);
    })) << "the main frame did not come on the screen laid out";
    EXPECT_TRUE(guitest::WaitRepainted({frame->GetToolbar()})) << "the button bar was not painted";
    return frame;
  }

  AppContext context;
};

// The port button below `parent` once it takes input (buttons do once they
// have painted); null, with a failure, when it is missing or never ready.
inline awxToggleButton* ReadyPlug(wxWindow* parent) {
  auto* plug = dynamic_cast<awxToggleButton*>(parent->FindWindow(ID_TOGGLE_PORT));
  if (plug == nullptr) {
    ADD_FAILURE() << "no port button";
    return nullptr;
  }
  if (!guitest::WaitFor([plug] { return plug->IsReady(); })) {
    ADD_FAILURE() << "the port button never took input";
    return nullptr;
  }
  return plug;
}

// A finished picture window on `frame`, as the receive loop leaves it.
inline ImageWindow* AddPicture(MainFrame* frame, const testdump::Dump& d,
                               const wxString& title = "unnamed") {
  ImageWindow* w = picturetest::NewWindow(frame, d, title);
  w->Show();
  w->Activate();
  picturetest::ReceiveWhole(w, d);
  EXPECT_TRUE(WaitInFront(frame, w)) << "the picture did not come to the front painted";
  return w;
}

}  // namespace frametest
