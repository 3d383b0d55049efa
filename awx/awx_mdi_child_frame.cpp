#include "awx/awx_mdi_child_frame.h"

#include "awx/awx_mdi_parent_frame.h"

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
  return wxMDIChildFrame::Create(parent, id, title, pos, size, style, name);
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
