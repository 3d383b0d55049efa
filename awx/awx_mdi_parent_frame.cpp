#include "awx/awx_mdi_parent_frame.h"

#include <algorithm>

#include <wx/app.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

awxMDIParentFrame::awxMDIParentFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style,
                                     const wxString& name) {
  Create(parent, id, title, pos, size, style, name);
}

#ifdef __WXGTK__
namespace {

// `window` and every window below it.
void CollectWindows(GdkWindow* window, std::vector<GdkWindow*>& windows) {
  windows.push_back(window);
  for (GList* child = gdk_window_peek_children(window); child; child = child->next)
    CollectWindows(static_cast<GdkWindow*>(child->data), windows);
}

// Every window GDK makes puts a handler on its display's "seat-removed", and
// a window that goes takes its handler off by a search through all the
// display's handlers: with thousands of pictures that is the square of their
// number. Taken off here in the order they were put on (the pages' order),
// each is found at the head of the list.
void TakeOffSeatHandlers(const wxWindowList& pages) {
  std::vector<GdkWindow*> windows;
  for (wxWindow* page : pages) {
    GtkWidget* widget = page->GetHandle();
    if (widget && gtk_widget_get_realized(widget) && gtk_widget_get_has_window(widget))
      CollectWindows(gtk_widget_get_window(widget), windows);
  }
  if (windows.empty()) return;
  GdkDisplay* display = gdk_window_get_display(windows.front());
  const guint seatRemoved = g_signal_lookup("seat-removed", GDK_TYPE_DISPLAY);
  if (seatRemoved == 0) return;
  const auto match = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);
  for (GdkWindow* window : windows) {
    if (const gulong handler =
            g_signal_handler_find(display, match, seatRemoved, 0, nullptr, nullptr, window))
      g_signal_handler_disconnect(display, handler);
  }
}

}  // namespace
#endif

awxMDIParentFrame::~awxMDIParentFrame() {
#ifdef __WXGTK__
  wxMDIClientWindowBase* client = GetClientWindow();
  if (!client || client->GetChildren().empty()) return;
  Hide();
  auto* notebook = GTK_NOTEBOOK(client->GetHandle());
  gtk_notebook_set_show_tabs(notebook, FALSE);
  gtk_notebook_set_current_page(notebook, 0);
  TakeOffSeatHandlers(client->GetChildren());
  while (!client->GetChildren().empty())
    client->GetChildren().GetLast()->GetData()->wxWindowBase::Destroy();
#endif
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
