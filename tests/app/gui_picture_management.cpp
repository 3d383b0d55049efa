// Managing many pictures, on real windows under Xvfb with real input: what
// the tabs show, the middle button on a tab, the context menu and the Window
// menu, Close All Saved, the picture's details in the status line, Ctrl and
// the wheel, the scroll keys, Escape in the print preview.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/print.h>

#include <gtk/gtk.h>

#include "app/main_menu_bar.h"
#include "app/picture_canvas.h"
#include "app/picture_context_menu.h"
#include "app/window_menu.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/test_files.h"

using frametest::Command;
using frametest::ExpectMessage;
using testdump::Dump;

namespace {

// Answers Save All's folder question with `path` (the GTK dialog hands out
// only a folder the user accepted: the answer goes where GetPath reads it).
class AnswerFolder : public wxExpectModalBase<wxDirDialog, AnswerFolder> {
 public:
  explicit AnswerFolder(const wxString& path) : path_(path) {}

 protected:
  int OnInvoked(wxDirDialog* dialog) const override {
    dialog->wxDirDialogBase::SetPath(path_);
    return wxID_OK;
  }

 private:
  wxString path_;
};

class PictureManagementTest : public frametest::FrameFixture {
 protected:
  void SetUp() override { frame = OpenMainFrame(); }

  ImageWindow* Add(const wxString& title, bool saved, int w = 64, int h = 48) {
    ImageWindow* image = frametest::AddPicture(frame, testdump::RandomDump(w, h, 8, ++seed_), title);
    image->SetSaved(saved);
    return image;
  }

  // Brings `image` to the front and waits until it is there, painted.
  void Front(ImageWindow* image) {
    image->Activate();
    EXPECT_TRUE(frametest::WaitInFront(frame, image));
  }

  // The tooltip of the tab of `image`, read from GTK.
  wxString TabTooltip(ImageWindow* image) {
    GtkNotebook* notebook = GTK_NOTEBOOK(frame->GetClientWindow()->GetHandle());
    GtkWidget* label = gtk_notebook_get_tab_label(notebook, image->GetHandle());
    if (!label) return "(no tab)";
    gchar* text = gtk_widget_get_tooltip_text(label);
    const wxString tip = text ? wxString::FromUTF8(text) : wxString();
    g_free(text);
    return tip;
  }

  // The centre of the tab of `image` once it is on the screen.
  wxPoint TabCentre(ImageWindow* image) {
    wxRect tab;
    EXPECT_TRUE(guitest::WaitFor([&] {
      tab = frame->GetTabRect(image);
      return !tab.IsEmpty();
    })) << "the tab never came on the screen";
    return tab.GetPosition() + wxPoint(tab.width / 2, tab.height / 2);
  }

  // Moves the pointer onto the tab of `image` (the notebook's tabs send the
  // program no motion events: the pointer's place tells).
  bool PointerOnTab(wxUIActionSimulator& sim, ImageWindow* image) {
    const wxPoint at = TabCentre(image);
    sim.MouseMove(at);
    return guitest::WaitFor([&] { return wxGetMousePosition() == at; });
  }

