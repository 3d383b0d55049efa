// The serial port search and the port choice, with pseudo-terminals as the
// only candidates; plus the candidate list this system would search, built
// from given console and device names.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <wx/ffile.h>
#include <wx/progdlg.h>
#include <wx/tokenzr.h>

#include "serial/serialport.h"
#include "settings/serial_port_choice.h"
#include "settings/serial_port_search.h"
#include "tests/common/gui_test.h"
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
    guitest::Pump(50);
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
  ASSERT_EQ(held.Open(Pty(3).utf8_str(), nullptr), 0);

  const std::vector<wxString> candidates = {
      Pty(2), "/dev/pts/no-such-terminal", Pty(0), Pty(3), "/dev/null", Pty(2), Pty(1)};
  const wxArrayString found = FindSerialPorts(candidates);
  EXPECT_EQ(ToVector(found), (std::vector<wxString>{Pty(2), Pty(0), Pty(1)}));
  ExpectSearchUiGone();

  // The search closes what it opened: every port found opens again.
  for (const wxString& name : found) {
    wxSerialPort again;
    EXPECT_EQ(again.Open(name.utf8_str(), nullptr), 0) << name;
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
  EXPECT_EQ(PortCandidates(), (std::vector<wxString>{Pty(1), Pty(0)}));
  EXPECT_EQ(ToVector(FindSerialPorts()), (std::vector<wxString>{Pty(1), Pty(0)}));
}

TEST_F(PortSearchTest, ChoiceFillsItselfAndSelectsTheFirstPort) {
  wxPanel* panel = new wxPanel(frame_);
  {
    CandidatesScope scope({Pty(1), Pty(2)});
    auto* choice = new SerialPortChoice(panel, 10004, wxPoint(5, 5), wxSize(300, 80));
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
    auto* empty = new SerialPortChoice(panel, wxID_ANY);
    EXPECT_EQ(empty->GetCount(), 0u);
    EXPECT_EQ(empty->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(empty->GetStringSelection(), "");
  }
  ExpectSearchUiGone();
}

// The default candidate list, built from given inputs only.
TEST(PortCandidates, BuiltFromConsolesDevicesAndTheCommandLine) {
  const std::vector<wxString> coms = {"com1", "com2", "com3", "com4", "com5",
                                      "com6", "com7", "com8", "com9"};
  auto without = [&](std::vector<wxString> v, const wxString& name) {
    v.erase(std::remove(v.begin(), v.end(), name), v.end());
    return v;
  };
  auto plus = [](std::vector<wxString> v, std::initializer_list<wxString> more) {
    v.insert(v.end(), more);
    return v;
  };
  struct Case {
    const char* what;
    wxString consoles;
    std::vector<wxString> dev;
    wxString option;
    std::vector<wxString> expected;
  } cases[] = {
      {"no console", "", {}, "", coms},
      {"the console's port is left out", "ttyS0\n", {}, "", without(coms, "com1")},
      {"several consoles", "tty0 ttyS0 ttyS4\n", {}, "",
       without(without(coms, "com1"), "com5")},
      {"USB before ACM, each in natural order; other entries ignored", "ttyS0",
       {"ttyUSB10", "ttyACM1", "ttyUSB2", "null", "ttyACM0", "ttyUSB0", "ttyS1", "ttyUSBx",
        "ttyUSB", "ttyACM2a"},
       "",
       plus(without(coms, "com1"),
            {"/dev/ttyUSB0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/ttyACM1"})},
      {"a USB console is left out", "ttyUSB0", {"ttyUSB0", "ttyUSB1"}, "",
       plus(coms, {"/dev/ttyUSB1"})},
      {"a port of its own from the command line comes last", "ttyS0", {"ttyUSB0"}, "/dev/pts/7",
       plus(without(coms, "com1"), {"/dev/ttyUSB0", "/dev/pts/7"})},
      {"a command-line port already listed is not repeated", "", {"ttyUSB0"}, "com3",
       plus(coms, {"/dev/ttyUSB0"})},
      {"nor under its device name", "", {"ttyUSB0"}, "/dev/ttyS2",
       plus(coms, {"/dev/ttyUSB0"})},
      {"nor a USB device named on the command line", "", {"ttyUSB0"}, "/dev/ttyUSB0",
       plus(coms, {"/dev/ttyUSB0"})},
      {"a command-line port that is the console is left out", "ttyS0", {}, "/dev/ttyS0",
       without(coms, "com1")},
      {"in any letter case", "ttyS0", {}, "COM1", without(coms, "com1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BuildPortCandidates(c.consoles, c.dev, c.option), c.expected);
  }
}

TEST(PortCandidates, ThisMachinesConsoleIsNeverACandidate) {
  // Builds the list only; nothing is opened.
  wxString consoles;
  wxFFile active("/sys/class/tty/console/active", "r");
  if (!active.IsOpened() || !active.ReadAll(&consoles)) GTEST_SKIP() << "no console information";
  const std::vector<wxString> candidates = DefaultPortCandidates();
  wxStringTokenizer names(consoles, " \n");
  while (names.HasMoreTokens()) {
    const std::string path = "/dev/" + names.GetNextToken().ToStdString();
    for (const wxString& c : candidates)
      EXPECT_NE(wxSerialPort::DevicePath(c.utf8_str()), path) << c;
  }
}

}  // namespace
