#include "awx/awx_mdi_child_frame.h"

#include <wx/filename.h>

#include "awx/awx_mdi_parent_frame.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

awxMDIChildFrame::awxMDIChildFrame() {
  Bind(wxEVT_ACTIVATE, &awxMDIChildFrame::OnActivate, this);
}

awxMDIChildFrame::awxMDIChildFrame(wxMDIParentFrame* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& pos, const wxSize& size, long style,
                                   const wxString& name)
    : awxMDIChildFrame() {
  Create(parent, id, title, pos, size, style, name);
}

awxMDIChildFrame::~awxMDIChildFrame() {
  // Before the toolkit removes the page and brings another one to the
  // front. Looked up now: while the frame itself is being destroyed (and its
  // children with it) it is no longer an awxMDIParentFrame.
  if (auto* frame = dynamic_cast<awxMDIParentFrame*>(GetMDIParent())) frame->ChildGone(this);
}

bool awxMDIChildFrame::Create(wxMDIParentFrame* parent, wxWindowID id, const wxString& title,
                              const wxPoint& pos, const wxSize& size, long style,
                              const wxString& name) {
  tracked_ = dynamic_cast<awxMDIParentFrame*>(parent) != nullptr;
  if (!wxMDIChildFrame::Create(parent, id, title, pos, size, style, name)) return false;
  // The toolkit made the tab with the whole title.
  ShowTabText();
  return true;
}

void awxMDIChildFrame::SetTitle(const wxString& title) {
  // Each new tab text is a new label on GTK.
  if (title == GetTitle()) return;
  wxMDIChildFrame::SetTitle(title);
  ShowTabText();
}

wxString awxMDIChildFrame::TabTextFor(const wxString& title) {
  const wxFileName path(title);
  if (path.IsAbsolute() && !path.GetFullName().empty()) return path.GetFullName();
  return title;
}

#ifdef __WXGTK__
namespace {

// The notebook whose page `child` is, or null.
GtkNotebook* NotebookOf(const wxMDIChildFrame* child) {
  wxMDIParentFrame* frame = child->GetMDIParent();
  wxMDIClientWindowBase* client = frame ? frame->GetClientWindow() : nullptr;
  GtkWidget* widget = client ? client->GetHandle() : nullptr;
  if (!widget || !GTK_IS_NOTEBOOK(widget) || !child->GetHandle()) return nullptr;
  GtkNotebook* notebook = GTK_NOTEBOOK(widget);
  return gtk_notebook_page_num(notebook, child->GetHandle()) >= 0 ? notebook : nullptr;
}

}  // namespace
#endif

void awxMDIChildFrame::ShowTabText() {
#ifdef __WXGTK__
  GtkNotebook* notebook = NotebookOf(this);
  if (!notebook) return;
  const wxString title = GetTitle();
  const wxString tab = TabTextFor(title);
  // The toolkit's SetTitle puts a new label on the tab, with the whole title.
  gtk_notebook_set_tab_label_text(notebook, GetHandle(), tab.utf8_str());
  if (GtkWidget* label = gtk_notebook_get_tab_label(notebook, GetHandle()))
    gtk_widget_set_tooltip_text(label, tab == title ? nullptr : static_cast<const char*>(title.utf8_str()));
#endif
}

wxString awxMDIChildFrame::GetTabText() const {
#ifdef __WXGTK__
  if (GtkNotebook* notebook = NotebookOf(this)) {
    const char* text = gtk_notebook_get_tab_label_text(notebook, GetHandle());
    return text ? wxString::FromUTF8(text) : wxString();
  }
#endif
  return GetTitle();
}

void awxMDIChildFrame::BringToFront() {
  Activate();
  if (auto* frame = tracked_ ? dynamic_cast<awxMDIParentFrame*>(GetMDIParent()) : nullptr)
    frame->ChildActivated(this);
}

wxSize awxMDIChildFrame::InitialContentSize() const {
  wxSize size = GetClientSize();
#ifdef __WXGTK__
  if (wxMDIParentFrame* frame = tracked_ ? GetMDIParent() : nullptr) {
    const wxMDIChildFrame* front = frame->GetActiveChild();
    if (front && front != this) size = front->GetClientSize();
  }
#endif
  return size;
}

bool awxMDIChildFrame::SendIdleEvents(wxIdleEvent& event) {
#ifdef __WXGTK__
  // On GTK a child behind is a hidden page. (Elsewhere children behind may
  // well be on the screen.)
  wxMDIParentFrame* frame = GetMDIParent();
  if (tracked_ && frame && SitsOutIdleWhileBehind() && frame->GetActiveChild() != this)
    return false;
#endif
  return wxMDIChildFrame::SendIdleEvents(event);
}

void awxMDIChildFrame::OnActivate(wxActivateEvent& event) {
  if (event.GetActive()) {
    if (auto* frame = dynamic_cast<awxMDIParentFrame*>(GetMDIParent()))
      frame->ChildActivated(this);
  }
  event.Skip();
}