  // Runs an X client of the display (xdotool) to completion.
  static void X(const std::string& args) {
    const std::string cmd = "xdotool " + args;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  MainFrame* frame = nullptr;
  int seed_ = 40;
};

// What the tab shows of a title, while the title itself stays whole.
TEST_F(PictureManagementTest, TabsShowTheFileNameAndTheWholePathInTheirTooltip) {
  ImageWindow* other = Add("0 unnamed", false);
  ImageWindow* image = Add("1 unnamed", false);
  const struct {
    const char* title;
    const char* tab;
    const char* tooltip;
  } cases[] = {
      {"3 unnamed", "3 unnamed", ""},
      {"3 unnamed (incomplete)", "3 unnamed (incomplete)", ""},
      {"/home/user/pictures/wave.png", "wave.png", "/home/user/pictures/wave.png"},
      {"/tmp/Bilder März/spectrum 2.bmp", "spectrum 2.bmp", "/tmp/Bilder März/spectrum 2.bmp"},
  };
  for (const auto& c : cases) {
    const wxString title = wxString::FromUTF8(c.title);
    SCOPED_TRACE(c.title);
    image->SetTitle(title);
    EXPECT_EQ(image->GetTitle(), title);
    EXPECT_EQ(image->GetTabText(), wxString::FromUTF8(c.tab));
    EXPECT_EQ(TabTooltip(image), wxString::FromUTF8(c.tooltip));
  }
  // A picture behind keeps its own.
  EXPECT_EQ(other->GetTabText(), "0 unnamed");

  // Save All names the files: each tab shows its file's name.
  testfiles::ScopedTempDir dir("grabix-tabs");
  wxTEST_DIALOG(Command(frame, ID_SAVE_ALL), AnswerFolder(wxString::FromUTF8(dir.path())),
                ExpectMessage("2 pictures were saved", wxID_OK));
  for (ImageWindow* w : {other, image}) {
    ASSERT_TRUE(w->IsSaved()) << w->GetTitle();
    EXPECT_TRUE(w->GetTitle().StartsWith(wxString::FromUTF8(dir.path()))) << w->GetTitle();
    EXPECT_EQ(w->GetTabText(), wxFileName(w->GetTitle()).GetFullName());
    EXPECT_EQ(TabTooltip(w), w->GetTitle());
  }
}

// The middle button on a tab closes that picture, asking first when it is
// unsaved, whichever picture is in front.
TEST_F(PictureManagementTest, TheMiddleButtonOnATabClosesItsPicture) {
  wxWeakRef<ImageWindow> saved = Add("/tmp/saved.png", true);
  wxWeakRef<ImageWindow> unsaved = Add("1 unnamed", false);
  wxWeakRef<ImageWindow> front = Add("2 unnamed", true);
  wxUIActionSimulator sim;
  {
    wxTEST_DIALOG(
        {
          ASSERT_TRUE(PointerOnTab(sim, unsaved));
          sim.MouseClick(wxMOUSE_BTN_MIDDLE);
          guitest::WaitFor([] { return false; }, 500);
        },
        ExpectMessage("unsaved image", wxID_NO));
  }
  EXPECT_TRUE(unsaved) << "No keeps the picture";
  ASSERT_TRUE(PointerOnTab(sim, saved));
  sim.MouseClick(wxMOUSE_BTN_MIDDLE);
  EXPECT_TRUE(guitest::WaitFor([&] { return !saved; })) << "a saved picture closes without a question";
  EXPECT_TRUE(unsaved);
  EXPECT_TRUE(front);
}

// The context menu offers the main menu's commands with the main menu's
// texts; a choice acts on the picture it was opened on, not on the one that
// happened to be in front.
TEST_F(PictureManagementTest, TheContextMenuActsOnItsOwnPicture) {
  ImageWindow* behind = Add("0 unnamed", true);
  ImageWindow* front = Add("1 unnamed", true);
  Front(front);

  const std::unique_ptr<wxMenu> menu = MakePictureContextMenu(*behind);
  const int want[] = {ID_SAVE_AS,      ID_COPY,     ID_CLOSE_WINDOW,     wxID_SEPARATOR,
                      ID_PRINTABLE_COLOURS, wxID_SEPARATOR, ID_ZOOM_IN, ID_ZOOM_OUT,
                      ID_ZOOM_ACTUAL_SIZE,  ID_ZOOM_FIT};
  ASSERT_EQ(menu->GetMenuItemCount(), std::size(want));
  wxMenuBar* bar = frame->GetMenuBar();
  for (size_t i = 0; i < std::size(want); ++i) {
    wxMenuItem* item = menu->FindItemByPosition(i);
    SCOPED_TRACE(i);
    if (want[i] == wxID_SEPARATOR) {
      EXPECT_TRUE(item->IsSeparator());
      continue;
    }
    EXPECT_EQ(item->GetId(), want[i]);
    ASSERT_NE(bar->FindItem(want[i]), nullptr);
    EXPECT_EQ(item->GetItemLabel(), bar->FindItem(want[i])->GetItemLabel());
  }
  EXPECT_TRUE(menu->FindItem(ID_PRINTABLE_COLOURS)->IsCheckable());
  EXPECT_FALSE(menu->FindItem(ID_PRINTABLE_COLOURS)->IsChecked());

  // Each choice on the picture behind.
  ASSERT_TRUE(behind->GetCanvas()->IsFitToWindow());
  behind->RunCommand(ID_ZOOM_ACTUAL_SIZE);
  EXPECT_EQ(frame->GetActiveChild(), behind);
  EXPECT_FALSE(behind->GetCanvas()->IsFitToWindow());
  EXPECT_TRUE(front->GetCanvas()->IsFitToWindow());
  behind->RunCommand(ID_ZOOM_IN);
  EXPECT_EQ(behind->GetCanvas()->GetZoom(), 2.0);
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(frame->GetZoomField()), "2x");

