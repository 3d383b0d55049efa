#include "awx/awx_mdi_parent_frame.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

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

#ifdef __WXGTK__
struct awxMDIParentFrameTabs {
  static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (event->type != GDK_BUTTON_PRESS || (event->button != 2 && event->button != 3)) return FALSE;
    const auto click = event->button == 2 ? awxMDIParentFrame::TabClick::kMiddle
                                          : awxMDIParentFrame::TabClick::kRight;
    return static_cast<awxMDIParentFrame*>(data)->TabPressed(
        wxPoint(static_cast<int>(event->x_root), static_cast<int>(event->y_root)), click);
  }
};
#endif

void awxMDIParentFrame::SetOnTabClick(TabClickHandler handler) {
  onTabClick_ = std::move(handler);
#ifdef __WXGTK__
  wxMDIClientWindowBase* client = GetClientWindow();
  if (tabsWatched_ || !client || !client->GetHandle()) return;
  g_signal_connect(client->GetHandle(), "button-press-event",
                   G_CALLBACK(&awxMDIParentFrameTabs::OnButtonPress), this);
  tabsWatched_ = true;
#endif
}

wxRect awxMDIParentFrame::GetTabRect(const wxMDIChildFrame* child) const {
#ifdef __WXGTK__
  wxMDIClientWindowBase* client = GetClientWindow();
  if (!child || !client || !client->GetHandle() || !child->GetHandle()) return wxRect();
  GtkNotebook* notebook = GTK_NOTEBOOK(client->GetHandle());
  if (!gtk_notebook_get_show_tabs(notebook)) return wxRect();
  GtkWidget* label = gtk_notebook_get_tab_label(notebook, child->GetHandle());
  if (!label || !gtk_widget_get_mapped(label)) return wxRect();
  // A label has no window of its own: its allocation is in its parent's.
  GtkAllocation box;
  gtk_widget_get_allocation(label, &box);
  gint x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(label), &x, &y);
  // The tab reaches a little beyond its label on every side.
  return wxRect(x + box.x, y + box.y, box.width, box.height).Inflate(6, 4);
#else
  (void)child;
  return wxRect();
#endif
}

wxMDIChildFrame* awxMDIParentFrame::ChildWithTabAt(const wxPoint& at) const {
  wxMDIClientWindowBase* client = GetClientWindow();
  if (!client) return nullptr;
  wxMDIChildFrame* found = nullptr;
  int nearest = 0;
  // Tabs side by side may overlap by what they reach beyond their labels:
  // the nearest label wins.
  for (wxWindow* window : client->GetChildren()) {
    auto* child = dynamic_cast<wxMDIChildFrame*>(window);
    const wxRect tab = GetTabRect(child);
    if (tab.IsEmpty() || !tab.Contains(at)) continue;
    const int distance = std::abs(tab.x + tab.width / 2 - at.x);
    if (!found || distance < nearest) {
      found = child;
      nearest = distance;
    }
  }
  return found;
}

bool awxMDIParentFrame::TabPressed(const wxPoint& at, TabClick click) {
  wxMDIChildFrame* child = onTabClick_ ? ChildWithTabAt(at) : nullptr;
  if (!child) return false;
  // After the toolkit's press handling: the handler may close the child or
  // open a menu with an event loop of its own.
  wxWeakRef<wxMDIChildFrame> target = child;
  CallAfter([this, target, click] {
    if (target && onTabClick_) onTabClick_(target.get(), click);
  });
  return true;
}

awxMDIParentFrame::~awxMDIParentFrame() {
#ifdef __WXGTK__
  wxMDIClientWindowBase* client = GetClientWindow();
  if (tabsWatched_ && client && client->GetHandle())
    g_signal_handlers_disconnect_by_data(client->GetHandle(), this);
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
