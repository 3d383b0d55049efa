#include "awx/awx_status_bar.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/settings.h>

namespace {

// Room the bar leaves between a field's edge and its text, on each side.
#ifdef __WXMSW__
constexpr int kTextMargin = 4;
#else
constexpr int kTextMargin = 2;
#endif

class InstantButton : public wxButton {
 public:
  InstantButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxSize& size,
                const wxString& name)
      : wxButton(parent, id, label, wxDefaultPosition, size, 0, wxDefaultValidator, name) {
#ifdef __WXGTK3__
    GTKApplyCssStyle("* { transition: none; }");
#endif
  }
};

}  // namespace

wxBEGIN_EVENT_TABLE(awxStatusBar, wxStatusBar)
  EVT_SIZE(awxStatusBar::OnSize)
  EVT_ERASE_BACKGROUND(awxStatusBar::OnEraseBackground)
wxEND_EVENT_TABLE()

awxStatusBar::awxStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
    : wxStatusBar(parent, id, style, name) {}

void awxStatusBar::PlaceOverField(wxWindow* control, int field) {
  if (!control) return;
  placed_.emplace_back(control, field);
  // GTK sends no erase events to the bar, and the first size event may come
  // before the fields have their final widths: placed now too.
  PlaceControls();
}

wxButton* awxStatusBar::AddInstantButton(wxWindowID id, const wxString& label, const wxSize& size,
                                         const wxString& name) {
  return new InstantButton(this, id, label, size, name);
}

void awxStatusBar::PlaceControls() {
  wxRect rect;
  for (const auto& [control, field] : placed_) {
    if (control && GetFieldRect(field, rect)) control->SetSize(rect, wxSIZE_AUTO);
  }
}

void awxStatusBar::OnSize(wxSizeEvent& event) {
#ifdef __WXMSW__
  // The native bar moves its fields while it handles the size change itself,
  // after this handler: the controls are placed once it has.
  CallAfter([this] {
    SizeAllByText();
    PlaceControls();
    RefitTexts();
  });
#else
  // The bar recomputes its field widths in its own size handler, which would
  // only run after this one: it does that first, so the controls land on
  // the new fields rather than the old ones.
  wxStatusBar::OnSize(event);
  if (SizeAllByText()) Refresh();
  PlaceControls();
  RefitTexts();
#endif
  event.Skip();
}

void awxStatusBar::OnEraseBackground(wxEraseEvent& event) {
  PlaceControls();
  event.Skip();
}

void awxStatusBar::SizeFieldByText(int field, int leastWidth) {
  sizedByText_[field] = leastWidth;
  if (SizeByText(field)) {
    PlaceControls();
    RefitTexts();
  }
}

void awxStatusBar::ReserveForVariableFields(int width) {
  reservedForVariable_ = std::max(0, width);
  if (SizeAllByText()) {
    PlaceControls();
    RefitTexts();
  }
}

void awxStatusBar::SetFittingText(int field, FittingText make) {
  if (field < 0 || field >= GetFieldsCount() || !make) return;
  fitting_[field] = Fitting{std::move(make), wxString()};
  RefitTexts();
}

void awxStatusBar::SetTextShortener(Shortener shorten) { shorten_ = std::move(shorten); }

int awxStatusBar::TextAllowance(int field) const {
  int allowance = 2 * kTextMargin;
  if (field != GetFieldsCount() - 1) return allowance;
#ifdef __WXMSW__
  // The native bar draws its grip over the end of the last field.
  if (HasFlag(wxSTB_SIZEGRIP)) allowance += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
#elif !defined(__WXOSX__)
  // The generic bar keeps the last field's text off the grip.
  if (ShowsSizeGrip()) allowance += GetSizeGripRect().width;
#endif
  return allowance;
}

bool awxStatusBar::GetTextRect(int field, wxRect& rect) const {
  if (field < 0 || field >= GetFieldsCount() || !GetFieldRect(field, rect)) return false;
  rect.x += kTextMargin;
  rect.width = std::max(0, rect.width - TextAllowance(field));
  return true;
}

bool awxStatusBar::FitsField(int field, const wxString& text) const {
  wxRect rect;
  return GetTextRect(field, rect) && GetTextExtent(text).x <= rect.width;
}

int awxStatusBar::RectOverWidth(int field) const {
  wxRect rect;
  if (GetStatusWidth(field) >= 0 && GetFieldRect(field, rect)) return rect.width - GetStatusWidth(field);
  // A field of variable width has no width of its own to compare with: it
  // is laid out as the others are, the last one (with the grip) aside.
  for (int i = 0; i + 1 < GetFieldsCount(); ++i) {
    if (GetStatusWidth(i) >= 0 && GetFieldRect(i, rect)) return rect.width - GetStatusWidth(i);
  }
  return -2 * GetBorderX();
}

int awxStatusBar::FieldWidthFor(int field, const wxString& text) const {
  // One pixel more than the text, which is clipped at its last column.
  return GetTextExtent(text).x + TextAllowance(field) + 1 - RectOverWidth(field);
}

