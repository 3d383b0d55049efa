// The serial port search and the port choice, with pseudo-terminals as the
// only candidates; plus the candidate list this system would search, built
// from given console and device names.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include <wx/ffile.h>
#include <wx/progdlg.h>
#include <wx/tokenzr.h>

#include "serial/port_access.h"
#include "serial/serialport.h"
#include "settings/serial_port_choice.h"
#include "settings/serial_port_search.h"
#include "tests/common/gui_test.h"
#include "tests/common/test_files.h"
#include "tests/settings/pty_ports.h"

namespace {

std::vector<wxString> ToVector(const wxArrayString& a) { return {a.begin(), a.end()}; }

class PortSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& p : ptys_) {
      p = std::make_unique<PtyPort>();
      ASSERT_TRUE(p->ok());
    }
    frame_ = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(50, 50), wxSize(300, 200));
    frame_->Show();
  }
  void TearDown() override { guitest::DestroyAllTopLevels(); }

  const wxString& Pty(int i) const { return ptys_[i]->path(); }

  // No progress dialog is left on the screen and the windows it disabled
  // work again.
  void ExpectSearchUiGone() {
    auto progressLeft = [] {
      for (wxWindow* tlw : wxTopLevelWindows) {
        if (dynamic_cast<wxGenericProgressDialog*>(tlw)) return true;
      }
      return false;
    };
    guitest::WaitFor([&] { return !progressLeft() && frame_->IsEnabled(); }, 2000);
    for (wxWindow* tlw : wxTopLevelWindows) {
      EXPECT_EQ(dynamic_cast<wxGenericProgressDialog*>(tlw), nullptr) << "progress dialog left";
    }
    EXPECT_TRUE(frame_->IsEnabled());
  }

  std::unique_ptr<PtyPort> ptys_[4];
  wxFrame* frame_ = nullptr;
};

TEST_F(PortSearchTest, ListsOnlyPortsThatOpenInCandidateOrder) {
  // The program's own port holds the fourth terminal open.
  wxSerialPort held;
  ASSERT_EQ(held.Open(Pty(3).utf8_str(), nullptr), SERIAL_OPEN_OK);

  const std::vector<wxString> candidates = {
      Pty(2), "/dev/pts/no-such-terminal", Pty(0), Pty(3), "/dev/null", Pty(2), Pty(1)};
  const wxArrayString found = FindSerialPorts(candidates);
  EXPECT_EQ(ToVector(found), (std::vector<wxString>{Pty(2), Pty(0), Pty(1)}));
  ExpectSearchUiGone();

  // The search closes what it opened: every port found opens again.
  for (const wxString& name : found) {
    wxSerialPort again;
    EXPECT_EQ(again.Open(name.utf8_str(), nullptr), SERIAL_OPEN_OK) << name;
  }
  // Once the program lets go of its port, the search finds it.
  held.Close();
  EXPECT_EQ(ToVector(FindSerialPorts({Pty(3)})), (std::vector<wxString>{Pty(3)}));
}

TEST_F(PortSearchTest, NothingToFind) {
  EXPECT_TRUE(FindSerialPorts({}).empty());
  EXPECT_TRUE(FindSerialPorts({"/dev/pts/no-such-terminal", "/dev/null"}).empty());
  ExpectSearchUiGone();
}

TEST_F(PortSearchTest, TheOverrideFeedsEverySearch) {
  CandidatesScope scope({Pty(1), Pty(0)});
  EXPECT_EQ(PortCandidates(wxEmptyString), (std::vector<wxString>{Pty(1), Pty(0)}));
  EXPECT_EQ(ToVector(FindSerialPorts(PortCandidates(wxEmptyString))), (std::vector<wxString>{Pty(1), Pty(0)}));
}

TEST_F(PortSearchTest, ChoiceFillsItselfAndSelectsTheFirstPort) {
  wxPanel* panel = new wxPanel(frame_);
  {
    CandidatesScope scope({Pty(1), Pty(2)});
    auto* choice = new SerialPortChoice(panel, 10004, PortCandidates(wxEmptyString), wxPoint(5, 5), wxSize(300, 80));
    EXPECT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(choice->GetSelection(), 0);
    EXPECT_EQ(choice->GetStringSelection(), Pty(1));
    EXPECT_EQ(choice->GetString(1), Pty(2));
    EXPECT_EQ(choice->GetSize().x, 120);  // whatever size was asked for
    EXPECT_EQ(choice->GetName(), "choice");
    EXPECT_EQ(choice->GetId(), 10004);
  }
  {
    CandidatesScope scope({"/dev/pts/no-such-terminal"});
    auto* empty = new SerialPortChoice(panel, wxID_ANY, PortCandidates(wxEmptyString));
    EXPECT_EQ(empty->GetCount(), 0u);
    EXPECT_EQ(empty->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(empty->GetStringSelection(), "");
  }
  ExpectSearchUiGone();
}

// Ports that other programs use are left out: one another process holds
// open, and one a lock file of a living process names (the lock directory is
// the test's own).
TEST_F(PortSearchTest, PortsOtherProgramsUseAreLeftOut) {
  testfiles::ScopedTempDir dir("grabix-locks");
  const SerialAccessPaths saved = wxSerialPort::GetAccessPaths();
  SerialAccessPaths paths = saved;
  paths.lockDir = dir.path();
  wxSerialPort::SetAccessPaths(paths);

  // Another program with the first terminal as its standard input.
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(Pty(0).utf8_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    dup2(fd, 0);
    for (int other = 3; other < 1024; ++other) close(other);
    execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  // A lock file of that same living process on the second terminal.
  std::ofstream(LockFilePath(dir.path(), Pty(1).ToStdString())) << "  " << holder << "\n";
  EXPECT_TRUE(guitest::WaitFor(
      [&] { return !FindPortHolders(Pty(0).ToStdString(), "/proc").empty(); }, 3000));

  EXPECT_EQ(ToVector(FindSerialPorts({Pty(0), Pty(1), Pty(2)})), (std::vector<wxString>{Pty(2)}));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  // The holder is gone and its lock stale: both are found again.
  EXPECT_EQ(ToVector(FindSerialPorts({Pty(0), Pty(1), Pty(2)})),
            (std::vector<wxString>{Pty(0), Pty(1), Pty(2)}));
  wxSerialPort::SetAccessPaths(saved);
  ExpectSearchUiGone();
}

}  // namespace