  Front(front);
  behind->RunCommand(ID_PRINTABLE_COLOURS);
  EXPECT_TRUE(behind->IsPrintable());
  EXPECT_FALSE(front->IsPrintable());
  EXPECT_TRUE(MakePictureContextMenu(*behind)->FindItem(ID_PRINTABLE_COLOURS)->IsChecked());

  Front(front);
  wxWeakRef<ImageWindow> closing = behind;
  behind->RunCommand(ID_CLOSE_WINDOW);
  EXPECT_TRUE(guitest::WaitFor([&] { return !closing; }));
  EXPECT_EQ(frame->GetPictureWindows(), std::vector<ImageWindow*>{front});
}

// The right button on a tab, and on a picture, opens the picture's menu
// over that picture, which comes to the front first. (The menu is left
// with Escape: what its choices do is checked above.)
TEST_F(PictureManagementTest, TheRightButtonOpensThePictureMenuOnTabAndPicture) {
  const struct {
    const char* where;
    bool onTab;
  } places[] = {{"picture", false}, {"tab", true}};
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    ImageWindow* target = Add("/tmp/target.png", true);
    ImageWindow* front = Add("1 unnamed", true);
    Front(front);
    int opened = 0;
    wxWindow* frontAtOpen = nullptr;
    size_t items = 0;
    // A popup menu tells the window it opens over; Escape closes it.
    auto watch = [&](wxMenuEvent& event) {
      if (event.GetMenu() && event.GetMenu()->FindItem(ID_ZOOM_FIT)) {
        ++opened;
        frontAtOpen = frame->GetActiveChild();
        items = event.GetMenu()->GetMenuItemCount();
        frame->CallAfter([] {
          guitest::Pump(100);
          wxUIActionSimulator().Char(WXK_ESCAPE);
        });
      }
      event.Skip();
    };
    frame->Bind(wxEVT_MENU_OPEN, watch);
    target->GetCanvas()->Bind(wxEVT_MENU_OPEN, watch);
    wxUIActionSimulator sim;
    if (place.onTab) {
      ASSERT_TRUE(PointerOnTab(sim, target));
    } else {
      Front(target);
      const wxRect picture = target->GetCanvas()->GetScreenRect();
      ASSERT_TRUE(guitest::MovePointerTo(sim, picture.GetPosition() + wxPoint(20, 20)));
    }
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(guitest::WaitFor([&] { return opened == 1; })) << "no menu";
    EXPECT_EQ(frontAtOpen, target);
    EXPECT_EQ(items, MakePictureContextMenu(*target)->GetMenuItemCount());
    guitest::Pump(200);
    EXPECT_EQ(frame->GetPictureWindows().size(), 2u) << "Escape chose nothing";
    frame->Unbind(wxEVT_MENU_OPEN, watch);
    for (ImageWindow* w : frame->GetPictureWindows()) w->Destroy();
    guitest::WaitFor([&] { return frame->GetPictureWindows().empty(); });
  }
}

