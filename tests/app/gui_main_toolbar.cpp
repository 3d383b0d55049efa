// The main window's toolbar with real windows: the nine items with their ids,
// tips, labels and pictures, the plug's looks, clicks that reach the frame
// behind the toolbar, and texts from the catalog.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/translation.h>
#include <wx/uiaction.h>

#include "app/command_ids.h"
#include "app/main_toolbar.h"
#include "awx/awx_button.h"
#include "awx/awx_separator.h"
#include "awx/awx_toggle_button.h"
#include "awx/awx_toolbar.h"
#include "tests/awx/toolbar_test_support.h"
#include "tests/common/gui_test.h"

#include "resources/toolbar/copy.xpm"
#include "resources/toolbar/copy_disabled.xpm"
#include "resources/toolbar/cut.xpm"
#include "resources/toolbar/cut_disabled.xpm"
#include "resources/toolbar/plug.xpm"
#include "resources/toolbar/plug_connected.xpm"
#include "resources/toolbar/plug_disabled.xpm"
#include "resources/toolbar/quit.xpm"
#include "resources/toolbar/save_as.xpm"
#include "resources/toolbar/save_as_disabled.xpm"
#include "resources/toolbar/settings.xpm"
#include "resources/toolbar/settings_disabled.xpm"

namespace {

using toolbartest::At;
using toolbartest::ToolbarTest;

// These tests build the main toolbar in real windows and compare its children with a table that
// lists them in order. Pictures are checked by rebuilding the expected look from the toolbar's own
// background plus an icon, then counting pixels that differ from the button's drawn buffer. Most
// tests wait until the buttons report ready before reading a buffer or clicking. Others send
// simulated clicks and record the commands that arrive at the frame, or install an in-memory
// German catalog before the toolbar is made. The last test needs no window and examines the
// picture data alone.
struct Item {
  enum Kind { BUTTON, TOGGLE, SEPARATOR } kind;
  int id;  // 0: assigned by the toolkit
  const char* tip;
  const char* label;
  const char* const* normal;
  const char* const* disabled;
};

// The order here is the order of the toolbar's children, because the test pairs them by index.
// Quit names the same picture for both looks, so disabling it must leave its image area unchanged.
const Item kItems[] = {
    {Item::BUTTON, ID_EXIT, "Quit", "Quit", quit_xpm, quit_xpm},
    {Item::SEPARATOR, 0, "", "", nullptr, nullptr},
    {Item::TOGGLE, ID_TOGGLE_PORT, "Switch on/off serial connection", "", plug_xpm,
     plug_disabled_xpm},
    {Item::SEPARATOR, 0, "", "", nullptr, nullptr},
    {Item::BUTTON, ID_SAVE_AS, "Save file as...", "Save as", save_as_xpm, save_as_disabled_xpm},
    {Item::BUTTON, ID_CUT, "Cut current image", "Cut", cut_xpm, cut_disabled_xpm},
    {Item::BUTTON, ID_COPY, "Copy current image", "Copy", copy_xpm, copy_disabled_xpm},
    {Item::SEPARATOR, 0, "", "", nullptr, nullptr},
    {Item::BUTTON, ID_PREFERENCES, "Progam and serial connection parameters", "Settings",
     settings_xpm, settings_disabled_xpm},
};

// What a button on the toolbar must show with `xpm`: its background piece
// with the picture drawn over it at the image position.
wxImage Expected(awxToolbar* tb, awxButton* b, const char* const* xpm) {
  // The slice is looked up by the button's id, so separate ids are needed for each button to get
  // the background behind its own place.
  wxBitmap bmp = tb->GetBackgroundSlice(b->GetId());
  {
    // The inner block ends the DC's life before the conversion: a bitmap has to be deselected from
    // its memory DC before its pixels are read reliably.
    wxMemoryDC dc(bmp);
    dc.DrawIcon(wxIcon(xpm), b->GetIconPosition());
  }
  return bmp.ConvertToImage();
}

// Compares the image area (32 wide at the image position) of two looks,
// down to the row where a label may begin.
int Differences(const wxImage& a, const wxImage& b, wxPoint at) {
  // Each unequal pixel adds 1, so the result runs from 0 for identical areas to 32 * 28 = 896.
  // Both images must reach at least 32 columns and 28 rows beyond the given point.
  int n = 0;
  for (int y = at.y; y < at.y + 28; ++y)
    for (int x = at.x; x < at.x + 32; ++x) n += At(a, x, y) != At(b, x, y);
  return n;
}

// The list keeps the toolkit's child order, which is the order of creation, and the vector allows
// access by index. The windows still belong to their parent.
std::vector<wxWindow*> Children(wxWindow* w) {
  std::vector<wxWindow*> out;
  for (wxWindow* c : w->GetChildren()) out.push_back(c);
  return out;
}

TEST_F(ToolbarTest, MainToolbarHasNineItemsWithIdsTipsLabelsAndPictures) {
  auto* tb = new awxToolbar(panel_, wxID_ANY);
  CreateMainToolbar(tb, true);
  EXPECT_TRUE(tb->m_gradient);
  EXPECT_EQ(tb->m_border, 0);
  const std::vector<wxWindow*> items = Children(tb);
  // A fatal check, since the loop below uses the same index for the nine table entries and would
  // run past them if there were more children.
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(tb->GetSize().y, 44);
  // The cast treats separators as buttons too. The loop confirms that kind of each child with a
  // checked cast.
  ASSERT_TRUE(guitest::WaitFor([&] {
    return std::all_of(items.begin(), items.end(),
                       [](wxWindow* w) { return static_cast<awxButton*>(w)->IsReady(); });
  }));

  // The running x predicts each item's left edge from the widths before it: a first item 40 wide
  // puts the second at 42. The sum of widths is kept for the toolbar's total width.
  int x = 2, total = 0;
  std::vector<int> separatorIds;
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    const Item& want = kItems[i];
    wxWindow* w = items[i];
    auto* b = wxDynamicCast(w, awxButton);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->IsOnToolbar());
    EXPECT_EQ(dynamic_cast<awxToggleButton*>(w) != nullptr, want.kind == Item::TOGGLE);
    EXPECT_EQ(dynamic_cast<awxSeparator*>(w) != nullptr, want.kind == Item::SEPARATOR);
    EXPECT_EQ(w->GetPosition().x, x) << "one row from x = 2 without gaps";
    x += w->GetSize().x;
    total += w->GetSize().x;
    if (want.kind == Item::SEPARATOR) {
      // Ids that the toolkit hands out itself are negative, so they cannot collide with the
      // positive ids of commands.
      EXPECT_LT(w->GetId(), 0);
      separatorIds.push_back(w->GetId());
      EXPECT_EQ(w->GetSize(), wxSize(8, 32));
      // The item is centred in the height of 44: 6 above, 32 for itself, 6 below. Labelled buttons
      // are 42 high and start at 1, which leaves 1 below.
      EXPECT_EQ(w->GetPosition().y, 6);
      continue;
    }
    EXPECT_EQ(w->GetId(), want.id);
    EXPECT_EQ(tb->FindWindow(want.id), w);
    EXPECT_EQ(w->GetToolTipText(), want.tip);
    EXPECT_EQ(b->GetText(), want.label);
    if (want.kind == Item::TOGGLE) {
      EXPECT_EQ(w->GetSize(), wxSize(32, 32));
      EXPECT_EQ(w->GetPosition().y, 6);
    } else {
      EXPECT_EQ(w->GetSize().y, 42);
      EXPECT_GE(w->GetSize().x, 32);
      EXPECT_EQ(w->GetPosition().y, 1);
    }
    // Normal look: the picture over the toolbar's gradient.
    EXPECT_EQ(Differences(b->GetBuffer().ConvertToImage(), Expected(tb, b, want.normal),
                          b->GetIconPosition()),
              0);
    // The explicit draw refreshes the buffer at once, without waiting for a paint event, so the
    // comparison sees the disabled look.
    b->Disable();
    b->Draw();
    EXPECT_EQ(Differences(b->GetBuffer().ConvertToImage(), Expected(tb, b, want.disabled),
                          b->GetIconPosition()),
              0);
    b->Enable();
  }
  // The 4 is the margin of 2 at the left, where the first item starts, plus 2 at the right.
  EXPECT_EQ(tb->GetSize().x, total + 4);
  // Sorting comes first because unique only drops neighbouring repeats. If it returns the end
  // iterator, nothing was dropped and the separator ids all differ.
  std::sort(separatorIds.begin(), separatorIds.end());
  EXPECT_EQ(std::unique(separatorIds.begin(), separatorIds.end()), separatorIds.end());

  // The buttons stand on the gradient: their edge columns are the toolbar's
  // background rows behind them.
  auto* save = wxDynamicCast(tb->FindWindow(ID_SAVE_AS), awxButton);
  const wxImage bg = tb->GetBackgroundBitmap().ConvertToImage();
  const wxImage look = save->GetBuffer().ConvertToImage();
  // The button starts at row 1 of the toolbar, so its row y lies over background row y + 1.
  // Stopping at 28 keeps clear of the label.
  for (int y = 0; y < 28; ++y) EXPECT_EQ(At(look, 0, y), At(bg, save->GetPosition().x, y + 1));
  // Hot on the toolbar: the raised frame straight over the gradient.
  save->Press();
  save->Release();
  // The event goes straight to the handler, so the hot look does not depend on where the real
  // pointer is.
  wxMouseEvent enter(wxEVT_ENTER_WINDOW);
  save->GetEventHandler()->ProcessEvent(enter);
  save->Draw();
  const wxImage hot = save->GetBuffer().ConvertToImage();
  EXPECT_EQ(At(hot, 1, 0), wxColour(255, 255, 255));
  // Row 41 is the last of the button's 42 rows, so this samples the dark lower edge, while the
  // check before it samples the light upper one.
  EXPECT_EQ(At(hot, 53, 41), wxColour(128, 128, 128));
  EXPECT_EQ(At(hot, 3, 20), At(bg, save->GetPosition().x + 3, 21)) << "no fill on a toolbar";
}

