#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <wx/statusbr.h>
#include <wx/weakref.h>

class wxButton;

// A status bar with controls over some of its fields, and what the toolkit
// needs for a bar that changes often:
// - a control given a field stays over it: it is placed whenever the fields
//   may have moved, once the bar has worked out their new widths;
// - on GTK a changed text is repainted with the window's next frame (the
//   generic bar paints it at once and waits for the display server, on
//   every change);
// - its buttons change between enabled and disabled at once (see
//   AddInstantButton);
// - fields that take the width their text needs, and texts that are made
//   again to fit their field whenever its width changes.
class awxStatusBar : public wxStatusBar {
 public:
  // Whether a text fits where it is to be shown.
  using TextFits = std::function<bool(const wxString& text)>;
  // Makes a field's text, told what fits the field.
  using FittingText = std::function<wxString(const TextFits& fits)>;

  awxStatusBar(wxWindow* parent, wxWindowID id = wxID_ANY, long style = wxSTB_DEFAULT_STYLE,
               const wxString& name = wxASCII_STR(wxStatusBarNameStr));

  // Keeps `control`, a child of the bar, over field `field`: now, and
  // whenever the fields move.
  void PlaceOverField(wxWindow* control, int field);

  // A button on the bar that changes between enabled and disabled at once.
  // The theme fades between the two on GTK, and every step of the fade
  // repaints the bar and the frame around it: a fifth of a second of
  // repaints each time, for a button nobody looks at just then.
  wxButton* AddInstantButton(wxWindowID id, const wxString& label, const wxSize& size,
                             const wxString& name);

  // Field `field` takes the width its text needs, never less than
  // `leastWidth`, whenever its text or the bar's width changes after this;
  // more than a third of the bar only when `leastWidth` is more.
  void SizeFieldByText(int field, int leastWidth);
  // Fields sized by their text leave the fields of variable width at least
  // `width` together (a field's least width still holds): the text the
  // bar is mainly there for keeps its room when the bar is narrow.
  void ReserveForVariableFields(int width);
  // Shows in field `field` the text `make` gives; `make` is asked again
  // whenever the field's width changes, until another text is set there.
  void SetFittingText(int field, FittingText make);
  // Makes a text, told the text meant for a field and what fits the field.
  using Shortener = std::function<wxString(const wxString& text, const TextFits& fits)>;
  // After this, a text set on any field in the ordinary way is shown as
  // `shorten` gives it, made again whenever the field's width changes (the
  // text sets the field's width, where it is sized by its text); an empty
  // `shorten` shows such texts as they are.
  void SetTextShortener(Shortener shorten);

  // The text meant for field `field`, which shows shortened where it does
  // not fit: a fitting text as it reads where everything fits.
  wxString GetFullText(int field) const;

  // The part of field `field` that its text is drawn in: the field less the
  // bar's margins and, for the last field, the size grip. False when there
  // is no such field.
  bool GetTextRect(int field, wxRect& rect) const;
  // Whether `text` fits the text rectangle of field `field`, in the bar's
  // font.
  bool FitsField(int field, const wxString& text) const;
  // The width the bar needs for field `field` to show `text` whole while
  // the other fields keep their widths (fields of variable width take none).
  int WidthToShow(int field, const wxString& text) const;
  // The width to give field `field` (as SetStatusWidths takes it) for
  // `text` to show whole in it, margins and grip included.
  int FieldWidthFor(int field, const wxString& text) const;

  // Moves the controls along with the fields.
  void SetStatusWidths(int n, const int widths[]) override;

 protected:
  void DoUpdateStatusText(int number) override;

 private:
  struct Fitting {
    FittingText make;
    wxString shown;  // what `make` gave last
  };

  // Puts every control over its field.
  void PlaceControls();
  // The pixels of field `field` that its text may not use.
  int TextAllowance(int field) const;
  // How much wider field `field`'s rectangle is than the width it is given
  // (less than nothing where it is narrower). The native bar of MSW adds its
  // margins to every field and the size grip to the last; the generic bar
  // takes its border from each.
  int RectOverWidth(int field) const;
  // Makes the fitting text of field `field` again; false when it has none.
  bool RefitText(int field);
  // Gives a field sized by its text the width its text needs; true when a
  // width changed (the fields moved).
  bool SizeByText(int field);
  // SizeByText for every field sized by its text.
  bool SizeAllByText();
  // Makes every fitting text again for its field.
  void RefitTexts();

  void OnSize(wxSizeEvent& event);
  void OnEraseBackground(wxEraseEvent& event);

  std::vector<std::pair<wxWeakRef<wxWindow>, int>> placed_;
  std::map<int, int> sizedByText_;  // field -> least width
  int reservedForVariable_ = 0;
  std::map<int, Fitting> fitting_;  // field -> its text's maker
  Shortener shorten_;
  bool settingOwnText_ = false;

  wxDECLARE_EVENT_TABLE();
};
