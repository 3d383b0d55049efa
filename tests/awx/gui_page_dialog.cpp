// The paged dialog with real windows: button rows, adding and selecting
// pages, page switching by real clicks in the icon bar, Apply/Help
// forwarding, and how the modal run ends.

#include <gtest/gtest.h>

#include <functional>

#include <wx/choice.h>
#include <wx/uiaction.h>

#include "awx/awx_page_dialog.h"
#include "awx/outbar.h"
#include "awx/outbar_item.h"
#include "tests/common/gui_test.h"

#include "resources/settings/about_icon.xpm"
#include "resources/settings/connection_icon.xpm"

namespace {

// A page that counts the Apply and Help calls it receives.
class CountingPage : public awxPage {
 public:
  // The default size matches the page size the tests hand to the dialog, so adding this page does
  // not widen the page area.
  CountingPage(wxWindow* parent) : awxPage(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 200)) {}
  // Keeps the id of the event as well as the count, so a test can tell that the button's own event
  // was handed on. OnHelp shares lastId, so check it before the next button is pressed.
  void OnApply(wxCommandEvent& e) override {
    ++applied;
    lastId = e.GetId();
  }
  void OnHelp(wxCommandEvent& e) override {
    ++helped;
    lastId = e.GetId();
  }
  int applied = 0;
  int helped = 0;
  int lastId = 0;
};

// The dialog as a modal run would see it, for driving the toolkit's own
// OK/Cancel/Escape/close handling without a nested modal loop: the toolkit
// ends a modal dialog through EndModal, which records the code here.
class ProbeDialog : public awxPageDialog {
 public:
  using awxPageDialog::awxPageDialog;
  // The toolkit's closing code asks this to choose between EndModal and merely hiding the dialog.
  // Answering from the flag steers it into the override below although no modal loop is running.
  bool IsModal() const override { return modal; }
  // Does not call the base version, because no real modal loop was started that it could end.
  // Clearing the flag is what RunAsModal waits for, so the code has to be stored along with it.
  void EndModal(int code) override {
    endCode = code;
    modal = false;
    Hide();
  }
  bool modal = false;
  int endCode = 0;
};

using guitest::DriveModal;

class PageDialogTest : public ::testing::Test {
 protected:
  // Runs after the test body has returned, when the dialogs that live on its stack are already
  // destroyed.
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  // The rectangle is relative to the window's parent. A missing control gives an empty rectangle
  // instead of a crash, which is why callers assert IsEmpty before they compare positions.
  static wxRect Rect(wxWindow* dlg, int id) {
    wxWindow* w = dlg->FindWindow(id);
    return w ? w->GetRect() : wxRect();
  }

  // Takes screen coordinates, so callers convert with ClientToScreen first. The ASSERT needs a
  // void function and leaves only this one: after a failed pointer move no click is sent and the
  // caller carries on.
  static void ClickAt(const wxPoint& screen) {
    wxUIActionSimulator sim;
    ASSERT_TRUE(guitest::MovePointerTo(sim, screen));
    sim.MouseClick();
  }

  // Entries carry consecutive window ids in the order the pages were added, starting at
  // kFirstPageId. An index without an entry, or a window of another type, gives null.
  static wxOutBarItem* Entry(awxPageDialog& dlg, int index) {
    return dynamic_cast<wxOutBarItem*>(dlg.FindWindow(awxPageDialog::kFirstPageId + index));
  }
};

TEST_F(PageDialogTest, ButtonRowWithoutOptionalButtons) {
  awxPageDialog dlg(nullptr, wxID_ANY, "Test", wxSize(400, 200), 0);
  EXPECT_EQ(dlg.FindWindow(wxID_APPLY), nullptr);
  EXPECT_EQ(dlg.FindWindow(wxID_HELP), nullptr);
  const wxRect ok = Rect(&dlg, wxID_OK), cancel = Rect(&dlg, wxID_CANCEL);
  ASSERT_FALSE(ok.IsEmpty());
  ASSERT_FALSE(cancel.IsEmpty());
  const int client = dlg.GetClientSize().x;
  // OK and Cancel side by side at the right end; the spacer takes the rest.
  EXPECT_EQ(ok.GetRight() + 1, cancel.x);
  // GetRight is the last column inside the rectangle, so one is added to get the first column
  // after it: a button at x 300 with width 80 has GetRight 379 and its neighbour starts at 380.
  // The row ends 8 pixels before the client edge.
  EXPECT_EQ(cancel.GetRight() + 1, client - 8);
  // Only a spacer that really stretches pushes OK this far right; without it the row would begin
  // near the left edge.
  EXPECT_GT(ok.x, client / 3);
  EXPECT_EQ(ok.y, cancel.y);
}