TEST_F(ToolbarTest, PlugLooksFollowPressRelease) {
  auto* tb = new awxToolbar(panel_, wxID_ANY);
  CreateMainToolbar(tb, true);
  auto* plug = dynamic_cast<awxToggleButton*>(frame_->FindWindow(ID_TOGGLE_PORT));
  ASSERT_TRUE(plug) << "the frame finds the plug by its id";
  ASSERT_TRUE(guitest::WaitFor([&] { return plug->IsReady(); }));
  // The position is taken once, before the press. Comparing at this same point later would reveal
  // a picture that shifts when pressed.
  const wxPoint at = plug->GetIconPosition();
  // Each call converts the buffer afresh. No draw is requested after the press or release below,
  // so those calls must have updated the buffer themselves.
  auto look = [&] { return plug->GetBuffer().ConvertToImage(); };
  EXPECT_EQ(Differences(look(), Expected(tb, plug, plug_xpm), at), 0);
  EXPECT_TRUE(plug->Press());
  EXPECT_TRUE(plug->IsToggled());
  EXPECT_EQ(Differences(look(), Expected(tb, plug, plug_connected_xpm), at), 0)
      << "connected: the plug in its socket, not moved, no frame";
  // The corner pixel still equals the toolbar's background at the plug's place, which a frame
  // around the pressed plug would have covered.
  EXPECT_EQ(At(look(), 0, 0), At(tb->GetBackgroundBitmap().ConvertToImage(),
                                 plug->GetPosition().x, plug->GetPosition().y));
  EXPECT_TRUE(plug->Release());
  EXPECT_EQ(Differences(look(), Expected(tb, plug, plug_xpm), at), 0);
}

