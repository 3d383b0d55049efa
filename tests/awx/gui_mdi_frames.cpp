// The MDI frame and child classes on real windows under Xvfb: a new child
// comes to the front, and the frame knows the child in front across
// activation and close, agreeing with the toolkit; it answers null while the
// closed child in front waits for deletion, and the one in front while one
// behind waits; registered ids reach the frame's own handlers while a child
// is in front, where other ids go to that child first; a child behind sits
// out idle passes when it says it may; and a new child's content size is the
// size the toolkit then gives its page.

#include <gtest/gtest.h>

#include <map>

#include <wx/app.h>
#include <wx/weakref.h>

#include "awx/awx_mdi_child_frame.h"
#include "awx/awx_mdi_parent_frame.h"
#include "tests/common/gui_test.h"

namespace {

class TestChild : public awxMDIChildFrame {
 public:
  TestChild(wxMDIParentFrame* parent, const wxString& title, bool sitsOut = false)
      : sitsOut_(sitsOut) {
    Create(parent, wxID_ANY, title);
    initialContent = InitialContentSize();
    Show();
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
      ++idles;
      event.Skip();
    });
    // Takes every menu and update-UI event offered to it.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { ++got[event.GetId()]; });
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { ++got[event.GetId()]; });
  }

  bool SitsOutIdleWhileBehind() const override { return sitsOut_; }

  wxSize initialContent;
  int idles = 0;
  std::map<int, int> got;

 private:
  bool sitsOut_;
};

class MdiFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new awxMDIParentFrame(nullptr, wxID_ANY, "mdi", wxPoint(40, 40), wxSize(640, 480));
    frame_->Show();
    ASSERT_TRUE(guitest::WaitFor([&] { return frame_->IsShownOnScreen(); }));
  }
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  TestChild* AddChild(const wxString& title, bool sitsOut = false) {
    auto* child = new TestChild(frame_, title, sitsOut);
    guitest::Pump(150);
    return child;
  }
  // What the toolkit itself finds in front.
  wxMDIChildFrame* ToolkitsFront() const { return frame_->wxMDIParentFrame::GetActiveChild(); }
  bool InFront(wxMDIChildFrame* child) {
    return guitest::WaitFor([&] { return frame_->GetActiveChild() == child; });
  }

  awxMDIParentFrame* frame_ = nullptr;
};

TEST_F(MdiFrames, TheFrameKnowsTheChildInFrontAcrossActivationAndClose) {
  EXPECT_EQ(frame_->GetActiveChild(), nullptr);
  TestChild* a = AddChild("a");
  EXPECT_TRUE(InFront(a));
  TestChild* b = AddChild("b");
  TestChild* c = AddChild("c");
  TestChild* d = AddChild("d");
  EXPECT_TRUE(InFront(d));
  EXPECT_EQ(ToolkitsFront(), d);

  for (TestChild* child : {a, b}) {
    SCOPED_TRACE(child->GetTitle().utf8_str().data());
    child->Activate();
    EXPECT_TRUE(InFront(child));
    EXPECT_EQ(ToolkitsFront(), child);
  }

  // Closed for deletion in idle time, a child waits for it. One behind
  // leaves the one in front in front.
  wxWeakRef<TestChild> closed(a);
  wxTheApp->ScheduleForDestruction(a);
  ASSERT_TRUE(wxPendingDelete.Member(a));
  EXPECT_EQ(frame_->GetActiveChild(), b);
  ASSERT_TRUE(guitest::WaitFor([&] { return !closed; }));
  EXPECT_EQ(frame_->GetActiveChild(), b);
  EXPECT_EQ(ToolkitsFront(), b);
  // While the one in front waits, no child is in front.
  closed = b;
  wxTheApp->ScheduleForDestruction(b);
  EXPECT_EQ(frame_->GetActiveChild(), nullptr);
  // Once it is gone, another one is in front, as the toolkit says.
  ASSERT_TRUE(guitest::WaitFor([&] { return !closed; }));
  ASSERT_TRUE(guitest::WaitFor([&] { return frame_->GetActiveChild() != nullptr; }));
  EXPECT_EQ(frame_->GetActiveChild(), ToolkitsFront());
  EXPECT_TRUE(frame_->GetActiveChild() == c || frame_->GetActiveChild() == d);

  // A child closed (deleted at once) is forgotten as well.
  wxMDIChildFrame* front = frame_->GetActiveChild();
  wxMDIChildFrame* other = front == c ? static_cast<wxMDIChildFrame*>(d) : c;
  ASSERT_TRUE(front->Close());
  EXPECT_NE(frame_->GetActiveChild(), front);
  EXPECT_TRUE(InFront(other));
  EXPECT_EQ(ToolkitsFront(), other);
  ASSERT_TRUE(other->Close());
  EXPECT_EQ(frame_->GetActiveChild(), nullptr);
}