// The Window menu lists the pictures by their tabs' texts, the one in front
// checked; opened and chosen from with the pointer, its entry brings its
// picture to the front.
TEST_F(PictureManagementTest, TheWindowMenuListsThePicturesAndBringsOneToTheFront) {
  ImageWindow* a = Add("/tmp/a&b.png", true);
  ImageWindow* b = Add("1 unnamed", false);
  ImageWindow* c = Add("2 unnamed", false);
  Front(b);
  wxMenu* menu = frame->GetWindowMenu().Menu();
  ASSERT_EQ(menu, WindowMenuOf(frame->GetMenuBar()));
  const struct {
    ImageWindow* picture;
    const char* label;
  } entries[] = {{a, "a&&b.png"}, {b, "1 unnamed"}, {c, "2 unnamed"}};
  auto listed = [&] {
    if (menu->GetMenuItemCount() != 2 + std::size(entries)) return false;
    for (size_t i = 0; i < std::size(entries); ++i) {
      wxMenuItem* item = menu->FindItemByPosition(2 + i);
      if (item->GetItemLabel() != entries[i].label ||
          item->IsChecked() != (entries[i].picture == b) ||
          frame->GetWindowMenu().PictureOf(item->GetId()) != entries[i].picture)
        return false;
    }
    return true;
  };
  ASSERT_TRUE(guitest::WaitFor(listed)) << menu->GetMenuItemCount() << " entries";
  EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), ID_CLOSE_ALL_SAVED);
  EXPECT_TRUE(menu->FindItemByPosition(1)->IsSeparator());

  // A new title shows in the menu too.
  c->SetTitle("/tmp/later.png");
  EXPECT_TRUE(guitest::WaitFor([&] { return menu->FindItemByPosition(4)->GetItemLabel() == "later.png"; }));

  // Opened with a click on its title, the menu shows every entry; a click on
  // the first picture's brings it to the front.
  auto centre = [](GtkWidget* widget) {
    GtkAllocation box;
    gtk_widget_get_allocation(widget, &box);
    gint x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    return wxPoint(x + box.x + box.width / 2, y + box.y + box.height / 2);
  };
  GtkWidget* title = nullptr;
  GList* titles = gtk_container_get_children(GTK_CONTAINER(frame->GetMenuBar()->GetHandle()));
  for (GList* t = titles; t; t = t->next) {
    if (GTK_IS_MENU_ITEM(t->data) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(t->data)) == menu->m_menu)
      title = GTK_WIDGET(t->data);
  }
  g_list_free(titles);
  ASSERT_NE(title, nullptr);
  wxUIActionSimulator sim;
  const wxPoint at = centre(title);
  sim.MouseMove(at);
  ASSERT_TRUE(guitest::WaitFor([&] { return wxGetMousePosition() == at; }));
  sim.MouseClick();
  GList* items = gtk_container_get_children(GTK_CONTAINER(menu->m_menu));
  ASSERT_EQ(g_list_length(items), 2 + std::size(entries));
  auto* entry = GTK_WIDGET(g_list_nth_data(items, 2));
  GtkWidget* popup = gtk_widget_get_toplevel(menu->m_menu);
  g_list_free(items);
  ASSERT_TRUE(guitest::WaitFor([&] { return gtk_widget_get_mapped(entry) && gtk_widget_get_mapped(popup); }));
  guitest::Pump(100);
  GtkAllocation box;
  gtk_widget_get_allocation(entry, &box);
  EXPECT_GT(box.height, 4) << "the entry has no room";
  const wxPoint onEntry = centre(entry);
  sim.MouseMove(onEntry);
  ASSERT_TRUE(guitest::WaitFor([&] { return wxGetMousePosition() == onEntry; }));
  guitest::Pump(100);
  sim.MouseClick();
  EXPECT_TRUE(frametest::WaitInFront(frame, a));
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(frame->GetPictureInfoField()).BeforeFirst(','),
            "64 x 48");
}

// Many pictures: the menu lists those around the one in front.
TEST_F(PictureManagementTest, TheWindowMenuListsThePicturesAroundTheOneInFront) {
  wxMenu menu;
  WindowMenu windows(&menu);
  std::vector<ImageWindow*> pictures;
  for (int i = 0; i < WindowMenu::kListed + 10; ++i)
    pictures.push_back(picturetest::NewWindow(frame, testdump::RandomDump(8, 8, 1, i),
                                              wxString::Format("%d unnamed", i)));
  const struct {
    int front, first;
  } cases[] = {{0, 0}, {20, 5}, {WindowMenu::kListed + 9, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.front);
    windows.Fill(pictures, pictures[static_cast<size_t>(c.front)]);
    ASSERT_EQ(menu.GetMenuItemCount(), 2u + WindowMenu::kListed);
    EXPECT_EQ(windows.PictureOf(ID_WINDOW_FIRST), pictures[static_cast<size_t>(c.first)]);
    EXPECT_EQ(windows.PictureOf(ID_WINDOW_FIRST + WindowMenu::kListed), nullptr);
    EXPECT_TRUE(menu.FindItem(ID_WINDOW_FIRST + c.front - c.first)->IsChecked());
  }
  for (ImageWindow* w : pictures) w->Destroy();
}