int awxStatusBar::WidthToShow(int field, const wxString& text) const {
  wxRect rect;
  if (field < 0 || field >= GetFieldsCount() || !GetFieldRect(field, rect))
    return GetClientSize().x;
  // The bar less the field as it is (narrower than nothing, too, while the
  // bar is narrower than its fixed fields), plus the field that the text
  // needs.
  int width = GetClientSize().x - rect.width + GetTextExtent(text).x + TextAllowance(field);
  // Fields of variable width get the room left over: what the others take
  // from it is not needed.
  for (int i = 0; i < GetFieldsCount(); ++i) {
    wxRect other;
    if (i != field && GetStatusWidth(i) < 0 && GetFieldRect(i, other)) width -= other.width;
  }
  return width;
}

void awxStatusBar::SetStatusWidths(int n, const int widths[]) {
  wxStatusBar::SetStatusWidths(n, widths);
  PlaceControls();
}

bool awxStatusBar::SizeByText(int field) {
  const auto sized = sizedByText_.find(field);
  if (sized == sizedByText_.end() || field >= GetFieldsCount()) return false;
  const int need = FieldWidthFor(field, GetFullText(field));
  // A bar laid out over-full leaves its fields of variable width nothing
  // rather than less: a second pass sees what the first one freed.
  bool changed = false;
  for (int pass = 0; pass < 3; ++pass) {
    // However long its text, the field leaves the rest of the bar most of
    // the room: fields of variable width squeezed to nothing are worse.
    // Fields sized by their text are served left to right: a later one gets
    // what the earlier ones leave. The room is what the fields of variable
    // width have beyond their reserve, as the bar lays them out: the margins
    // the native bar adds to each field and its size grip are in it.
    int room = std::max(0, GetStatusWidth(field));
    int variable = -1;
    int variableWidth = 0;
    for (int i = 0; i < GetFieldsCount(); ++i) {
      wxRect rect;
      if (GetStatusWidth(i) < 0) {
        if (variable < 0) variable = i;
        if (GetFieldRect(i, rect)) variableWidth += rect.width;
      } else if (i > field && sizedByText_.count(i) > 0) {
        room += GetStatusWidth(i);
      }
    }
    if (variable >= 0) {
      room += variableWidth - reservedForVariable_ - RectOverWidth(variable);
    } else {
      // Without such fields the room is what the others leave of the bar.
      room = GetClientSize().x;
      for (int i = 0; i < GetFieldsCount(); ++i) {
        const bool later = i > field && sizedByText_.count(i) > 0;
        if (i != field && !later && GetStatusWidth(i) > 0) room -= GetStatusWidth(i);
      }
    }
    const int most = std::max(sized->second, std::min(GetClientSize().x / 3, room));
    const int wanted = std::clamp(need, sized->second, most);
    if (GetStatusWidth(field) == wanted) break;
    std::vector<int> widths;
    for (int i = 0; i < GetFieldsCount(); ++i) widths.push_back(i == field ? wanted : GetStatusWidth(i));
    SetStatusWidths(static_cast<int>(widths.size()), widths.data());
    changed = true;
  }
  return changed;
}

wxString awxStatusBar::GetFullText(int field) const {
  const auto fitting = fitting_.find(field);
  if (fitting == fitting_.end()) return GetStatusText(field);
  return fitting->second.make([](const wxString&) { return true; });
}

bool awxStatusBar::SizeAllByText() {
  bool changed = false;
  for (const auto& sized : sizedByText_) changed = SizeByText(sized.first) || changed;
  return changed;
}

bool awxStatusBar::RefitText(int field) {
  const auto fitting = fitting_.find(field);
  if (fitting == fitting_.end() || field >= GetFieldsCount()) return false;
  fitting->second.shown =
      fitting->second.make([this, field](const wxString& text) { return FitsField(field, text); });
  const bool wasOwn = settingOwnText_;
  settingOwnText_ = true;
  SetStatusText(fitting->second.shown, field);
  settingOwnText_ = wasOwn;
  return true;
}

void awxStatusBar::RefitTexts() {
  for (const auto& fitting : fitting_) RefitText(fitting.first);
}

void awxStatusBar::DoUpdateStatusText(int number) {
  if (!settingOwnText_) {
    // Another text set on a fitting field ends its fitting.
    const auto fitting = fitting_.find(number);
    if (fitting != fitting_.end() && GetStatusText(number) != fitting->second.shown)
      fitting_.erase(fitting);
    if (shorten_ && fitting_.count(number) == 0) {
      // The text is the field's fitting text from now on: its whole text
      // sizes the field, and it shows as it fits there. What the field holds
      // after that is shown below.
      const wxString text = GetStatusText(number);
      fitting_[number] =
          Fitting{[shorten = shorten_, text](const TextFits& fits) { return shorten(text, fits); }, text};
      if (SizeByText(number)) {
        PlaceControls();
        RefitTexts();
        Refresh();
      } else {
        RefitText(number);
      }
    }
  }
  if (SizeByText(number)) {
    PlaceControls();
    RefitTexts();
    Refresh();
  }
#ifdef __WXGTK__
  wxRect field;
  if (GetFieldRect(number, field)) RefreshRect(field, true);
#else
  wxStatusBar::DoUpdateStatusText(number);
#endif
}
