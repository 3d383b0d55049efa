// The settings dialog run modally over pseudo-terminal ports: what it shows
// for the stored settings, what OK and Cancel leave in the record, and the
// About page of "-D 1".

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "awx/awx_page_dialog.h"
#include "awx/outbar.h"
#include "awx/outbar_item.h"
#include "serial/port_candidates.h"
#include "serial/serialport.h"
#include "settings/about_page.h"
#include "awx/awx_text_block.h"
#include "settings/connection_page.h"
#include "settings/picture_page.h"
#include "settings/settings_dialog.h"
#include "tests/common/gui_test.h"
#include "tests/common/test_files.h"
#include "tests/serial/fake_sysfs.h"
#include "tests/settings/pty_ports.h"

// Found by the test macros next to the record type.
bool operator==(const ConnectionSettings& a, const ConnectionSettings& b) {
  // Compares field by field. A field added to the record has to be added here and to the printer
  // below, or the tests would not notice when it changes.
  return a.portName == b.portName && a.baudRate == b.baudRate && a.olderModel == b.olderModel;
}
std::ostream& operator<<(std::ostream& os, const ConnectionSettings& s) {
  return os << "{" << s.portName.utf8_str() << ", " << s.baudRate << ", " << s.olderModel << "}";
}

namespace {

using DriveSettings = guitest::DriveModal<awxPageDialog>;

wxChoice* PortChoice(awxPageDialog* dlg) {
  // FindWindow searches all descendants of the dialog, so the control is found whichever page is
  // current. The cast gives null for a missing window or one of another class.
  return wxDynamicCast(dlg->FindWindow(ID_CONN_PORT), wxChoice);
}
wxCheckBox* ModelBox(awxPageDialog* dlg) {
  return wxDynamicCast(dlg->FindWindow(ID_CONN_MODEL), wxCheckBox);
}
std::vector<wxString> Items(wxChoice* choice) {
  // Copied to a vector so that one comparison covers number, order and text of the entries, and a
  // failure prints both lists.
  const wxArrayString s = choice->GetStrings();
  return {s.begin(), s.end()};
}


class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& p : ptys_) {
      p = std::make_unique<PtyPort>();
      ASSERT_TRUE(p->ok());
    }
    // Built after the terminals, since it takes their paths. From here on PortCandidates yields
    // these three, not the ports of the machine running the test.
    scope_ = std::make_unique<CandidatesScope>(
        std::vector<wxString>{Pty(0), Pty(1), Pty(2)});
    // Held by a bare pointer: wx top-level windows are not deleted by their creator, and TearDown
    // destroys this one with the others.
    frame_ = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(50, 50), wxSize(600, 500));
    frame_->Show();
  }
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  const wxString& Pty(int i) const { return ptys_[i]->path(); }

  // Runs the dialog; `drive` looks at it, may change it, and ends it.
  bool Run(ConnectionSettings& settings, bool editable,
           const std::function<int(awxPageDialog*)>& drive, PictureSettings* pictures = nullptr) {
    bool result = false;
    wxTEST_DIALOG(result = ShowSettingsDialog(frame_, settings, editable, aboutPage_,
                                              PortCandidates(wxEmptyString), pictures),
                  DriveSettings([&](awxPageDialog* dlg) {
                    EXPECT_EQ(dlg->GetTitle(), "Settings Dialog");
                    EXPECT_EQ(dlg->GetParent(), frame_);
                    return drive(dlg);
                  }));
    return result;
  }

  std::unique_ptr<PtyPort> ptys_[3];
  // Declared after `ptys_` and so destroyed first: the candidate list is withdrawn before the
  // terminals it names are closed.
  std::unique_ptr<CandidatesScope> scope_;
  // Read by Run on each call, so a test that wants the About page sets it beforehand.
  bool aboutPage_ = false;
  wxFrame* frame_ = nullptr;
};

