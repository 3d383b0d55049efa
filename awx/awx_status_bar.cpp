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

int awxStatusBar::FieldWidthFor(int field, const wxString& text) const {
  // A field's rectangle lies inside its width by the bar's border on either
  // side; one pixel more than the text, which is clipped at its last column.
  return GetTextExtent(text).x + TextAllowance(field) + 2 * GetBorderX() + 1;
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
  // However long its text, the field leaves the rest of the bar most of
  // the room: fields of variable width squeezed to nothing are worse.
  // Fields sized by their text are served left to right: a later one gets
  // what the earlier ones leave.
  int room = GetClientSize().x - reservedForVariable_;
#if !defined(__WXMSW__) && !defined(__WXOSX__)
  // The generic bar shares out the width left of its size grip.
  if (ShowsSizeGrip()) room -= GetSizeGripRect().width;
#endif
  for (int i = 0; i < GetFieldsCount(); ++i) {
    const bool later = i > field && sizedByText_.count(i) > 0;
    if (i != field && !later && GetStatusWidth(i) > 0) room -= GetStatusWidth(i);
  }
  const int most = std::max(sized->second, std::min(GetClientSize().x / 3, room));
  const int wanted =
      std::clamp(FieldWidthFor(field, GetStatusText(field)), sized->second, most);
  if (GetStatusWidth(field) == wanted) return false;
  std::vector<int> widths;
  for (int i = 0; i < GetFieldsCount(); ++i) widths.push_back(i == field ? wanted : GetStatusWidth(i));
  SetStatusWidths(static_cast<int>(widths.size()), widths.data());
  return true;
}

bool awxStatusBar::SizeAllByText() {
  bool changed = false;
  for (const auto& sized : sizedByText_) changed = SizeByText(sized.first) || changed;
  return changed;
}

void awxStatusBar::RefitTexts() {
  for (auto& [field, fitting] : fitting_) {
    if (field >= GetFieldsCount()) continue;
    fitting.shown = fitting.make([this, field = field](const wxString& text) { return FitsField(field, text); });
    settingOwnText_ = true;
    SetStatusText(fitting.shown, field);
    settingOwnText_ = false;
  }
}

void awxStatusBar::DoUpdateStatusText(int number) {
  // Another text set on a fitting field ends its fitting.
  const auto fitting = fitting_.find(number);
  if (!settingOwnText_ && fitting != fitting_.end() && GetStatusText(number) != fitting->second.shown)
    fitting_.erase(fitting);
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