TEST_F(ToolbarTest, MainToolbarWithoutLabels) {
  auto* tb = new awxToolbar(panel_, wxID_ANY);
  CreateMainToolbar(tb, false);
  EXPECT_EQ(tb->m_border, 2);
  const std::vector<wxWindow*> items = Children(tb);
  ASSERT_EQ(items.size(), 9u);
  // Here the first item starts at 4 and each next one 4 after the previous ends: an item 32 wide
  // at 4 puts its neighbour at 40.
  int x = 4, total = 0;
  for (wxWindow* w : items) {
    EXPECT_EQ(static_cast<awxButton*>(w)->GetText(), "");
    EXPECT_EQ(w->GetSize().y, 32);
    EXPECT_EQ(w->GetPosition().x, x);
    x += w->GetSize().x + 4;
    total += w->GetSize().x;
  }
  EXPECT_EQ(tb->GetSize(), wxSize(total + 4, 34));
  EXPECT_EQ(items[0]->GetToolTipText(), "Quit");
}

TEST_F(ToolbarTest, ClicksReachTheWindowBehindTheToolbar) {
  std::vector<std::pair<int, int>> commands;
  // Command events travel up the parent chain, so a handler on the frame hears a click on a child
  // of the toolbar. The recorded int is 0 for a plain button and 1 for a toggle just switched on.
  frame_->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { commands.push_back({e.GetId(), e.GetInt()}); });
  auto* tb = new awxToolbar(panel_, wxID_ANY);
  CreateMainToolbar(tb, true);
  wxWindow* save = tb->FindWindow(ID_SAVE_AS);
  auto* plug = dynamic_cast<awxToggleButton*>(tb->FindWindow(ID_TOGGLE_PORT));
  ASSERT_TRUE(guitest::WaitFor([&] { return plug->IsReady(); }));
  wxUIActionSimulator sim;
  // The simulator works in screen coordinates, hence the conversion from a point inside the
  // button.
  ASSERT_TRUE(guitest::MovePointerTo(sim, save->ClientToScreen(wxPoint(20, 20))));
  sim.MouseClick();
  // Waiting for the first command before moving on fixes the order of the entries and shows that
  // one click gave one command.
  ASSERT_TRUE(guitest::WaitFor([&] { return commands.size() == 1; }));
  EXPECT_EQ(commands[0], std::make_pair(int(ID_SAVE_AS), 0));
  ASSERT_TRUE(guitest::MovePointerTo(sim, plug->ClientToScreen(wxPoint(16, 16))));
  sim.MouseClick();
  ASSERT_TRUE(guitest::WaitFor([&] { return commands.size() == 2; }));
  EXPECT_EQ(commands[1], std::make_pair(int(ID_TOGGLE_PORT), 1));
  EXPECT_TRUE(plug->IsToggled());
}