TEST_F(PageDialogTest, ButtonRowWithApplyAndHelp) {
  awxPageDialog dlg(nullptr, wxID_ANY, "Test", wxSize(400, 200), awxDLG_APPLY | awxDLG_HELP);
  const wxRect help = Rect(&dlg, wxID_HELP), apply = Rect(&dlg, wxID_APPLY);
  const wxRect ok = Rect(&dlg, wxID_OK), cancel = Rect(&dlg, wxID_CANCEL);
  ASSERT_FALSE(help.IsEmpty());
  ASSERT_FALSE(apply.IsEmpty());
  const int client = dlg.GetClientSize().x;
  EXPECT_EQ(help.x, 8);  // alone at the left end
  // The wide gap shows that the stretching space lies between Help and the other three buttons,
  // which touch each other.
  EXPECT_GT(apply.x - help.GetRight(), 100);
  EXPECT_EQ(apply.GetRight() + 1, ok.x);
  EXPECT_EQ(ok.GetRight() + 1, cancel.x);
  EXPECT_EQ(cancel.GetRight() + 1, client - 8);
  // The texts go through the catalog (untranslated here).
  EXPECT_EQ(dlg.FindWindow(wxID_APPLY)->GetLabel(), "Apply");
  EXPECT_EQ(dlg.FindWindow(wxID_HELP)->GetLabel(), "Help");
}

TEST_F(PageDialogTest, LayoutAroundThePageArea) {
  awxPageDialog dlg(nullptr, wxID_ANY, "Test", wxSize(400, 200), 0);
  EXPECT_EQ(dlg.GetName(), "dialog");
  // The size given to the constructor is that of the page area, not of the whole dialog.
  EXPECT_EQ(dlg.GetPageParent()->GetSize(), wxSize(400, 200));
  EXPECT_EQ(dlg.GetHeadlineControl()->GetLabel(), "Headline");
  EXPECT_EQ(dlg.GetHeadlineControl()->GetFont().GetPointSize(), 14);
  // The icon bar runs down the left side, the page area right of it, below
  // the headline.
  const wxRect bar = dlg.GetOutBar()->GetRect();
  const wxRect area = dlg.GetPageParent()->GetRect();
  const wxRect headline = dlg.GetHeadlineControl()->GetRect();
  EXPECT_EQ(bar.x, 8);
  EXPECT_EQ(bar.width, 120);
  EXPECT_GT(area.x, bar.GetRight());
  EXPECT_GT(area.y, headline.GetBottom());
  // The bar has to reach at least as far down as the page area, but may go further.
  EXPECT_GE(bar.GetBottom(), area.GetBottom());
  EXPECT_EQ(dlg.GetPageCount(), 0);
  EXPECT_EQ(dlg.GetPage(0), nullptr);
}

TEST_F(PageDialogTest, APageLargerThanThePageSizeWidensThePageArea) {
  awxPageDialog dlg(nullptr, wxID_ANY, "Test", wxSize(400, 200), 0);
  // Taken before any page is added, as the reference for both steps below.
  const wxSize before = dlg.GetSize();
  // 380x150 lies within 400x200 in both directions, so neither the area nor the dialog may change.
  auto* fits = new wxPanel(dlg.GetPageParent(), wxID_ANY, wxDefaultPosition, wxSize(380, 150));
  dlg.AddPage(connection_icon_xpm, "Fits", fits, nullptr);
  EXPECT_EQ(dlg.GetSize(), before);
  EXPECT_EQ(dlg.GetPageParent()->GetSize(), wxSize(400, 200));

  auto* wide = new wxPanel(dlg.GetPageParent(), wxID_ANY, wxDefaultPosition, wxSize(430, 190));
  dlg.AddPage(about_icon_xpm, "Wide", wide, nullptr);
  // Each direction grows on its own: the width rises from 400 to 430, while the height stays 200
  // because 190 already fits. The dialog widens by the same 30 pixels.
  EXPECT_EQ(dlg.GetPageParent()->GetSize(), wxSize(430, 200));
  EXPECT_EQ(dlg.GetSize().x, before.x + 30);
}