TEST_F(MdiFrames, RegisteredIdsReachTheFrameWhileAChildIsInFront) {
  const int kDirect = wxID_HIGHEST + 1;
  const int kOffered = wxID_HIGHEST + 2;
  frame_->HandleWithoutActiveChild(kDirect);
  std::map<int, int> frameGot;
  for (int id : {kDirect, kOffered}) {
    frame_->Bind(wxEVT_MENU, [&](wxCommandEvent& event) { ++frameGot[event.GetId()]; }, id);
    frame_->Bind(wxEVT_UPDATE_UI, [&](wxUpdateUIEvent& event) { ++frameGot[event.GetId()]; }, id);
  }
  TestChild* child = AddChild("front");
  ASSERT_TRUE(InFront(child));

  const struct {
    const char* what;
    int id;
    bool menu;  // else update-UI
    bool toFrame;
  } cases[] = {
      {"registered menu event", kDirect, true, true},
      {"registered update-UI event", kDirect, false, true},
      {"other menu event", kOffered, true, false},
      {"other update-UI event", kOffered, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frameGot.clear();
    child->got.clear();
    if (c.menu) {
      wxCommandEvent event(wxEVT_MENU, c.id);
      event.SetEventObject(frame_);
      frame_->GetEventHandler()->ProcessEvent(event);
    } else {
      wxUpdateUIEvent event(c.id);
      event.SetEventObject(frame_);
      frame_->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_EQ(frameGot[c.id], c.toFrame ? 1 : 0);
    EXPECT_EQ(child->got[c.id], c.toFrame ? 0 : 1);
  }
}

TEST_F(MdiFrames, AChildBehindSitsOutIdlePassesWhenItMay) {
  TestChild* sitter = AddChild("sits out", true);
  TestChild* plain = AddChild("plain");
  TestChild* front = AddChild("front", true);
  ASSERT_TRUE(InFront(front));
  auto idlePasses = [&] {
    for (TestChild* child : {sitter, plain, front}) child->idles = 0;
    for (int i = 0; i < 5; ++i) wxTheApp->ProcessIdle();
  };

  idlePasses();
#ifdef __WXGTK__
  EXPECT_EQ(sitter->idles, 0) << "behind, and it may sit out";
#else
  EXPECT_GT(sitter->idles, 0) << "children behind may be on the screen";
#endif
  EXPECT_GT(plain->idles, 0) << "behind, but it may not sit out";
  EXPECT_GT(front->idles, 0) << "in front";

  sitter->Activate();
  ASSERT_TRUE(InFront(sitter));
  idlePasses();
  EXPECT_GT(sitter->idles, 0) << "in front";
#ifdef __WXGTK__
  EXPECT_EQ(front->idles, 0) << "behind now";
#endif
}

TEST_F(MdiFrames, ANewChildsContentSizeIsTheSizeItsPageGets) {
#ifdef __WXGTK__
  EXPECT_TRUE(awxMDIChildFrame::ChildrenArePages());
#endif
  TestChild* first = AddChild("first");
  ASSERT_TRUE(InFront(first));
  for (const wxSize frameSize : {wxSize(640, 480), wxSize(520, 400)}) {
    SCOPED_TRACE(frameSize.x);
    frame_->SetSize(frameSize);
    guitest::Pump(300);
    const wxSize front = frame_->GetActiveChild()->GetClientSize();
    TestChild* added = AddChild("added");
    if (awxMDIChildFrame::ChildrenArePages()) {
      EXPECT_EQ(added->initialContent, front);
      ASSERT_TRUE(InFront(added));
      EXPECT_EQ(added->GetClientSize(), added->initialContent);
    }
  }
}

}  // namespace
