#include "awx/awx_mdi_parent_frame.h"

#include <algorithm>

#include <wx/app.h>

awxMDIParentFrame::awxMDIParentFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style,
                                     const wxString& name) {
  Create(parent, id, title, pos, size, style, name);
}

wxMDIChildFrame* awxMDIParentFrame::GetActiveChild() const {
#ifdef __WXGTK__
  if (wxMDIChildFrame* front = front_.get()) {
    // A child closed waits for idle time to be deleted: the toolkit does not
    // count it as active meanwhile.
    return wxPendingDelete.Member(front) ? nullptr : front;
  }
#endif
  return wxMDIParentFrame::GetActiveChild();
}

void awxMDIParentFrame::ChildActivated(wxMDIChildFrame* child) { front_ = child; }

void awxMDIParentFrame::ChildGone(wxMDIChildFrame* child) {
  if (front_.get() == child) front_ = nullptr;
}

void awxMDIParentFrame::HandleWithoutActiveChild(int id) {
  if (std::find(withoutActiveChild_.begin(), withoutActiveChild_.end(), id) ==
      withoutActiveChild_.end())
    withoutActiveChild_.push_back(id);
}

void awxMDIParentFrame::ActivateNeighbour(bool forward) {
  std::vector<wxMDIChildFrame*> children;
  if (wxMDIClientWindowBase* client = GetClientWindow()) {
    for (wxWindow* child : client->GetChildren()) {
      if (auto* frame = dynamic_cast<wxMDIChildFrame*>(child)) children.push_back(frame);
    }
  }
  if (children.empty()) return;
  const int n = static_cast<int>(children.size());
  const auto found = std::find(children.begin(), children.end(), GetActiveChild());
  const int active = found == children.end() ? -1 : static_cast<int>(found - children.begin());
  const int target = forward ? (active + 1) % n : active < 0 ? n - 1 : (active - 1 + n) % n;
  children[static_cast<size_t>(target)]->Activate();
}

namespace {

// Marks `window` and its children, except the subtree of `except`, for
// update-UI events in idle time.
void AskForIdleUpdates(wxWindow* window, const wxWindow* except) {
  if (!window || window == except) return;
  window->SetExtraStyle(window->GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
  for (wxWindow* child : window->GetChildren()) AskForIdleUpdates(child, except);
}

}  // namespace

void awxMDIParentFrame::UpdateUIOutsideChildrenOnly() {
  wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
  AskForIdleUpdates(this, GetClientWindow());
}

void awxMDIParentFrame::OnInternalIdle() {
#ifdef __WXGTK__
  // The toolkit's own pass shows the menu bar of the child in front and
  // hides the others', a walk over all children in every idle pass; the
  // children have no menu bars. Only a page just added needs it: it is
  // brought to the front there.
  if (!m_justInserted) {
    wxFrame::OnInternalIdle();
    return;
  }
#endif
  wxMDIParentFrame::OnInternalIdle();
}

bool awxMDIParentFrame::TryBefore(wxEvent& event) {
  if (std::find(withoutActiveChild_.begin(), withoutActiveChild_.end(), event.GetId()) !=
      withoutActiveChild_.end())
    return wxFrame::TryBefore(event);
  return wxMDIParentFrame::TryBefore(event);
}