TEST_F(PageDialogTest, AddingAndSelectingPages) {
  awxPageDialog dlg(nullptr, wxID_ANY, "Test", wxSize(400, 200), 0);
  auto* first = new wxPanel(dlg.GetPageParent(), wxID_ANY, wxDefaultPosition, wxSize(400, 200));
  auto* second = new wxPanel(dlg.GetPageParent(), wxID_ANY, wxDefaultPosition, wxSize(400, 200));
  const wxString firstHeadline = "First page headline";
  ASSERT_TRUE(dlg.AddPage(connection_icon_xpm, "First", first, &firstHeadline));
  ASSERT_TRUE(dlg.AddPage(about_icon_xpm, "Second", second, nullptr));

  // Nothing selected yet: the newest page shows, the headline does not change.
  EXPECT_EQ(dlg.GetPageCount(), 2);
  EXPECT_FALSE(first->IsShown());
  EXPECT_TRUE(second->IsShown());
  EXPECT_EQ(dlg.GetOutBar()->GetSelectedItem(), Entry(dlg, 1));
  EXPECT_EQ(dlg.GetHeadlineControl()->GetLabel(), "Headline");
  EXPECT_EQ(Entry(dlg, 0)->GetItemLabel(), "First");

  dlg.SelectPage("First");
  EXPECT_TRUE(first->IsShown());
  EXPECT_FALSE(second->IsShown());
  EXPECT_EQ(dlg.GetCurrentPage(), 0);
  EXPECT_EQ(dlg.GetHeadlineControl()->GetLabel(), firstHeadline);
  EXPECT_EQ(dlg.GetOutBar()->GetSelectedItem(), Entry(dlg, 0));

  dlg.SelectPage("Second");  // null headline: the label stands in
  EXPECT_EQ(dlg.GetHeadlineControl()->GetLabel(), "Second");
  EXPECT_FALSE(first->IsShown());

  dlg.SelectPage("Third");  // unknown: nothing changes
  EXPECT_EQ(dlg.GetCurrentPage(), 1);
  EXPECT_TRUE(second->IsShown());
  EXPECT_EQ(dlg.GetHeadlineControl()->GetLabel(), "Second");

  EXPECT_EQ(dlg.GetPage(0), first);
  EXPECT_EQ(dlg.GetPage(1), second);
  // With two pages the valid indexes are 0 and 1; the first index past the end and a negative one
  // both give null.
  EXPECT_EQ(dlg.GetPage(2), nullptr);
  EXPECT_EQ(dlg.GetPage(-1), nullptr);
}

TEST_F(PageDialogTest, SeventeenthPageIsRefused) {
  awxPageDialog dlg(nullptr, wxID_ANY, "Test", wxSize(400, 200), 0);
  // Fills the dialog to its limit with indexes 0 to 15; each of these calls must still succeed.
  for (int i = 0; i < 16; ++i) {
    auto* page = new wxPanel(dlg.GetPageParent());
    ASSERT_TRUE(dlg.AddPage(about_icon_xpm, wxString::Format("Page %d", i), page, nullptr));
  }
  auto* extra = new wxPanel(dlg.GetPageParent());
  EXPECT_FALSE(dlg.AddPage(about_icon_xpm, "Page 16", extra, nullptr));
  EXPECT_EQ(dlg.GetPageCount(), 16);
  // A refusal must leave no trace: neither the page count nor the icon bar may grow, and no entry
  // may hold the id the seventeenth page would have had.
  EXPECT_EQ(dlg.GetOutBar()->GetItemCount(), 16);
  EXPECT_EQ(dlg.FindWindow(awxPageDialog::kFirstPageId + 16), nullptr);
  EXPECT_EQ(dlg.GetCurrentPage(), 15);
  EXPECT_TRUE(dlg.GetPage(15)->IsShown());
  // The refused page stays where the caller put it.
  EXPECT_EQ(extra->GetParent(), dlg.GetPageParent());
  EXPECT_TRUE(extra->IsShown());
}