// --- texts through the catalog -------------------------------------------------

// A message catalog built in memory in the .mo layout.
std::string MoFile(const std::map<std::string, std::string>& texts) {
  std::vector<std::pair<std::string, std::string>> entries(texts.begin(), texts.end());
  // The entry with the empty key carries the catalog's header, whose charset tells how to decode
  // the texts. Originals must be sorted in a .mo file: the map already is, and the empty string
  // belongs in front.
  entries.insert(entries.begin(), {"", "Content-Type: text/plain; charset=UTF-8\n"});
  const uint32_t n = entries.size();
  // The header is seven 32-bit words, 28 bytes, and each table has 8 bytes per entry, a length and
  // an offset. Ten texts plus the header entry give n = 11, so the translations' table starts at
  // 116 and the strings at 204.
  const uint32_t origTable = 28, transTable = origTable + 8 * n, strings = transTable + 8 * n;
  std::string head, tables, data;
  // Writes the low byte first whatever the host's byte order. The magic number at the start lets a
  // reader recognise that order.
  auto u32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
  };
  u32(head, 0x950412de);
  u32(head, 0);
  u32(head, n);
  u32(head, origTable);
  u32(head, transTable);
  // A hash table size of zero says there is none, so the offset after it has nothing to point at
  // and simply gives the start of the strings.
  u32(head, 0);
  u32(head, strings);
  std::string orig, trans;
  for (const auto& e : entries) {
    u32(orig, e.first.size());
    // The offset is taken before the text is appended. The length leaves out the closing NUL,
    // which still takes a byte: the empty key is at 204, so "Copy" has length 4 and offset 205,
    // and the next key starts at 210.
    u32(orig, strings + data.size());
    data += e.first + '\0';
  }
  // The same order as above is essential, since an original and its translation are matched by
  // their index in the two tables.
  for (const auto& e : entries) {
    u32(trans, e.second.size());
    u32(trans, strings + data.size());
    data += e.second + '\0';
  }
  // The parts must be joined in exactly this order, because the offsets already written assume it.
  return head + orig + trans + data;
}