TEST_F(SettingsDialogTest, ShowsTheStoredPortWhenTheSearchFindsIt) {
  // The second of three ports is stored, so a dialog that merely selected the first entry would
  // fail.
  ConnectionSettings settings{Pty(1), 38400, true};
  const ConnectionSettings before = settings;
  const bool ok = Run(settings, true, [&](awxPageDialog* dlg) {
    EXPECT_EQ(dlg->GetPageCount(), 1);
    EXPECT_EQ(dlg->GetCurrentPage(), 0);
    EXPECT_EQ(dlg->GetHeadlineControl()->GetLabel(), "Connection settings");
    EXPECT_EQ(dlg->GetOutBar()->GetSelectedItem()->GetItemLabel(), "Connection");
    EXPECT_TRUE(dlg->GetPage(0)->IsThisEnabled());
    EXPECT_EQ(Items(PortChoice(dlg)), (std::vector<wxString>{Pty(0), Pty(1), Pty(2)}));
    EXPECT_EQ(PortChoice(dlg)->GetStringSelection(), Pty(1));
    EXPECT_TRUE(ModelBox(dlg)->GetValue());
    // The list is wide enough for its entries, and nothing needs a note.
    EXPECT_GE(PortChoice(dlg)->GetSize().x, PortChoice(dlg)->GetTextExtent(Pty(1)).x + 20);
    EXPECT_FALSE(dlg->FindWindow(ID_CONN_NOTE)->IsShown());
    // Return presses OK.
    auto* ok = wxDynamicCast(dlg->FindWindow(wxID_OK), wxButton);
    EXPECT_TRUE(ok && dlg->GetDefaultItem() == ok);
    return wxID_OK;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(settings, before);
}

TEST_F(SettingsDialogTest, OkStoresTheFirstPortFoundWhenTheStoredOneIsMissing) {
  // No candidate has this name, so the choice falls back to entry 0. Accepting the dialog
  // unchanged then replaces "com1" in the record with Pty(0).
  ConnectionSettings settings{"com1", 115200, false};
  const bool ok = Run(settings, true, [&](awxPageDialog* dlg) {
    EXPECT_EQ(PortChoice(dlg)->GetStringSelection(), Pty(0));
    EXPECT_FALSE(ModelBox(dlg)->GetValue());
    return wxID_OK;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(settings, (ConnectionSettings{Pty(0), 115200, false}));
}

TEST_F(SettingsDialogTest, OkStoresAnEmptyNameWhenNoPortIsFree) {
  // Replaces the fixture's three candidates for the length of this test.
  CandidatesScope none({"/dev/pts/no-such-terminal"});
  // The stored terminal exists but is no longer a candidate, so it is not offered either. OK then
  // overwrites its name with an empty one, while baud rate and model stay.
  ConnectionSettings settings{Pty(2), 115200, true};
  const bool ok = Run(settings, true, [&](awxPageDialog* dlg) {
    EXPECT_EQ(PortChoice(dlg)->GetCount(), 0u);
    EXPECT_EQ(PortChoice(dlg)->GetSelection(), wxNOT_FOUND);
    // The page says so instead of showing an empty list without a word.
    wxWindow* note = dlg->FindWindow(ID_CONN_NOTE);
    EXPECT_TRUE(note->IsShown());
    EXPECT_TRUE(note->GetLabel().StartsWith("No free serial port was found.")) << note->GetLabel();
    return wxID_OK;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(settings, (ConnectionSettings{"", 115200, true}));
}

TEST_F(SettingsDialogTest, OkReturnsTheEditedValuesAndKeepsTheBaudRate) {
  // The driver leaves the baud rate alone, so 38400 has to come through OK unchanged beside the
  // two edited fields.
  ConnectionSettings settings{Pty(0), 38400, false};
  const bool ok = Run(settings, true, [&](awxPageDialog* dlg) {
    PortChoice(dlg)->SetSelection(2);
    ModelBox(dlg)->SetValue(true);
    return wxID_OK;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(settings, (ConnectionSettings{Pty(2), 38400, true}));
}

TEST_F(SettingsDialogTest, CancelLeavesEveryFieldAsItWasAfterChanges) {
  for (int answer : {wxID_CANCEL, wxID_CLOSE}) {
    SCOPED_TRACE(answer);
    ConnectionSettings settings{Pty(1), 115200, true};
    const ConnectionSettings before = settings;
    const bool ok = Run(settings, true, [&](awxPageDialog* dlg) {
      // Both edits differ from the stored values, Pty(1) to Pty(0) and true to false, so a write
      // that slipped through would show in the comparison.
      PortChoice(dlg)->SetSelection(0);
      ModelBox(dlg)->SetValue(false);
      return answer;  // Cancel, or a run that ended otherwise
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(settings, before);
  }
}

TEST_F(SettingsDialogTest, AnOpenPortDisablesThePageAndShowsJustTheStoredName) {
  // The program holds its port open, so the search cannot find it.
  wxSerialPort held;
  ASSERT_EQ(held.Open(Pty(1).utf8_str(), nullptr), SERIAL_OPEN_OK);
  ConnectionSettings settings{Pty(1), 38400, true};
  const ConnectionSettings before = settings;
  const bool ok = Run(settings, false, [&](awxPageDialog* dlg) {
    // IsThisEnabled gives the page's own state. IsEnabled, asked of the controls below, also takes
    // the parents into account, so disabling the page is enough to make both report false.
    EXPECT_FALSE(dlg->GetPage(0)->IsThisEnabled());
    EXPECT_FALSE(PortChoice(dlg)->IsEnabled());
    EXPECT_FALSE(ModelBox(dlg)->IsEnabled());
    // Three candidates are in force, yet the list has one entry: with `editable` false it is
    // filled from the record and not from a search.
    EXPECT_EQ(Items(PortChoice(dlg)), (std::vector<wxString>{Pty(1)}));
    EXPECT_EQ(PortChoice(dlg)->GetSelection(), 0);
    EXPECT_TRUE(ModelBox(dlg)->GetValue());
    // The greyed page says why.
    wxWindow* note = dlg->FindWindow(ID_CONN_NOTE);
    EXPECT_TRUE(note->IsShown());
    wxString said = note->GetLabel();
    said.Replace("\n", " ");  // wrapped to the page
    EXPECT_EQ(said, "The connection is open: close it to choose another port or model.");
    return wxID_OK;
  });
  // OK counts as accepted on a disabled page too. The record stays equal because the sole entry is
  // the stored name.
  EXPECT_TRUE(ok);
  EXPECT_EQ(settings, before);
}

TEST_F(SettingsDialogTest, AboutPageOnlyWithOptionValueOne) {
  for (int32_t value : {0, 2, 1}) {
    SCOPED_TRACE(value);
    // The test itself turns the option value into the flag: 0 and 2 run without the About page, 1
    // with it.
    aboutPage_ = value == 1;
    ConnectionSettings settings;
    Run(settings, true, [&](awxPageDialog* dlg) {
      EXPECT_EQ(dlg->GetPageCount(), value == 1 ? 2 : 1);
      EXPECT_EQ(dlg->GetCurrentPage(), 0);  // Connection is selected, also when About follows
      EXPECT_TRUE(dlg->GetPage(0)->IsShown());
      if (value == 1) {
        EXPECT_NE(dynamic_cast<AboutPage*>(dlg->GetPage(1)), nullptr);
        EXPECT_FALSE(dlg->GetPage(1)->IsShown());
        // Entries in the bar take their ids from the page index, counted up from kFirstPageId, so
        // page 1 has kFirstPageId + 1.
        auto* entry = dynamic_cast<wxOutBarItem*>(dlg->FindWindow(awxPageDialog::kFirstPageId + 1));
        EXPECT_EQ(entry->GetItemLabel(), "About");
        // Pages are selected by the label of their bar entry, "About", which differs from the
        // headline "About grabix" checked next.
        dlg->SelectPage("About");
        EXPECT_EQ(dlg->GetHeadlineControl()->GetLabel(), "About grabix");
        auto* text = dynamic_cast<awxTextBlock*>(dlg->FindWindow(ID_ABOUT_TEXT));
        EXPECT_TRUE(text->GetLabel().StartsWith("This is a test for automatically line wrapping!"));
        EXPECT_EQ(text->GetSize().y, 120);
        EXPECT_NE(wxDynamicCast(dlg->FindWindow(ID_ABOUT_LINE), wxStaticLine), nullptr);
      }
      return wxID_CANCEL;
    });
  }
}

TEST_F(SettingsDialogTest, ConnectionPageControlsAndLayout) {
  ConnectionSettings settings;
  Run(settings, true, [&](awxPageDialog* dlg) -> int {
    wxWindow* page = dlg->GetPage(0);
    EXPECT_EQ(page->GetName(), "panel");
    auto* hint = dynamic_cast<awxTextBlock*>(dlg->FindWindow(ID_CONN_HINT));
    auto* modelHint = dynamic_cast<awxTextBlock*>(dlg->FindWindow(ID_CONN_MODEL_HINT));
    auto* picture = wxDynamicCast(dlg->FindWindow(ID_CONN_PICTURE), wxStaticBitmap);
    auto* label = wxDynamicCast(dlg->FindWindow(ID_CONN_PORT_LABEL), wxStaticText);
    // The ASSERT macros return without a value and cannot be used in a lambda that returns int.
    // Recording the failure and leaving by hand keeps the null pointers from being used below.
    if (!(hint && modelHint && picture && label)) {
      ADD_FAILURE() << "a control of the Connection page is missing";
      return wxID_CANCEL;
    }
    EXPECT_EQ(hint->GetName(), "textBlock");
    EXPECT_EQ(label->GetLabel(), "Serial Port");
    EXPECT_EQ(ModelBox(dlg)->GetLabel(), "TRV-S");
    EXPECT_EQ(ModelBox(dlg)->GetToolTipText(), "Enable this, if you use a TRV-S");

    // Shown for real, the hint wraps at its line feed and every row lies
    // inside the page area.
    dlg->Move(100, 100);
    // The modal run is answered without showing the dialog, and the text blocks need a real window
    // to be laid out in. WaitFor then waits until both report their layout done.
    dlg->Show();
    EXPECT_TRUE(guitest::WaitFor([&] { return hint->IsLaidOut() && modelHint->IsLaidOut(); }));
    EXPECT_EQ(std::vector<wxString>(hint->GetLines().begin(), hint->GetLines().end()),
              (std::vector<wxString>{"The TRV Print/Log Destination has to set as:",
                                     "ComA: GRABIX and 115200 Baud!"}));
    const wxSize area = dlg->GetPageParent()->GetClientSize();
    for (wxWindow* w : page->GetChildren()) {
      const wxRect r = w->GetRect();
      EXPECT_LE(r.GetRight(), area.x) << w->GetName();
      EXPECT_LE(r.GetBottom(), area.y) << w->GetName();
    }
    // The port label, the choice and the checkbox share one row, centred
    // on the same line.
    const wxRect choice = PortChoice(dlg)->GetRect();
    // Compares centres, not tops, as the controls may differ in height. Two pixels are allowed for
    // rounding: a label at 10 with height 17 has its centre at 18.5, a choice at 4 with height 30
    // at 19.
    EXPECT_NEAR(label->GetRect().GetTop() + label->GetRect().height / 2.0,
                choice.y + choice.height / 2.0, 2);
    EXPECT_GT(choice.y, hint->GetRect().GetBottom());
    // The test showed the dialog itself, outside the modal run, so it also hides it again.
    dlg->Hide();
    return wxID_CANCEL;
  });
}

// The pixels of `rect` (client coordinates of `window`) as the screen shows
// them.
wxImage ScreenPixels(wxWindow* window, const wxRect& rect) {
  wxBitmap bitmap(rect.GetSize(), 24);
  wxMemoryDC memory(bitmap);
  wxScreenDC screen;
  const wxPoint at = window->ClientToScreen(rect.GetPosition());
  memory.Blit(0, 0, rect.width, rect.height, &screen, at.x, at.y);
  memory.SelectObject(wxNullBitmap);
  return bitmap.ConvertToImage();
}

// How many pixels of `image` stand out from `background` as text does.
int InkPixels(const wxImage& image, const wxColour& background) {
  int ink = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      const int d = std::abs(image.GetRed(x, y) - background.Red()) +
                    std::abs(image.GetGreen(x, y) - background.Green()) +
                    std::abs(image.GetBlue(x, y) - background.Blue());
      if (d > 90) ++ink;
    }
  }
  return ink;
}

// The page's note is on the screen, not just shown: it has a height, lies
// inside the page, the page inside the page area and the dialog, and its
// rectangle on the screen holds the ink of its text on the page's
// background; the buttons stay below it.
void ExpectNoteOnTheScreen(awxPageDialog* dlg, const char* starts) {
  wxWindow* page = dlg->GetPage(0);
  auto* note = wxDynamicCast(dlg->FindWindow(ID_CONN_NOTE), wxStaticText);
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->GetLabel().StartsWith(starts)) << note->GetLabel();
  dlg->Move(60, 60);
  dlg->Show();
  ASSERT_TRUE(guitest::WaitFor([&] { return note->IsShownOnScreen(); }));
  guitest::Pump(300);  // painted

  const wxRect rect = note->GetRect();
  EXPECT_GT(rect.height, note->GetCharHeight()) << "the note is laid out without room";
  EXPECT_TRUE(wxRect(page->GetClientSize()).Contains(rect))
      << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height << " on a page of "
      << page->GetClientSize().x << "x" << page->GetClientSize().y;
  EXPECT_TRUE(wxRect(dlg->GetPageParent()->GetClientSize()).Contains(page->GetRect()));
  const wxRect onScreen(note->ClientToScreen(wxPoint(0, 0)), rect.GetSize());
  EXPECT_TRUE(dlg->GetScreenRect().Contains(onScreen));
  EXPECT_GT(dlg->FindWindow(wxID_OK)->GetScreenRect().y, onScreen.GetBottom());
  if (rect.IsEmpty()) return;
  const wxImage pixels = ScreenPixels(note, wxRect(rect.GetSize()));
  const int ink = InkPixels(pixels, page->GetBackgroundColour());
  // Text is mostly the background between its strokes.
  EXPECT_GT(ink, 40) << "the note's text is not on the screen";
  EXPECT_LT(ink, rect.width * rect.height / 3) << "the note's rectangle is not the page's";
}

// Both notes, in the dialog alone and with the pages the program gives it.
TEST_F(SettingsDialogTest, TheNoteOfNoFreePortIsOnTheScreen) {
  CandidatesScope none({"/dev/pts/no-such-terminal"});
  for (bool allPages : {false, true}) {
    SCOPED_TRACE(allPages ? "all pages" : "Connection page alone");
    aboutPage_ = allPages;
    PictureSettings pictures;
    ConnectionSettings settings{Pty(1), 115200, false};
    Run(settings, true, [&](awxPageDialog* dlg) {
      ExpectNoteOnTheScreen(dlg, "No free serial port was found.");
      dlg->Hide();
      return wxID_CANCEL;
    }, allPages ? &pictures : nullptr);
  }
}

TEST_F(SettingsDialogTest, TheNoteOfAnOpenPortIsOnTheScreen) {
  wxSerialPort held;
  ASSERT_EQ(held.Open(Pty(1).utf8_str(), nullptr), SERIAL_OPEN_OK);
  for (bool allPages : {false, true}) {
    SCOPED_TRACE(allPages ? "all pages" : "Connection page alone");
    aboutPage_ = allPages;
    PictureSettings pictures;
    ConnectionSettings settings{Pty(1), 115200, false};
    Run(settings, false, [&](awxPageDialog* dlg) {
      ExpectNoteOnTheScreen(dlg, "The connection is open:");
      dlg->Hide();
      return wxID_CANCEL;
    }, allPages ? &pictures : nullptr);
  }
}

TEST(ConnectionPicture, MaskColourIsTransparent) {
  const wxBitmap picture = ConnectionPicture(0);
  ASSERT_TRUE(picture.IsOk());
  EXPECT_EQ(picture.GetSize(), wxSize(48, 48));
  ASSERT_NE(picture.GetMask(), nullptr);
  // Single pixels can be asked about in a wxImage but not in a wxBitmap; the conversion carries
  // the mask along.
  const wxImage image = picture.ConvertToImage();
  ASSERT_TRUE(image.HasMask());
  // The corner is background, the middle is drawn.
  EXPECT_TRUE(image.IsTransparent(0, 0));
  EXPECT_FALSE(image.IsTransparent(10, 20));
  EXPECT_FALSE(image.IsTransparent(38, 15));
  // An index with no picture, beyond the end or negative, yields an invalid bitmap that callers
  // can test with IsOk.
  EXPECT_FALSE(ConnectionPicture(1).IsOk());
  EXPECT_FALSE(ConnectionPicture(-1).IsOk());
}

// A USB adapter is listed with what it is (from sysfs and its by-id name);
// the entry still stands for the device path. The tree is the test's own,
// its ttyUSB0 a link to a pseudo-terminal.
TEST_F(SettingsDialogTest, AdaptersAreListedWithWhatTheyAre) {
  testfiles::ScopedTempDir dir("grabix-sysfs");
  fakesysfs::Build(dir.path(), Pty(0).ToStdString());
  // The candidate is the link inside the test's tree, not the terminal behind it, and this very
  // path must come back in the record.
  const wxString adapter = wxString::FromUTF8(dir.path() + "/dev/ttyUSB0");
  CandidatesScope candidates({adapter, Pty(1)});
  // This root is set outside the fixture, so TearDown does not undo it; the test resets it after
  // the run, before other tests list their ports.
  SetPortDescriptionRoot(dir.path());
  ConnectionSettings settings{Pty(1), 115200, false};
  const bool ok = Run(settings, true, [&](awxPageDialog* dlg) {
    // The first entry is the path, an em dash written as its UTF-8 bytes, the sysfs description
    // and the by-id name. Pty(1) has no description and stays a bare path.
    EXPECT_EQ(Items(PortChoice(dlg)),
              (std::vector<wxString>{
                  adapter + wxString::FromUTF8(" \xe2\x80\x94 ") +
                      "FTDI FT232R USB UART (A50285BI), "
                      "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                  Pty(1)}));
    // The stored port is matched by device path and found as the second entry, so this is not the
    // fallback to entry 0.
    EXPECT_EQ(PortChoice(dlg)->GetSelection(), 1);  // the stored port
    EXPECT_GE(PortChoice(dlg)->GetSize().x, PortChoice(dlg)->GetTextExtent(Items(PortChoice(dlg))[0]).x);
    PortChoice(dlg)->SetSelection(0);
    return wxID_OK;
  });
  SetPortDescriptionRoot("");
  EXPECT_TRUE(ok);
  // The text shown for the entry was much longer; what OK stores is the path alone.
  EXPECT_EQ(settings.portName, adapter);
}

}  // namespace

namespace {

// The message OK shows for values that cannot be used.
class RefusalMessage : public wxExpectModalBase<wxMessageDialog, RefusalMessage> {
 public:
  // OnInvoked is const and cannot set a member, so it reports through this pointer. The bool must
  // outlive the expectation.
  explicit RefusalMessage(bool* seen) : seen_(seen) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), "unknown field {x}");
    *seen_ = true;
    return wxID_OK;
  }

 private:
  bool* seen_;
};

// With the picture settings the dialog has a Pictures page after the
// Connection page (before the About page), editable also while the port is
// open; OK writes it back, Cancel leaves it alone, and the page names what
// keeps its values from being used.
TEST_F(SettingsDialogTest, PicturesPage) {
  aboutPage_ = true;
  const NameTemplateCheck check = [](const wxString& t) {
    return t.Contains("{x}") ? wxString("unknown field {x}") : wxString();
  };
  // OK makes the auto-save folder: one of the test's own.
  testfiles::ScopedTempDir dir("grabix-pictures-page");
  const wxString other = wxString::FromUTF8(dir.path() + "/other");
  PictureSettings pictures;
  pictures.folder = "/tmp/pictures";
  pictures.nameTemplate = "trv-{n}";
  pictures.format = PictureFileFormat::kBmp;

  for (const int answer : {wxID_CANCEL, wxID_OK}) {
    SCOPED_TRACE(answer == wxID_OK ? "OK" : "Cancel");
    ConnectionSettings settings{Pty(0), 115200, false};
    PictureSettings edited = pictures;
    bool result = false;
    bool refusedOk = false;
    wxTEST_DIALOG(
        result = ShowSettingsDialog(frame_, settings, false, aboutPage_,
                                    PortCandidates(wxEmptyString), &edited, check),
        DriveSettings([&](awxPageDialog* dlg) -> int {
          EXPECT_EQ(dlg->GetPageCount(), 3);
          dlg->SelectPage("Pictures");
          EXPECT_EQ(dlg->GetCurrentPage(), 1);
          EXPECT_EQ(dlg->GetHeadlineControl()->GetLabel(), "Saving pictures");
          auto* page = dynamic_cast<PicturePage*>(dlg->GetPage(1));
          EXPECT_NE(page, nullptr);
          if (!page) return wxID_CANCEL;
          EXPECT_FALSE(dlg->GetPage(0)->IsThisEnabled());  // the port is open
          EXPECT_TRUE(page->IsEnabled());
          auto* autoSave = wxDynamicCast(page->FindWindow(ID_PICT_AUTOSAVE), wxCheckBox);
          auto* folder = wxDynamicCast(page->FindWindow(ID_PICT_FOLDER), wxTextCtrl);
          auto* nameTemplate = wxDynamicCast(page->FindWindow(ID_PICT_TEMPLATE), wxTextCtrl);
          auto* format = wxDynamicCast(page->FindWindow(ID_PICT_FORMAT), wxChoice);
          auto* keep = wxDynamicCast(page->FindWindow(ID_PICT_KEEP), wxSpinCtrl);
          EXPECT_TRUE(page->FindWindow(ID_PICT_BROWSE) != nullptr);
          EXPECT_EQ(keep->GetValue(), 0);  // no limit without auto-save
          EXPECT_EQ(keep->GetMax(), kKeepAtMostHighest);
          EXPECT_FALSE(autoSave->GetValue());
          EXPECT_EQ(folder->GetValue(), "/tmp/pictures");
          EXPECT_EQ(nameTemplate->GetValue(), "trv-{n}");
          EXPECT_EQ(format->GetSelection(), 1);
          EXPECT_EQ(format->GetCount(), 3u);
          EXPECT_TRUE(format->GetString(0).StartsWith("PNG"));
          EXPECT_EQ(page->Problem(), "");

          autoSave->SetValue(true);
          // As a click on the box sends it: the limit nobody chose follows.
          wxCommandEvent click(wxEVT_CHECKBOX, ID_PICT_AUTOSAVE);
          click.SetInt(1);
          click.SetEventObject(autoSave);
          autoSave->GetEventHandler()->ProcessEvent(click);
          EXPECT_EQ(keep->GetValue(), kKeepAtMostWithAutoSave);
          folder->ChangeValue("");
          EXPECT_TRUE(page->Problem().Contains("folder")) << page->Problem();
          folder->ChangeValue("  " + other + " ");
          nameTemplate->ChangeValue("a-{x}");
          EXPECT_EQ(page->Problem(), "unknown field {x}");
          // With that template OK says why and ends nothing (a message box, no
          // EndModal).
          wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
          ok.SetEventObject(dlg->FindWindow(wxID_OK));
          dlg->GetEventHandler()->ProcessEvent(ok);
          EXPECT_TRUE(refusedOk);
          nameTemplate->ChangeValue("scope-{n:4}");
          EXPECT_EQ(page->Problem(), "");
          format->SetSelection(2);
          return answer;
        }),
        RefusalMessage(&refusedOk));
    EXPECT_EQ(result, answer == wxID_OK);
    if (answer == wxID_OK) {
      EXPECT_TRUE(edited.autoSave);
      EXPECT_EQ(edited.folder, other);
      EXPECT_EQ(edited.nameTemplate, "scope-{n:4}");
      EXPECT_EQ(edited.format, PictureFileFormat::kJpeg);
      EXPECT_FALSE(edited.keepAtMost.has_value());  // still the one auto-save gives
      EXPECT_EQ(edited.KeepAtMost(), kKeepAtMostWithAutoSave);
    } else {
      EXPECT_FALSE(edited.autoSave);
      EXPECT_EQ(edited.folder, pictures.folder);
      EXPECT_EQ(edited.nameTemplate, pictures.nameTemplate);
      EXPECT_EQ(edited.format, pictures.format);
    }
  }
}

// The message OK shows when the auto-save folder cannot be made.
class FolderRefusal : public wxExpectModalBase<wxMessageDialog, FolderRefusal> {
 public:
  FolderRefusal(const wxString& folder, wxString* said) : folder_(folder), said_(said) {}

 protected:
  int OnInvoked(wxMessageDialog* dialog) const override {
    *said_ = dialog->GetMessage();
    return wxID_OK;
  }
  wxString GetDefaultDescription() const override { return "refusal for " + folder_; }

 private:
  wxString folder_;
  wxString* said_;
};

// OK makes a missing auto-save folder with the folders above it, and the
// dialog ends; a folder that cannot be made (below a regular file) keeps the
// dialog open and says which folder and why. Auto-save off makes nothing.
TEST_F(SettingsDialogTest, OkMakesTheAutoSaveFolder) {
  testfiles::ScopedTempDir dir("grabix-auto-save-folder");
  const std::string file = dir.path() + "/a-file";
  ASSERT_EQ(std::system(("echo x > '" + file + "'").c_str()), 0);
  const struct {
    const char* name;
    bool autoSave;
    std::string folder;
    bool made;   // the folder is there afterwards
    bool ends;   // OK ends the dialog
  } cases[] = {
      {"missing, three deep", true, dir.path() + "/pictures/2027/scope", true, true},
      {"there already", true, dir.path(), true, true},
      {"below a regular file", true, file + "/pictures", false, false},
      {"auto-save off", false, dir.path() + "/unused/folder", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const wxString folder = wxString::FromUTF8(c.folder);
    ConnectionSettings settings{Pty(0), 115200, false};
    PictureSettings pictures;
    pictures.autoSave = c.autoSave;
    pictures.folder = folder;
    bool ended = false;
    wxString said;
    auto drive = [&](awxPageDialog* dlg) {
      dlg->SelectPage("Pictures");
      dlg->Show();
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(dlg->FindWindow(wxID_OK));
      dlg->GetEventHandler()->ProcessEvent(ok);
      // Outside a modal run an accepted OK hides the dialog.
      ended = !dlg->IsShown();
      dlg->Hide();
      return ended ? wxID_OK : wxID_CANCEL;
    };
    bool result = false;
    if (c.ends) {
      wxTEST_DIALOG(result = ShowSettingsDialog(frame_, settings, true, false,
                                                PortCandidates(wxEmptyString), &pictures),
                    DriveSettings(drive));
    } else {
      wxTEST_DIALOG(result = ShowSettingsDialog(frame_, settings, true, false,
                                                PortCandidates(wxEmptyString), &pictures),
                    DriveSettings(drive), FolderRefusal(folder, &said));
      EXPECT_TRUE(said.Contains(folder)) << said;
      EXPECT_TRUE(said.Contains("Not a directory")) << said;
    }
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(result, c.ends);
    struct stat st {};
    const bool there = stat(c.folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    EXPECT_EQ(there, c.made);
  }
}

// "Keep at most N pictures open" on the page: a limit nobody chose shows the
// one auto-save gives and follows the auto-save box; one the user typed stays
// as typed, whatever the box then says, and goes back as chosen.
TEST_F(SettingsDialogTest, PicturesPageKeepsAtMost) {
  const struct Case {
    const char* name;
    bool autoSave;
    std::optional<int32_t> keepAtMost;  // given to the page
    int shown;                          // what the page shows
    int typed;                          // what the user types then (-1: nothing)
    bool toggleAutoSave;                // then clicks the auto-save box
    int shownAfter;
    std::optional<int32_t> back;        // what the page gives back
  } cases[] = {
      {"unchosen, auto-save on", true, std::nullopt, kKeepAtMostWithAutoSave, -1, false,
       kKeepAtMostWithAutoSave, std::nullopt},
      {"unchosen follows the box", true, std::nullopt, kKeepAtMostWithAutoSave, -1, true, 0,
       std::nullopt},
      {"chosen stays", true, 7, 7, -1, true, 7, 7},
      {"chosen 0 is no limit", true, 0, 0, -1, false, 0, 0},
      {"typed, then the box", false, std::nullopt, 0, 250, true, 250, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* page = new PicturePage(frame_, wxID_ANY, {});
    PictureSettings settings;
    settings.autoSave = c.autoSave;
    settings.keepAtMost = c.keepAtMost;
    page->SetSettings(settings);
    auto* keep = wxDynamicCast(page->FindWindow(ID_PICT_KEEP), wxSpinCtrl);
    auto* autoSave = wxDynamicCast(page->FindWindow(ID_PICT_AUTOSAVE), wxCheckBox);
    ASSERT_TRUE(keep && autoSave);
    EXPECT_EQ(keep->GetValue(), c.shown);
    if (c.typed >= 0) keep->SetValue(c.typed);
    if (c.toggleAutoSave) {
      autoSave->SetValue(!autoSave->GetValue());
      wxCommandEvent click(wxEVT_CHECKBOX, ID_PICT_AUTOSAVE);
      click.SetInt(autoSave->GetValue() ? 1 : 0);
      click.SetEventObject(autoSave);
      autoSave->GetEventHandler()->ProcessEvent(click);
    }
    EXPECT_EQ(keep->GetValue(), c.shownAfter);
    PictureSettings back;
    page->GetSettings(back);
    EXPECT_EQ(back.keepAtMost, c.back);
    page->Destroy();
  }
}

}  // namespace