// Close All Saved asks nothing and keeps every unsaved picture, also the
// one still arriving, which keeps arriving.
TEST_F(PictureManagementTest, CloseAllSavedKeepsTheUnsavedPictures) {
  wxWeakRef<ImageWindow> s1 = Add("/tmp/one.png", true);
  wxWeakRef<ImageWindow> u1 = Add("1 unnamed", false);
  wxWeakRef<ImageWindow> s2 = Add("/tmp/two.png", true);
  const Dump d = testdump::RandomDump(32, 16, 8, 77);
  wxWeakRef<ImageWindow> arriving = picturetest::NewWindow(frame, d, "3 unnamed");
  arriving->Show();
  arriving->SetData(d.raster.data(), 32 * 4);
  arriving->Render();
  Command(frame, ID_CLOSE_ALL_SAVED);  // a question would fail the test
  EXPECT_TRUE(guitest::WaitFor([&] { return !s1 && !s2; }));
  ASSERT_TRUE(u1);
  ASSERT_TRUE(arriving);
  EXPECT_TRUE(arriving->IsReceiving());
  EXPECT_EQ(frame->GetPictureWindows().size(), 2u);
  arriving->SetData(d.raster.data(), static_cast<uint32_t>(d.raster.size()));
  arriving->Render();
  arriving->EndOfData();
  EXPECT_TRUE(frametest::ShowsDump(arriving.get(), d, d.raster.size()));
}

// The status line describes the picture in front: size, bits per pixel,
// arrival time and where it came from (here a capture file).
TEST_F(PictureManagementTest, TheStatusLineDescribesThePictureInFront) {
  const Dump a = testdump::RandomDump(40, 30, 8, 5);
  const Dump b = testdump::RandomDump(32, 16, 1, 6);
  testfiles::ScopedTempDir dir("grabix-info");
  const std::string path = dir.path() + "/capture.log";
  testfiles::WriteFile(path, a.Encode() + b.Encode());
  frame->OpenFiles(wxArrayString(1, wxString::FromUTF8(path)));
  const std::vector<ImageWindow*> windows = frame->GetPictureWindows();
  ASSERT_EQ(windows.size(), 2u);
  // The last one comes to the front once the frame has taken in its page.
  ASSERT_TRUE(frametest::WaitInFront(frame, windows[1]));
  auto info = [&] { return frame->GetStatusBar()->GetStatusText(frame->GetPictureInfoField()); };
  const wxString time = windows[1]->GetArrivalTime().Format("%X");
  EXPECT_TRUE(guitest::WaitFor([&] { return info() == "32 x 16, 1 bpp, " + time + ", capture.log"; }))
      << info();
  Front(windows[0]);
  EXPECT_TRUE(guitest::WaitFor([&] { return info().StartsWith("40 x 30, 8 bpp, "); })) << info();
  // A picture from the line names the port it came on.
  windows[0]->Origin().port = "/dev/ttyUSB0";
  frame->UpdateZoomField();
  EXPECT_TRUE(info().EndsWith(", /dev/ttyUSB0")) << info();
  for (ImageWindow* w : windows) w->SetSaved(true);
  Command(frame, ID_CLOSE_ALL_SAVED);
  EXPECT_TRUE(guitest::WaitFor([&] { return info().empty(); })) << info();
}