// Serves one catalog for German from bytes it holds itself, in place of files on disk. It answers
// with the same data for whatever domain is asked.
class MemoryLoader : public wxTranslationsLoader {
 public:
  explicit MemoryLoader(std::string mo) : mo_(std::move(mo)) {}
  wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override {
    if (lang != "de") return nullptr;
    // The buffer only refers to the string's bytes, so the member has to stay alive and unchanged
    // while the catalog is made from it.
    return wxMsgCatalog::CreateFromData(
        wxScopedCharBuffer::CreateNonOwned(mo_.data(), mo_.size()), domain);
  }
  wxArrayString GetAvailableTranslations(const wxString&) const override {
    wxArrayString langs;
    langs.Add("de");
    return langs;
  }

 private:
  std::string mo_;
};

TEST_F(ToolbarTest, TipsAndLabelsComeFromTheCatalog) {
  const std::map<std::string, std::string> german = {
      {"Quit", "Beenden"},
      {"Switch on/off serial connection", "Serielle Verbindung ein/aus"},
      {"Save file as...", "Datei speichern unter..."},
      {"Save as", "Speichern unter"},
      {"Cut current image", "Aktuelles Bild ausschneiden"},
      {"Cut", "Ausschneiden"},
      {"Copy current image", "Aktuelles Bild kopieren"},
      {"Copy", "Kopieren"},
      {"Progam and serial connection parameters", "Programm- und Verbindungsparameter"},
      {"Settings", "Einstellungen \xc3\xa4ndern"},
  };
  auto* translations = new wxTranslations;
  // The translations object takes ownership of the loader. Loader and language must both be set
  // before the catalog is added, as adding it is what calls the loader.
  translations->SetLoader(new MemoryLoader(MoFile(german)));
  translations->SetLanguage("de");
  ASSERT_TRUE(translations->AddCatalog("grabix"));
  wxTranslations::Set(translations);

  auto* tb = new awxToolbar(panel_, wxID_ANY);
  CreateMainToolbar(tb, true);
  // Setting null deletes the German translations, so they do not leak into later tests. The checks
  // below therefore read texts that the toolbar obtained while it was being created.
  wxTranslations::Set(nullptr);

  auto text = [&](int id) { return wxDynamicCast(tb->FindWindow(id), awxButton)->GetText(); };
  auto tip = [&](int id) { return tb->FindWindow(id)->GetToolTipText(); };
  EXPECT_EQ(text(ID_EXIT), "Beenden");
  EXPECT_EQ(tip(ID_EXIT), "Beenden");
  EXPECT_EQ(tip(ID_TOGGLE_PORT), "Serielle Verbindung ein/aus");
  EXPECT_EQ(text(ID_SAVE_AS), "Speichern unter");
  EXPECT_EQ(tip(ID_SAVE_AS), "Datei speichern unter...");
  EXPECT_EQ(text(ID_CUT), "Ausschneiden");
  EXPECT_EQ(tip(ID_CUT), "Aktuelles Bild ausschneiden");
  EXPECT_EQ(text(ID_COPY), "Kopieren");
  EXPECT_EQ(tip(ID_COPY), "Aktuelles Bild kopieren");
  // The two escaped bytes are one UTF-8 letter, so the expected text is decoded explicitly and not
  // by the current locale.
  EXPECT_EQ(text(ID_PREFERENCES), wxString::FromUTF8("Einstellungen \xc3\xa4ndern"));
  EXPECT_EQ(tip(ID_PREFERENCES), "Programm- und Verbindungsparameter");

  // The longer German label widens its button to the label width + 8.
  wxMemoryDC dc;
  // The measurement is only comparable if this font matches the one the button uses for its label.
  // A label 80 pixels wide would call for a button of 88.
  dc.SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
  EXPECT_EQ(tb->FindWindow(ID_SAVE_AS)->GetSize().x, dc.GetTextExtent("Speichern unter").x + 8);
}

