#pragma once

#include <wx/mdi.h>

// An MDI child that tells its frame, when that is an awxMDIParentFrame, when
// it comes to the front and when it goes, and that may sit out idle passes
// while it is behind another child.
class awxMDIChildFrame : public wxMDIChildFrame {
 public:
  awxMDIChildFrame();
  awxMDIChildFrame(wxMDIParentFrame* parent, wxWindowID id, const wxString& title,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxDEFAULT_FRAME_STYLE,
                   const wxString& name = wxASCII_STR(wxFrameNameStr));
  ~awxMDIChildFrame() override;

  // wxMDIChildFrame's, and the frame is asked whether it keeps the front
  // (two-step construction goes through this one).
  bool Create(wxMDIParentFrame* parent, wxWindowID id, const wxString& title,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = wxDEFAULT_FRAME_STYLE,
              const wxString& name = wxASCII_STR(wxFrameNameStr));

  // wxMDIChildFrame's; the title stays whole (GetTitle), while a tab of the
  // toolkit's (GTK's pages) shows TabTextFor(title), with the whole title
  // in its tooltip where the two differ.
  void SetTitle(const wxString& title) override;
  // What the child's tab shows, read back from the toolkit on GTK; where
  // children are free windows, the title (which their title bars show).
  wxString GetTabText() const;
  // The text a tab shows for `title`: the file name of a title that is an
  // absolute path (a whole path leaves no room for a second tab), else the
  // title itself.
  static wxString TabTextFor(const wxString& title);

  // Brings the child to the front, and its frame knows it at once (not
  // only once the toolkit's activation arrives): a command sent right after
  // acts on this child.
  void BringToFront();

  // Whether the toolkit sizes the children, as pages of one notebook that
  // all get its size (GTK), or they are free windows that take the size
  // they are given (Windows).
  static constexpr bool ChildrenArePages() {
#ifdef __WXGTK__
    return true;
#else
    return false;
#endif
  }

  // The client size to make this new child's content at. On GTK every
  // child is a page of one notebook and gets the size of the page in front:
  // content made at that size is not resized again once the page is laid
  // out (each resize of a child window during a layout pass asks for
  // another pass, and each pass walks every page). Elsewhere, and before any
  // child is in front, the child's own client size.
  wxSize InitialContentSize() const;

  // Whether this child may be left out of idle passes while another child
  // is in front (it catches up when it comes to the front).
  virtual bool SitsOutIdleWhileBehind() const { return false; }

  // Saves the idle pass over a child behind, a hidden page on GTK, which
  // otherwise costs more with every child open (bench_receive
  // BM_ManyWindows/500 and /2000, idle CPU and CPU per dump).
  bool SendIdleEvents(wxIdleEvent& event) override;

 private:
  void OnActivate(wxActivateEvent& event);
  // Gives the tab its text and tooltip for the title.
  void ShowTabText();

  bool tracked_ = false;  // the frame is an awxMDIParentFrame
};
