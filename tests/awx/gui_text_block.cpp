// The wrapping text block with real windows. Widths in the cases are
// measured with the control's own font, so each case sits exactly on the
// boundary it is about.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "awx/awx_text_block.h"
#include "tests/common/gui_test.h"

namespace {

class TextBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "text block", wxPoint(50, 50), wxSize(700, 300));
    panel_ = new wxPanel(frame_);
    // A control only for measuring with the text block's font.
    probe_ = new awxTextBlock(panel_, wxID_ANY, "", wxPoint(0, 250), wxSize(10, 10));
  }
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  // Measured as the control measures: a client DC with the control's font.
  int Width(const wxString& text) const {
    wxClientDC dc(probe_);
    dc.SetFont(probe_->GetFont());
    return dc.GetTextExtent(text).x;
  }

  // A text block whose wrap width (client width less 4) is `wrapWidth`,
  // shown until it has been drawn once.
  awxTextBlock* Shown(const wxString& text, int wrapWidth, int height = 100) {
    auto* block = new awxTextBlock(panel_, wxID_ANY, text, wxPoint(10, 10),
                                   wxSize(wrapWidth + 4, height));
    frame_->Show();
    EXPECT_TRUE(guitest::WaitFor([&] { return block->IsLaidOut(); }));
    return block;
  }

  static std::vector<wxString> LinesOf(const awxTextBlock* block) {
    return std::vector<wxString>(block->GetLines().begin(), block->GetLines().end());
  }

  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
  awxTextBlock* probe_ = nullptr;
};

using LineList = std::vector<wxString>;

// Rows of `img` that hold any pixel different from `background`.
std::vector<bool> InkRows(const wxImage& img, const wxColour& background) {
  std::vector<bool> rows(img.GetHeight(), false);
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x)
      if (wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)) != background) {
        rows[y] = true;
        break;
      }
  return rows;
}

TEST_F(TextBlockTest, WrapsAtSpacesAndLineFeeds) {
  const wxString longWord = "Supercalifragilisticexpialidocious";
  struct Case {
    const char* what;
    wxString text;
    std::function<int()> wrapWidth;
    LineList expected;
  } cases[] = {
      {"empty text", "", [] { return 300; }, {""}},
      {"one line feed", "one\ntwo", [] { return 300; }, {"one", "two"}},
      {"two line feeds", "one\n\ntwo", [] { return 300; }, {"one", "", "two"}},
      {"trailing line feed", "one\n", [] { return 300; }, {"one", ""}},
      {"tabs and carriage returns are word characters", "alpha\tbeta\rgamma",
       [] { return 20; }, {"alpha\tbeta\rgamma"}},
      {"the first two words reach the width", "alpha beta ab",
       [&] { return Width("alpha beta"); }, {"alpha", "beta ab"}},
      {"two words one pixel narrower than the width", "alpha beta",
       [&] { return Width("alpha beta") + 1; }, {"alpha beta"}},
      {"break at the second of two spaces", "alpha  beta",
       [&] { return Width("alpha  beta"); }, {"alpha ", "beta"}},
      {"a long first word stands alone and whole", longWord + " ab cd",
       [&] { return Width(longWord) - 20; }, {longWord, "ab cd"}},
      {"a long word after a line feed is drawn once", "ab cd\n" + longWord + " ef",
       [&] { return Width(longWord) - 20; }, {"ab cd", longWord, "ef"}},
      {"the last word moves to a line of its own", "alpha beta gamma",
       [&] { return Width("alpha beta") + 1; }, {"alpha beta", "gamma"}},
      {"a long line breaks at each full width", "aa aa aa aa aa",
       [&] { return Width("aa aa"); }, {"aa", "aa", "aa", "aa", "aa"}},
  };
  // The case widths rely on these relations of the font's widths.
  ASSERT_LT(Width("beta ab"), Width("alpha beta"));
  ASSERT_LT(Width("alpha "), Width("alpha  beta"));
  ASSERT_LT(Width("ab cd"), Width(longWord) - 20);
  ASSERT_LT(Width("aa"), Width("aa aa"));

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ": \"" << c.text.utf8_str() << "\"");
    awxTextBlock* block = Shown(c.text, c.wrapWidth());
    EXPECT_EQ(LinesOf(block), c.expected);
    block->Destroy();
  }
}

TEST_F(TextBlockTest, WrapsOnceBeforeTheFirstPaintAndNeverAgain) {
  awxTextBlock* block = Shown("one two", 300);
  ASSERT_EQ(LinesOf(block), (LineList{"one two"}));
  // Text and size changes after the first drawing leave the lines alone.
  block->SetLabel("three\nfour five");
  block->SetSize(60, 100);
  ASSERT_TRUE(guitest::WaitRepainted({block}));
  EXPECT_EQ(LinesOf(block), (LineList{"one two"}));
  EXPECT_EQ(block->GetLabel(), "three\nfour five");
}

// The image follows the client size both ways, and what a larger size adds
// is the button face, never an unpainted (black) strip.
TEST_F(TextBlockTest, ImageFollowsTheSize) {
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  awxTextBlock* block = Shown("", 100, 30);
  for (const wxSize size : {wxSize(180, 60), wxSize(40, 20), wxSize(300, 33)}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
    block->SetSize(size);
    ASSERT_TRUE(guitest::WaitRepainted({block}));
    ASSERT_EQ(block->GetClientSize(), size);
    EXPECT_EQ(block->GetImage().GetSize(), size);
    for (bool ink : InkRows(block->GetImage().ConvertToImage(), face)) ASSERT_FALSE(ink);
  }
}

TEST_F(TextBlockTest, RendersLinesFlushLeftOnTheButtonFace) {
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const wxImage empty = Shown("", 200, 40)->GetImage().ConvertToImage();
  for (bool ink : InkRows(empty, face)) ASSERT_FALSE(ink) << "an empty text draws nothing";

  // Four lines in an image that holds two and a half: the lines start at
  // multiples of the line height, from x 0 (nothing is justified), and what
  // lies below the image is simply not there.
  const int lineHeight = probe_->GetTextExtent("|").y;
  const int height = lineHeight * 5 / 2;
  awxTextBlock* block = Shown("I one\nI two two two two\nI three\nI four", 400, height);
  ASSERT_EQ(block->GetLines().size(), 4u);
  const wxImage img = block->GetImage().ConvertToImage();
  ASSERT_EQ(img.GetHeight(), height);
  const std::vector<bool> rows = InkRows(img, face);
  for (int line = 0; line < 3; ++line) {
    SCOPED_TRACE(line);
    bool any = false;
    for (int y = line * lineHeight; y < std::min(height, (line + 1) * lineHeight); ++y)
      any = any || rows[y];
    EXPECT_TRUE(any);
  }
  // Every line begins with "I": ink in the first few columns of each band.
  for (int line = 0; line < 2; ++line) {
    int firstInk = img.GetWidth();
    for (int y = line * lineHeight; y < (line + 1) * lineHeight; ++y)
      for (int x = 0; x < firstInk; ++x)
        if (wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)) != face) {
          firstInk = x;
          break;
        }
    EXPECT_LE(firstInk, 3) << "line " << line;
  }
}

}  // namespace
