// The main window's status line on Windows, run under Wine: in a narrow
// window and at the size it opens with, in English and German, with a
// message about opened files and with the connection line, every field's
// text as the native bar holds it lies whole inside the part of its field
// that shows, measured in the font the native bar draws with: left of the
// gauge and the Cancel button, and clear of the size grip. A text too long
// for its field is shortened in the middle, its start and end kept.
//
// The texts and rectangles come from the native bar itself (SB_GETTEXT,
// SB_GETRECT, WM_GETFONT), not from a screenshot: glyphs compared by
// rendering depend on Wine's fonts and anti-aliasing, while a rectangle and
// a text extent in the bar's own font are what the bar clips its drawing to.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>

#include "app/app_context.h"
#include "app/image_window.h"
#include "app/main_frame.h"
#include "app/picture_canvas.h"
#include "app/receive_status_bar.h"
#include "app/screen_dump_app.h"
#include "app/shortened_text.h"
#include "awx/awx_gauge.h"
#include "tests/common/gui_test.h"

namespace {

// The native bar offsets a part's text by its one-pixel edge and three
// pixels more, and clips it at the edge on the right.
constexpr int kTextInsetLeft = 4;
constexpr int kTextInsetRight = 1;

struct NativeField {
  std::wstring text;
  RECT rect{};
};

NativeField Native(HWND bar, int field) {
  NativeField native;
  const LRESULT length = SendMessageW(bar, SB_GETTEXTLENGTHW, field, 0);
  std::wstring text(LOWORD(length) + 1, L'\0');
  SendMessageW(bar, SB_GETTEXTW, field, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(wcslen(text.c_str()));
  native.text = text;
  SendMessageW(bar, SB_GETRECT, field, reinterpret_cast<LPARAM>(&native.rect));
  return native;
}

// The width of `text` in the font the native bar draws with: the one it
// was given, else its own default, the system's status font.
int NativeTextWidth(HWND bar, const std::wstring& text) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0));
  HFONT own = nullptr;
  if (!font) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    own = CreateFontIndirectW(&metrics.lfStatusFont);
    font = own;
  }
  HDC dc = GetDC(bar);
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(bar, dc);
  if (own) DeleteObject(own);
  return size.cx;
}

std::string Utf8(const std::wstring& text) { return wxString(text).utf8_string(); }

wxString ProgramDir() {
  // The tests lie one folder below the programs and their catalogs.
  wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  exe.RemoveLastDir();
  return exe.GetPath();
}

// The parameter: language (1 English, 2 German) and the frame's width (0:
// the width it opens with).
class StatusTexts : public ::testing::TestWithParam<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    locale_ = std::make_unique<wxLocale>();
    ScreenDumpApp::InitLocale(*locale_, std::get<0>(GetParam()));
    const bool served = ScreenDumpApp::LoadCatalog(*locale_, ProgramDir());
    if (std::get<0>(GetParam()) == 2) {
      ASSERT_TRUE(served) << "no German catalog below " << ProgramDir().utf8_string();
    }
  }
  void TearDown() override {
    guitest::DestroyAllTopLevels();
    locale_.reset();
  }

  // Every field with a text: whole inside what shows of its field, or
  // shortened in the middle when `full` (the text meant for it) is longer.
  void ExpectFieldsShowWhole(MainFrame* frame, const std::vector<wxString>& full) {
    ReceiveStatusBar* bar = frame->GetReceiveStatusBar();
    const HWND hwnd = static_cast<HWND>(bar->GetHWND());
    const wxRect gauge = bar->GetGauge()->GetRect();
    const wxRect cancel = bar->GetCancelButton()->GetRect();
    RECT client{};
    GetClientRect(hwnd, &client);
    const int grip = GetSystemMetrics(SM_CXVSCROLL);
    for (int field = 0; field < bar->GetFieldsCount(); ++field) {
      if (field == 1 || field == 2) continue;  // under the gauge and Cancel
      const NativeField native = Native(hwnd, field);
      SCOPED_TRACE(::testing::Message() << "field " << field << " \"" << Utf8(native.text) << "\" in "
                                        << native.rect.left << ".." << native.rect.right);
      EXPECT_EQ(wxString(native.text), bar->GetStatusText(field));
      int right = native.rect.right - kTextInsetRight;
      if (native.rect.left < gauge.x) right = std::min(right, gauge.x);
      if (native.rect.left < cancel.x) right = std::min(right, cancel.x);
      if (field == bar->GetFieldsCount() - 1) right = std::min<int>(right, client.right - grip);
      const int textRight = native.rect.left + kTextInsetLeft + NativeTextWidth(hwnd, native.text);
      EXPECT_LE(textRight, right) << "the text is cut";
      const wxString meant = field < static_cast<int>(full.size()) ? full[field] : wxString();
      if (meant.empty() || wxString(native.text) == meant) continue;
      const wxString shown(native.text);
      if (shown.empty()) {
        // Nothing shown: not even the shortest shortening would fit.
        const wxString least = ShortenInMiddle(meant, [](const wxString&) { return false; });
        EXPECT_GT(native.rect.left + kTextInsetLeft + NativeTextWidth(hwnd, least.ToStdWstring()), right)
            << "\"" << least.utf8_string() << "\" would fit";
        continue;
      }
      EXPECT_TRUE(shown.Contains(wxString(wxUniChar(0x2026))));
      EXPECT_TRUE(shown.StartsWith(meant.Left(4)));
      EXPECT_TRUE(shown.EndsWith(meant.Right(4)));
    }
  }

  AppContext context_;
  std::unique_ptr<wxLocale> locale_;
};

TEST_P(StatusTexts, EveryTextShowsWholeOrShortenedInTheMiddle) {
  const int width = std::get<1>(GetParam());
  context_.connection.portName = "COM5";
  context_.filesToOpen = {wxString(GRABIX_SOURCE_DIR) + "/tests/data/dump/sample-capture.txt"};
  auto* frame = new MainFrame(context_, "TRV Screendump Utility", wxPoint(10, 10),
                              width > 0 ? wxSize(width, 420) : wxDefaultSize);
  frame->Show();
  ReceiveStatusBar* bar = frame->GetReceiveStatusBar();
  // The files open once the window is up, and the message about them
  // replaces the connection line.
  const wxString connectionLine = bar->GetStatusText(0);
  ASSERT_TRUE(guitest::WaitFor(
      [&] { return dynamic_cast<ImageWindow*>(frame->GetActiveChild()) && bar->GetStatusText(0) != connectionLine; }, 10000));
  guitest::Pump(300);
  if (width > 0) {
    EXPECT_EQ(frame->GetSize().x, width);
  }
  ImageWindow* image = dynamic_cast<ImageWindow*>(frame->GetActiveChild());
  std::vector<wxString> full(bar->GetFieldsCount());
  full[frame->GetPictureInfoField()] = image->DescribeForStatus();
  full[frame->GetZoomField()] = image->GetCanvas()->GetZoomLabel();
  {
    SCOPED_TRACE("the message about the opened files");
    ExpectFieldsShowWhole(frame, full);
  }
  frame->ShowConnectionStatus();
  guitest::Pump(300);
  {
    SCOPED_TRACE("the connection line");
    ExpectFieldsShowWhole(frame, full);
    EXPECT_TRUE(bar->GetStatusText(0).StartsWith("8N1 115200 COM5 ")) << bar->GetStatusText(0);
  }
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndWidths, StatusTexts,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(560, 0)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           const int width = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param) == 1 ? "English" : "German") +
                                  (width > 0 ? std::to_string(width) + "px" : "AtItsOpeningSize");
                         });

}  // namespace