// --- the pictures ---------------------------------------------------------------

TEST(ToolbarPictures, AreTransparentAroundAndDisabledOnesAreGreyVersions) {
  // A null disabled picture means there is no grey version to compare, and the loop then stops
  // after the checks on the normal one.
  const struct {
    const char* name;
    const char* const* normal;
    const char* const* disabled;
    bool colourful;  // whether the subject has colours of its own
  } pictures[] = {
      {"quit", quit_xpm, nullptr, false},
      {"plug", plug_xpm, plug_disabled_xpm, true},
      {"plug_connected", plug_connected_xpm, nullptr, false},
      {"save_as", save_as_xpm, save_as_disabled_xpm, true},
      {"cut", cut_xpm, cut_disabled_xpm, true},
      {"copy", copy_xpm, copy_disabled_xpm, true},
      {"settings", settings_xpm, settings_disabled_xpm, true},
  };
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    const wxImage normal(p.normal);
    ASSERT_TRUE(normal.IsOk());
    EXPECT_EQ(normal.GetSize(), wxSize(32, 32));
    ASSERT_TRUE(normal.HasMask()) << "no transparent colour";
    int opaque = 0, coloured = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Transparent pixels are left out because their stored colour is never seen and would
        // distort the colour count.
        if (normal.IsTransparent(x, y)) continue;
        ++opaque;
        const wxColour c = At(normal, x, y);
        // A pixel counts as coloured when its strongest and weakest channels differ by more than
        // 40: (200, 150, 150) does with 50, (120, 110, 100) does not with 20.
        coloured += std::max({c.Red(), c.Green(), c.Blue()}) -
                        std::min({c.Red(), c.Green(), c.Blue()}) > 40;
      }
    EXPECT_TRUE(normal.IsTransparent(0, 0) || normal.IsTransparent(31, 0)) << "no surroundings";
    // Of the 1024 pixels, between 151 and 899 must be opaque, which rules out both a nearly empty
    // picture and a nearly full square.
    EXPECT_GT(opaque, 150) << "hardly anything drawn";
    EXPECT_LT(opaque, 900) << "hardly anything transparent";
    if (p.colourful) {
      EXPECT_GT(coloured, 20) << "a grey picture";
    }
    if (!p.disabled) continue;

    const wxImage grey(p.disabled);
    ASSERT_EQ(grey.GetSize(), wxSize(32, 32));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // The outline must be the same in both pictures, pixel by pixel. The fatal form stops at
        // the first mismatch and so avoids up to a thousand messages.
        ASSERT_EQ(grey.IsTransparent(x, y), normal.IsTransparent(x, y)) << x << "," << y;
        if (grey.IsTransparent(x, y)) continue;
        // Equal red, green and blue, checked in two steps, is what makes a visible pixel grey.
        ASSERT_EQ(grey.GetRed(x, y), grey.GetGreen(x, y)) << x << "," << y;
        ASSERT_EQ(grey.GetGreen(x, y), grey.GetBlue(x, y)) << x << "," << y;
      }
  }
}

}  // namespace