// Ctrl and the wheel zoom a step in or out, and the picture point under the
// pointer stays under it (within a scroll unit).
TEST_F(PictureManagementTest, CtrlAndTheWheelZoomAroundThePointer) {
  // At its own size it fits the page; twice as large it does not (the frame
  // made no wider than that, whatever width it opened with).
  frame->SetSize(wxSize(760, 640));
  ImageWindow* image = Add("0 unnamed", true, 400, 300);
  PictureCanvas* canvas = image->GetCanvas();
  canvas->ZoomActualSize();
  ASSERT_TRUE(guitest::WaitRepainted({canvas}));
  const wxRect shown = canvas->GetPictureRect();
  ASSERT_LT(canvas->GetClientSize().x, 800);
  ASSERT_LT(canvas->GetClientSize().y, 600);
  // A point right of and below the middle: the view scrolls to keep it
  // (not so near the edge that the scroll range ends first).
  const wxPoint at = shown.GetPosition() + wxPoint(shown.width * 3 / 5, shown.height * 3 / 5);
  const wxPoint screen = canvas->ClientToScreen(at);
  auto pictureAt = [&] {
    const wxRect r = canvas->GetPictureRect();
    const double z = canvas->GetZoom();
    return wxRealPoint((at.x - r.x) / z, (at.y - r.y) / z);
  };
  wxRealPoint before = pictureAt();
  X("mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
  double zoom = 1.0;
  for (const auto& step : {std::make_pair(4, 2.0), std::make_pair(4, 3.0), std::make_pair(4, 4.0),
                           std::make_pair(5, 3.0)}) {
    SCOPED_TRACE(step.second);
    X("keydown ctrl click " + std::to_string(step.first) + " keyup ctrl");
    ASSERT_TRUE(guitest::WaitFor([&] { return canvas->GetZoom() == step.second; }))
        << "zoom " << canvas->GetZoom();
    zoom = step.second;
    guitest::Pump(50);
    const wxRealPoint after = pictureAt();
    // A scroll unit is 8 screen pixels: at most half of one, in picture pixels.
    const double slack = 4.0 / zoom + 0.5;
    EXPECT_NEAR(after.x, before.x, slack);
    EXPECT_NEAR(after.y, before.y, slack);
    before = after;
  }
  EXPECT_GT(canvas->GetViewStart().x + canvas->GetViewStart().y, 0) << "the view scrolled to the point";
  // The wheel alone scrolls and leaves the zoom.
  X("click 5");
  guitest::Pump(200);
  EXPECT_EQ(canvas->GetZoom(), zoom);
}

// The scroll keys move the picture in front without a click into it first:
// the keys reach the frame wherever the pointer is.
TEST_F(PictureManagementTest, ScrollKeysScrollThePictureInFrontWithoutAClick) {
  ImageWindow* image = Add("0 unnamed", true, 200, 160);
  PictureCanvas* canvas = image->GetCanvas();
  for (int i = 0; i < 5; ++i) canvas->ZoomIn();
  ASSERT_TRUE(guitest::WaitRepainted({canvas}));
  ASSERT_NE(wxWindow::FindFocus(), canvas);
  wxUIActionSimulator sim;
  // Over the button bar: the keys go to the frame, not to the canvas.
  const wxRect bar = frame->GetToolbar()->GetScreenRect();
  ASSERT_TRUE(guitest::MovePointerTo(sim, wxPoint(bar.GetRight() - 4, bar.y + bar.height / 2)));
  const struct {
    int key;
    const char* what;
    std::function<bool(wxPoint, wxPoint)> moved;
  } keys[] = {
      {WXK_DOWN, "down", [](wxPoint a, wxPoint b) { return b.y > a.y && b.x == a.x; }},
      {WXK_RIGHT, "right", [](wxPoint a, wxPoint b) { return b.x > a.x && b.y == a.y; }},
      {WXK_PAGEDOWN, "page down", [](wxPoint a, wxPoint b) { return b.y > a.y + 10; }},
      {WXK_UP, "up", [](wxPoint a, wxPoint b) { return b.y < a.y; }},
      {WXK_END, "end", [](wxPoint a, wxPoint b) { return b.y > a.y; }},
      {WXK_HOME, "home", [](wxPoint, wxPoint b) { return b == wxPoint(0, 0); }},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.what);
    const wxPoint start = canvas->GetViewStart();
    sim.Char(k.key);
    EXPECT_TRUE(guitest::WaitFor([&] { return k.moved(start, canvas->GetViewStart()); }, 3000))
        << "from " << start.x << "," << start.y << " to " << canvas->GetViewStart().x << ","
        << canvas->GetViewStart().y;
  }
}

// Escape closes the print preview.
TEST_F(PictureManagementTest, EscapeClosesThePrintPreview) {
  Add("0 unnamed", true);
  Command(frame, ID_PRINT_PREVIEW);
  wxWeakRef<wxPreviewFrame> preview;
  ASSERT_TRUE(guitest::WaitFor([&] {
    for (wxWindow* top : wxTopLevelWindows) {
      if (auto* p = dynamic_cast<wxPreviewFrame*>(top)) preview = p;
    }
    return preview && preview->IsShownOnScreen();
  }));
  guitest::Pump(200);
  wxUIActionSimulator sim;
  ASSERT_TRUE(guitest::MovePointerTo(sim, preview->GetScreenRect().GetPosition() + wxPoint(400, 350)));
  sim.Char(WXK_ESCAPE);
  EXPECT_TRUE(guitest::WaitFor([&] { return !preview; }, 3000));
}

}  // namespace