TEST_F(PageDialogTest, RealClicksInTheIconBarSwitchPages) {
  awxPageDialog dlg(nullptr, wxID_ANY, "Test", wxSize(400, 200), 0);
  wxWindow* pages[3];
  for (int i = 0; i < 3; ++i) {
    pages[i] = new wxPanel(dlg.GetPageParent(), wxID_ANY, wxDefaultPosition, wxSize(400, 200));
    // This string dies at the end of each pass, yet its text is expected in the headline after the
    // clicks below, so the dialog cannot rely on the pointer staying valid.
    const wxString headline = wxString::Format("Headline %d", i);
    dlg.AddPage(i % 2 ? about_icon_xpm : connection_icon_xpm, wxString::Format("Page %d", i),
                pages[i], &headline);
  }
  // Starts on the last page, so that the first click, on entry 0, has a page to switch away from.
  dlg.SelectPage("Page 2");
  dlg.Move(100, 100);
  dlg.Show();
  // The click positions come from the entries' place on the screen, so the entries must be visible
  // and painted before the pointer is moved.
  ASSERT_TRUE(guitest::WaitFor([&] { return Entry(dlg, 0)->IsShownOnScreen(); }));
  ASSERT_TRUE(guitest::WaitRepainted({Entry(dlg, 0), Entry(dlg, 1), Entry(dlg, 2)}));

  // Each target differs from the page before it (2, then 0, 1, 0), so the wait below cannot
  // succeed on an old state. Page 0 comes twice to show that a page can be returned to.
  for (int target : {0, 1, 0}) {
    SCOPED_TRACE(target);
    ClickAt(Entry(dlg, target)->ClientToScreen(wxPoint(50, 30)));
    EXPECT_TRUE(guitest::WaitFor([&] { return dlg.GetCurrentPage() == target; }, 3000));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pages[i]->IsShown(), i == target) << "page " << i;
    EXPECT_EQ(dlg.GetHeadlineControl()->GetLabel(), wxString::Format("Headline %d", target));
    EXPECT_EQ(dlg.GetOutBar()->GetSelectedItem(), Entry(dlg, target));
  }
}

TEST_F(PageDialogTest, ChoiceEventsFromPageControlsDoNotSwitchPages) {
  awxPageDialog dlg(nullptr, wxID_ANY, "Test", wxSize(400, 200), 0);
  auto* first = new wxPanel(dlg.GetPageParent(), wxID_ANY, wxDefaultPosition, wxSize(400, 200));
  auto* second = new wxPanel(dlg.GetPageParent(), wxID_ANY, wxDefaultPosition, wxSize(400, 200));
  dlg.AddPage(connection_icon_xpm, "First", first, nullptr);
  dlg.AddPage(about_icon_xpm, "Second", second, nullptr);
  dlg.SelectPage("Second");

  // A port choice on the first page (id 10004) reports a selection; so does
  // one whose id happens to be just past the page ids.
  for (int id : {10004, awxPageDialog::kFirstPageId + 2, awxPageDialog::kFirstPageId - 1}) {
    SCOPED_TRACE(id);
    auto* choice = new wxChoice(first, id);
    // Command events travel up from the control through its parents, so this one can reach the
    // dialog just as a user's choice would. The dialog must not take its id for that of an icon
    // bar entry.
    wxCommandEvent event(wxEVT_CHOICE, id);
    event.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(dlg.GetCurrentPage(), 1);
    EXPECT_TRUE(second->IsShown());
    EXPECT_FALSE(first->IsShown());
  }
}

TEST_F(PageDialogTest, ApplyAndHelpReachTheCurrentPageOnly) {
  awxPageDialog dlg(nullptr, wxID_ANY, "Test", wxSize(400, 200), awxDLG_APPLY | awxDLG_HELP);
  auto* counting = new CountingPage(dlg.GetPageParent());
  auto* plain = new awxPage(dlg.GetPageParent(), wxID_ANY, wxDefaultPosition, wxSize(400, 200));
  auto* foreign = new wxPanel(dlg.GetPageParent(), wxID_ANY, wxDefaultPosition, wxSize(400, 200));
  dlg.AddPage(connection_icon_xpm, "Counting", counting, nullptr);
  dlg.AddPage(about_icon_xpm, "Plain", plain, nullptr);
  dlg.AddPage(about_icon_xpm, "Foreign", foreign, nullptr);
  dlg.SelectPage("Counting");
  dlg.Move(100, 100);
  dlg.Show();
  ASSERT_TRUE(guitest::WaitFor([&] { return dlg.FindWindow(wxID_APPLY)->IsShownOnScreen(); }));
  ASSERT_TRUE(guitest::WaitRepainted({&dlg}));
  // Every button press that reaches the dialog, handled or not.
  int presses = 0;
  // Handlers added with Bind run before those of the class's event table, so this one sees a press
  // first. Skip passes it on; without that call the dialog's own Apply and Help handling would not
  // run.
  dlg.Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
    ++presses;
    e.Skip();
  });

  // Looks up the button and its centre at each click, so the position is current even if the
  // layout has changed.
  auto click = [&](int id) {
    wxWindow* button = dlg.FindWindow(id);
    ClickAt(button->ClientToScreen(wxPoint(button->GetSize().x / 2, button->GetSize().y / 2)));
  };
  click(wxID_APPLY);
  ASSERT_TRUE(guitest::WaitFor([&] { return counting->applied == 1; }, 3000));
  EXPECT_EQ(counting->lastId, wxID_APPLY);
  click(wxID_HELP);
  ASSERT_TRUE(guitest::WaitFor([&] { return counting->helped == 1; }, 3000));
  EXPECT_EQ(counting->lastId, wxID_HELP);

  // Pages that keep the defaults, or are no awxPage at all, ignore both;
  // the dialog stays open on its page.
  for (const char* label : {"Plain", "Foreign"}) {
    SCOPED_TRACE(label);
    dlg.SelectPage(label);
    // Counting presses proves that both clicks arrived. Without it, a page that ignores the
    // buttons would look the same as a click that missed.
    const int before = presses;
    click(wxID_APPLY);
    click(wxID_HELP);
    ASSERT_TRUE(guitest::WaitFor([&] { return presses == before + 2; }, 3000));
    EXPECT_TRUE(dlg.IsShown());
    EXPECT_EQ(dlg.GetHeadlineControl()->GetLabel(), label);
  }
  // Still one each after the four presses made on the other pages, so none of those went to the
  // page that was current earlier.
  EXPECT_EQ(counting->applied, 1);
  EXPECT_EQ(counting->helped, 1);
}

