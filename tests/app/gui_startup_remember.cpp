// What one start of the built program hands to the next: a port chosen in
// the settings dialog opens at the next start, which names no port; a port
// given with -p is used but not kept; the window opens where it was left; a
// broken settings file gives a window all the same. Starts without -p run
// in a mount namespace in which every /dev/ttyS* is /dev/null
// (scripts/hide-serial-consoles.sh): the default port com1 is /dev/ttyS0,
// which is this machine's console.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>

#include "app/command_ids.h"
#include "app/stored_settings.h"
#include "awx/awx_page_dialog.h"
#include "settings/connection_page.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/child_program.h"
#include "tests/common/command_output.h"
#include "tests/common/test_files.h"
#include "tests/settings/pty_ports.h"

namespace {

using testfiles::CommandOutput;
using testfiles::ReadFile;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The program started as from a desktop entry: its own configuration
// folder, its lock files in a folder of the test, no /dev/ttyS* to be seen.
class Program {
 public:
  Program(const std::string& configDir, const std::string& lockDir,
          const std::vector<std::string>& args)
      : child_(Hide(), Words(args),
               {"XDG_CONFIG_HOME=" + configDir, "GRABIX_LOCK_DIR=" + lockDir, "LC_ALL=C.UTF-8"},
               "", lockDir + "/../out", lockDir + "/../err") {}

  // The main window came up (the namespace and the program started).
  bool WindowShown() const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
      if (!CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(child_.pid()) +
                         " --name 'TRV Screendump Utility' 2>/dev/null")
               .empty())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // "x,y wxh" of the main window as the X server has it, or "".
  std::string Geometry() const {
    const std::string id = CommandOutput("xdotool search --onlyvisible --pid " +
                                         std::to_string(child_.pid()) +
                                         " --name 'TRV Screendump Utility' 2>/dev/null | head -1");
    if (id.empty()) return "";
    std::string g = CommandOutput("xdotool getwindowgeometry " + id.substr(0, id.size() - 1) +
                                  " | sed -n 's/.*Position: \\([-0-9,]*\\) .*/\\1/p; "
                                  "s/.*Geometry: //p' | paste -sd' '");
    if (!g.empty() && g.back() == '\n') g.pop_back();
    return g;
  }
  // Ends it as a desktop session would; its exit status, or -1.
  int Terminate() { return child_.Terminate(8000); }
  std::string Err() const { return child_.Err(); }
  // The names of its visible windows, one a line.
  std::string WindowNames() const { return child_.WindowNames(); }

 private:
  static std::string Hide() { return Env("GRABIX_SOURCE_DIR") + "/scripts/hide-serial-consoles.sh"; }
  static std::vector<std::string> Words(const std::vector<std::string>& args) {
    std::vector<std::string> words{Hide(), Env("GRABIX_BINARY_DIR") + "/grabix"};
    words.insert(words.end(), args.begin(), args.end());
    return words;
  }

  testprogram::ChildProgram child_;
};

// The line settings the other side of `port` sees: the program set them.
bool SetUpByTheProgram(int master) {
  termios t{};
  return tcgetattr(master, &t) == 0 && cfgetispeed(&t) == B115200 && (t.c_cflag & CRTSCTS) != 0;
}

// One entry as Python's configparser reads the file; "-" when it is absent.
std::string PythonReads(const std::string& path, const std::string& section,
                        const std::string& key) {
  std::string out = CommandOutput(
      "python3 -c 'import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
      "c.read(sys.argv[1], encoding=\"utf-8\"); print(c[sys.argv[2]].get(sys.argv[3], \"-\"))' '" +
      path + "' " + section + " " + key + " 2>&1");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

using SettingsDialogRun = guitest::DriveModal<awxPageDialog>;

class RememberTest : public frametest::FrameFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Env("GRABIX_BINARY_DIR").empty());
    ASSERT_EQ(access((Env("GRABIX_BINARY_DIR") + "/grabix").c_str(), X_OK), 0);
    config = temp.path() + "/config";
    lockDir = temp.path() + "/lock";
    settingsFile = config + "/grabix/settings.ini";
    mkdir(config.c_str(), 0700);
    mkdir(lockDir.c_str(), 0700);
  }
  bool LockTaken() const {
    return guitest::WaitFor([&] { return !CommandOutput("ls -A '" + lockDir + "'").empty(); },
                            10000);
  }
  bool LockGone() const { return CommandOutput("ls -A '" + lockDir + "'").empty(); }

  // A program run's settings as an earlier run kept them.
  void Keep(const std::function<void(AppContext&)>& set) {
    AppContext earlier;
    set(earlier);
    wxString error;
    ASSERT_TRUE(StoredSettings(wxString::FromUTF8(settingsFile)).Save(earlier, &error)) << error;
  }

  const testfiles::ScopedTempDir temp{"grabix-remember"};
  std::string config, lockDir, settingsFile;
};

