#pragma once

#include <functional>
#include <vector>

#include <wx/mdi.h>
#include <wx/weakref.h>

// An MDI parent frame that stays cheap with thousands of children. On GTK
// the children are pages of one notebook, and the toolkit finds the active
// one by a walk over all pages, which it does for every menu and update-UI
// event and in every idle pass. This frame knows itself which child is in
// front, as its children (awxMDIChildFrame) tell it, and lets chosen events
// past the child in front.
//
// Its children have no menu bars of their own: on GTK the frame skips the
// toolkit's idle pass that shows the front child's menu bar and hides the
// others'.
class awxMDIParentFrame : public wxMDIParentFrame {
 public:
  awxMDIParentFrame() = default;
  awxMDIParentFrame(wxWindow* parent, wxWindowID id, const wxString& title,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxDEFAULT_FRAME_STYLE | wxVSCROLL | wxHSCROLL,
                    const wxString& name = wxASCII_STR(wxFrameNameStr));
  // Destroys the children in a time that grows with their number, not its
  // square (quitting with thousands of pictures open): on GTK the frame is
  // hidden, the notebook's tabs go, the page in front becomes the first and
  // the pages are destroyed from the last, so that no page change and no
  // renumbering of the pages behind happens per child; and each child's
  // windows leave the display's list of handlers at its head.
  ~awxMDIParentFrame() override;

  // The child in front as the children told it: null while none is, or while
  // it waits to be deleted. Where the toolkit keeps the active child itself
  // (Windows), or no child has told yet, the toolkit's answer.
  // Saves a walk over all pages per menu and update-UI event on GTK
  // (bench_receive BM_ManyWindows/500 and /2000).
  wxMDIChildFrame* GetActiveChild() const override;

  // `child` came to the front.
  void ChildActivated(wxMDIChildFrame* child);
  // `child` is going away.
  void ChildGone(wxMDIChildFrame* child);

  // Menu and update-UI events with `id` go to the frame's own handlers
  // without being offered to the child in front first: for the frame's own
  // events that no child handles, sent many times a second.
  void HandleWithoutActiveChild(int id);

  // Brings the next child (or with `forward` false the previous one) to the
  // front, in the order of the pages; stepping past either end wraps around.
  void ActivateNeighbour(bool forward);

  // A press of the middle or the right mouse button on a child's tab.
  enum class TabClick { kMiddle, kRight };
  using TabClickHandler = std::function<void(wxMDIChildFrame* child, TabClick click)>;
  // `handler` is called for such presses on the tabs of the toolkit's
  // notebook (GTK), once the press's own event is over (it may close the
  // child or show a menu); the notebook does nothing else with them. Where children are free windows there
  // are no tabs, and it is never called.
  void SetOnTabClick(TabClickHandler handler);
  // Where the tab of `child` is on the screen; empty where it has none.
  wxRect GetTabRect(const wxMDIChildFrame* child) const;
  // The child whose tab is at the screen point `at`, or null.
  wxMDIChildFrame* ChildWithTabAt(const wxPoint& at) const;

  // Idle time sends update-UI events only to the frame and its bars, not to
  // the children: a child's event travels up to the frame, which looks for
  // the active child among all of them, so with many children open every
  // idle pass would cost the square of their number. Menus are brought up
  // to date when they open. (The mode is the program's, for every window.)
  void UpdateUIOutsideChildrenOnly();

  // Saves a walk over all pages per idle pass on GTK (bench_receive
  // BM_ManyWindows/500 and /2000, idle CPU).
  void OnInternalIdle() override;

 protected:
  // Saves finding and asking the child in front for each registered event
  // (bench_receive BM_ManyWindows/500 and /2000, idle CPU).
  bool TryBefore(wxEvent& event) override;

 private:
  // A press on the tabs (GTK): true when it was a click for the handler.
  bool TabPressed(const wxPoint& at, TabClick click);
  friend struct awxMDIParentFrameTabs;

  wxWeakRef<wxMDIChildFrame> front_;
  TabClickHandler onTabClick_;
  bool tabsWatched_ = false;
  std::vector<int> withoutActiveChild_;
};