// Shows the dialog as if modal, lets `act` end it, and returns the code the
// toolkit ended it with.
int RunAsModal(ProbeDialog* dlg, const std::function<void(ProbeDialog*)>& act) {
  // Must be set before `act` runs: otherwise the toolkit would only hide the dialog, EndModal
  // would not be called and endCode would stay 0.
  dlg->modal = true;
  dlg->Move(100, 100);
  dlg->Show();
  if (!guitest::WaitFor([&] { return dlg->FindWindow(wxID_OK)->IsShownOnScreen(); })) return -1;
  if (!guitest::WaitRepainted({dlg})) return -1;
  act(dlg);
  // The result of the wait is not needed, since the flag itself tells on the next line whether the
  // dialog ended. A dialog that never ended gives -1, which matches no expected code.
  guitest::WaitFor([&] { return !dlg->modal; }, 3000);
  return dlg->modal ? -1 : dlg->endCode;
}

TEST_F(PageDialogTest, ModalRunEndsWithOkOrCancel) {
  struct Case {
    const char* how;
    std::function<void(ProbeDialog*)> act;
    int expected;
  } cases[] = {
      {"OK button",
       [](ProbeDialog* d) {
         wxWindow* b = d->FindWindow(wxID_OK);
         ClickAt(b->ClientToScreen(wxPoint(b->GetSize().x / 2, b->GetSize().y / 2)));
       },
       wxID_OK},
      {"Cancel button",
       [](ProbeDialog* d) {
         wxWindow* b = d->FindWindow(wxID_CANCEL);
         ClickAt(b->ClientToScreen(wxPoint(b->GetSize().x / 2, b->GetSize().y / 2)));
       },
       wxID_CANCEL},
      {"Escape key",
       [](ProbeDialog* d) {
         wxUIActionSimulator sim;
         const wxPoint inside = d->GetPageParent()->ClientToScreen(wxPoint(10, 10));
         // If the pointer cannot be moved, the ASSERT leaves this lambda before the key is sent;
         // the dialog then stays open and the run yields -1.
         ASSERT_TRUE(guitest::MovePointerTo(sim, inside));
         sim.Char(WXK_ESCAPE);
       },
       wxID_CANCEL},
      {"close box", [](ProbeDialog* d) { d->Close(); }, wxID_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // A new dialog for each case, so that `modal` and `endCode` start fresh and one way of closing
    // cannot pass on the code of the one before.
    ProbeDialog dlg(nullptr, wxID_ANY, "Test", wxSize(400, 200), 0);
    auto* page = new awxPage(dlg.GetPageParent(), wxID_ANY, wxDefaultPosition, wxSize(400, 200));
    dlg.AddPage(connection_icon_xpm, "Only", page, nullptr);
    dlg.SelectPage("Only");
    int result = 0;
    // wxTEST_DIALOG intercepts ShowModal, so no nested loop starts; the lambda plays the user
    // instead, and the code it returns is expected back as ShowModal's result.
    wxTEST_DIALOG(result = dlg.ShowModal(), DriveModal<awxPageDialog>([&](awxPageDialog* d) {
                    EXPECT_EQ(d, &dlg);
                    return RunAsModal(&dlg, c.act);
                  }));
    EXPECT_EQ(result, c.expected);
  }
  // Pins the numeric values of the two codes. Both differ from the -1 of a failed run and from the
  // 0 that `result` and `endCode` start with.
  EXPECT_EQ(wxID_OK, 5100);
  EXPECT_EQ(wxID_CANCEL, 5101);
}

}  // namespace