TEST_F(RememberTest, APortChosenInTheDialogOpensAtTheNextStart) {
  testpty::PtyPair line(/*raw=*/true);
  ASSERT_TRUE(line.ok());
  line.CloseSlave();
  const wxString port = wxString::FromUTF8(line.path());
  {
    // This run: the user picks the port and asks for it at every start.
    const CandidatesScope scope({port});
    context.stored = std::make_shared<StoredSettings>(wxString::FromUTF8(settingsFile));
    MainFrame* frame = OpenMainFrame();
    wxTEST_DIALOG(frametest::Command(frame, ID_PREFERENCES), SettingsDialogRun([&](awxPageDialog* d) {
      auto* choice = wxDynamicCast(d->FindWindow(ID_CONN_PORT), wxChoice);
      EXPECT_EQ(choice->GetStringSelection(), port);
      wxDynamicCast(d->FindWindow(ID_CONN_OPEN_AT_START), wxCheckBox)->SetValue(true);
      return wxID_OK;
    }));
    EXPECT_TRUE(frame->IsPortOpen());
    frame->Close(true);
    guitest::DestroyAllTopLevels();
  }
  EXPECT_EQ(PythonReads(settingsFile, "connection", "port"), line.path());
  EXPECT_EQ(PythonReads(settingsFile, "connection", "openAtStart"), "1");
  termios fresh{};
  cfsetispeed(&fresh, B9600);
  cfsetospeed(&fresh, B9600);
  ASSERT_EQ(tcsetattr(line.master(), TCSANOW, &fresh), 0);

  // The next run names no port.
  Program next(config, lockDir, {});
  ASSERT_TRUE(next.WindowShown()) << next.Err();
  EXPECT_TRUE(LockTaken()) << "the kept port was not opened; stderr:\n" << next.Err();
  EXPECT_TRUE(SetUpByTheProgram(line.master()));
  const int status = next.Terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(LockGone());
  EXPECT_EQ(PythonReads(settingsFile, "connection", "port"), line.path());
}

// -p and -o hold for their run: the port given opens at start, and the kept
// port and flag are what they were.
TEST_F(RememberTest, APortGivenOnTheCommandLineIsNotKept) {
  testpty::PtyPair line(/*raw=*/true);
  ASSERT_TRUE(line.ok());
  line.CloseSlave();
  Keep([](AppContext& c) {
    c.connection.portName = "/dev/ttyUSB7";
    c.connection.portChosen = true;
  });
  Program run(config, lockDir, {"-o", "-p", line.path()});
  ASSERT_TRUE(run.WindowShown()) << run.Err();
  EXPECT_TRUE(LockTaken()) << "-o did not open the port; stderr:\n" << run.Err();
  const int status = run.Terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(PythonReads(settingsFile, "connection", "port"), "/dev/ttyUSB7");
  EXPECT_EQ(PythonReads(settingsFile, "connection", "openAtStart"), "0");
  EXPECT_EQ(PythonReads(settingsFile, "window", "maximised"), "0");  // the run's own: kept
}

// A kept port whose device is gone, with open-at-start: the start waits for
// it, without a message box (the main window is the only window).
TEST_F(RememberTest, AKeptPortThatIsGoneIsWaitedFor) {
  const std::string gone = temp.path() + "/ttyUSB9";
  Keep([&](AppContext& c) {
    c.connection.portName = wxString::FromUTF8(gone);
    c.connection.portChosen = true;
    c.connection.openAtStart = true;
  });
  Program run(config, lockDir, {});
  ASSERT_TRUE(run.WindowShown()) << run.Err();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // a few attempts
  EXPECT_EQ(run.WindowNames(), "TRV Screendump Utility\n");
  const int status = run.Terminate();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(PythonReads(settingsFile, "connection", "port"), gone);
}

// The window opens where it was left, as large as it was; a place on no
// display (one that was unplugged) keeps the size, and a size beyond the
// display (1280 x 1024 here) is made to fit.
TEST_F(RememberTest, TheWindowOpensWhereItWasLeft) {
  const struct {
    wxRect kept;
    const char* geometry;  // a prefix of "x,y wxh"
  } cases[] = {
      {wxRect(60, 50, 900, 700), "60,50 900x700"},
      {wxRect(5000, 4000, 700, 600), "0,0 700x600"},
      {wxRect(0, 0, 3000, 2500), "0,0 1280x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.geometry);
    Keep([&](AppContext& a) { a.frameRect = c.kept; });
    Program run(config, lockDir, {});
    ASSERT_TRUE(run.WindowShown()) << run.Err();
    std::string geometry;
    guitest::WaitFor([&] { return (geometry = run.Geometry()).rfind(c.geometry, 0) == 0; }, 5000);
    EXPECT_EQ(geometry.rfind(c.geometry, 0), 0u) << geometry;
    const int status = run.Terminate();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

// Broken files give a window, one line on the terminal, and a good file
// after the run.
TEST_F(RememberTest, ABrokenFileGivesDefaults) {
  const std::string cases[] = {
      std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0garbage", 16),
      "[connection]\nport\n[[[\n",
      "[pictures]\nformat=tiff\nkeepAtMost=-4\n",
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(content);
    mkdir((config + "/grabix").c_str(), 0700);
    testfiles::WriteFile(settingsFile, content);
    Program run(config, lockDir, {});
    ASSERT_TRUE(run.WindowShown()) << run.Err();
    EXPECT_NE(run.Err().find("grabix: "), std::string::npos) << run.Err();
    EXPECT_NE(run.Err().find(settingsFile), std::string::npos) << run.Err();
    EXPECT_NE(run.Err().find("defaults are used"), std::string::npos) << run.Err();
    const int status = run.Terminate();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(PythonReads(settingsFile, "pictures", "format"), "png");
    EXPECT_EQ(PythonReads(settingsFile, "pictures", "keepAtMost"), "-");
    EXPECT_EQ(PythonReads(settingsFile, "connection", "port"), "-");
  }
}

}  // namespace
