// The settings kept between runs: the file as another program reads it,
// files that are broken in every way a user or a crash can break them, the
// command line's values that stay out of it, and the file replaced whole.
// Then the main frame's side: the start with the connection opened (or the
// device waited for), and what OK and quitting keep.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/uiaction.h>

#include "app/command_ids.h"
#include "app/stored_settings.h"
#include "awx/awx_page_dialog.h"
#include "settings/connection_page.h"
#include "tests/app/frame_test_support.h"
#include "tests/common/command_output.h"
#include "tests/common/test_files.h"
#include "tests/settings/pty_ports.h"

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// Every kept value set to something other than its default.
void SetEveryValue(AppContext& c) {
  c.connection.portName = "/dev/serial/by-id/usb-FTDI $HOME 50%";
  c.connection.portChosen = true;
  c.connection.olderModel = true;
  c.connection.rawCapture = true;
  c.connection.rawCapturePath = "/tmp/line.cap";
  c.connection.openAtStart = true;
  c.pictures.autoSave = true;
  c.pictures.folder = wxString::FromUTF8("/home/me/Bilder/M\xC3\xA4rz");
  c.pictures.nameTemplate = "scope-{port}-{n:4}";
  c.pictures.format = PictureFileFormat::kJpeg;
  c.pictures.keepAtMost = 250;
  c.picturesStartFitted = false;
  c.saveAsFolder = "/home/me/saved";
  c.frameRect = wxRect(40, 30, 800, 700);
  c.frameMaximised = true;
}

void ExpectSameKept(const AppContext& a, const AppContext& b) {
  EXPECT_EQ(a.connection.portName, b.connection.portName);
  EXPECT_EQ(a.connection.portChosen, b.connection.portChosen);
  EXPECT_EQ(a.connection.olderModel, b.connection.olderModel);
  EXPECT_EQ(a.connection.rawCapture, b.connection.rawCapture);
  EXPECT_EQ(a.connection.rawCapturePath, b.connection.rawCapturePath);
  EXPECT_EQ(a.connection.openAtStart, b.connection.openAtStart);
  EXPECT_EQ(a.pictures.autoSave, b.pictures.autoSave);
  EXPECT_EQ(a.pictures.folder, b.pictures.folder);
  EXPECT_EQ(a.pictures.nameTemplate, b.pictures.nameTemplate);
  EXPECT_EQ(a.pictures.format, b.pictures.format);
  EXPECT_EQ(a.pictures.keepAtMost, b.pictures.keepAtMost);
  EXPECT_EQ(a.picturesStartFitted, b.picturesStartFitted);
  EXPECT_EQ(a.saveAsFolder, b.saveAsFolder);
  EXPECT_EQ(a.frameRect, b.frameRect);
  EXPECT_EQ(a.frameMaximised, b.frameMaximised);
}

// One entry as Python's configparser reads the file.
std::string PythonReads(const std::string& path, const std::string& section,
                        const std::string& key) {
  std::string out = testfiles::CommandOutput(
      "python3 -c 'import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
      "c.read(sys.argv[1], encoding=\"utf-8\"); print(c[sys.argv[2]][sys.argv[3]])' '" +
      path + "' " + section + " " + key);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Entries(const std::string& folder) {
  return testfiles::CommandOutput("ls -A '" + folder + "'");
}

TEST(StoredSettings, EveryValueComesBackAndAnotherReaderReadsTheFile) {
  const testfiles::ScopedTempDir temp("grabix-stored");
  // The folder is made, with its parents.
  const std::string path = temp.path() + "/config/grabix/settings.ini";
  AppContext written;
  SetEveryValue(written);
  StoredSettings store(wxString::FromUTF8(path));
  wxString error;
  ASSERT_TRUE(store.Save(written, &error)) << error;
  EXPECT_EQ(Entries(temp.path() + "/config/grabix"), "settings.ini\n") << "a temporary file stayed";

  EXPECT_EQ(PythonReads(path, "connection", "port"), "/dev/serial/by-id/usb-FTDI $HOME 50%");
  EXPECT_EQ(PythonReads(path, "pictures", "folder"), "/home/me/Bilder/M\xC3\xA4rz");
  EXPECT_EQ(PythonReads(path, "pictures", "template"), "scope-{port}-{n:4}");
  EXPECT_EQ(PythonReads(path, "pictures", "format"), "jpeg");
  EXPECT_EQ(PythonReads(path, "pictures", "keepAtMost"), "250");
  EXPECT_EQ(PythonReads(path, "window", "width"), "800");

  AppContext read;
  EXPECT_EQ(StoredSettings(wxString::FromUTF8(path)).Load(read), "");
  ExpectSameKept(read, written);

  // A "keep at most" never chosen is left out, and stays unchosen; the
  // built-in default port is no choice either.
  AppContext plain;
  ASSERT_TRUE(store.Save(plain, &error)) << error;
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.find("keepAtMost"), std::string::npos) << text;
  EXPECT_EQ(text.find("port="), std::string::npos) << text;
  AppContext again;
  SetEveryValue(again);
  EXPECT_EQ(StoredSettings(wxString::FromUTF8(path)).Load(again), "");
  ExpectSameKept(again, plain);
}

// A network port is kept as it was typed, IPv6 brackets and all.
TEST(StoredSettings, NetworkPortNamesComeBack) {
  const testfiles::ScopedTempDir temp("grabix-stored");
  const std::string path = temp.path() + "/settings.ini";
  for (const char* name : {"rfc2217://lab-server.example:2000", "socket://[::1]:4001"}) {
    SCOPED_TRACE(name);
    AppContext written;
    written.connection.portName = name;
    written.connection.portChosen = true;
    wxString error;
    ASSERT_TRUE(StoredSettings(wxString::FromUTF8(path)).Save(written, &error)) << error;
    EXPECT_EQ(PythonReads(path, "connection", "port"), name);
    AppContext read;
    EXPECT_EQ(StoredSettings(wxString::FromUTF8(path)).Load(read), "");
    EXPECT_EQ(read.connection.portName, name);
    EXPECT_TRUE(read.connection.portChosen);
  }
}

// What a broken file gives: the message (none, unreadable, or the entries
// that could not be used), and a value that shows the defaults were taken
// for what is wrong while what is right is used.
struct BrokenCase {
  const char* name;
  std::string content;  // "<dir>": a folder in the file's place
  const char* message;  // "" none, "read" unreadable, else the entry names
  std::function<void(const AppContext&)> check;
};

const AppContext kDefaults;

void DefaultPort(const AppContext& c) {
  EXPECT_EQ(c.connection.portName, kDefaults.connection.portName);
  EXPECT_FALSE(c.connection.portChosen);
  EXPECT_EQ(c.pictures.format, PictureFileFormat::kPng);
  EXPECT_FALSE(c.frameRect.has_value());
}

TEST(StoredSettings, ABrokenFileGivesDefaultsAndOneMessage) {
  std::string huge = "[pictures]\nfolder=";
  huge.append(2 << 20, 'a');
  const std::string goodPort = "[connection]\nport=/dev/ttyACM0\n";
  const auto portKept = [](const AppContext& c) {
    EXPECT_EQ(c.connection.portName, "/dev/ttyACM0");
    EXPECT_TRUE(c.connection.portChosen);
  };
  const BrokenCase cases[] = {
      {"empty", "", "", DefaultPort},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18) + "port=/dev/ttyACM0", "read",
       DefaultPort},
      {"not UTF-8", "[connection]\nport=/dev/tty\xff\xfe\n", "read", DefaultPort},
      {"lines that are no settings", goodPort + "this is not a setting\n[unclosed\n", "read",
       DefaultPort},
      {"a folder in its place", "<dir>", "read", DefaultPort},
      {"far too large", huge, "read", DefaultPort},
      {"a flag that is no flag", goodPort + "olderModel=yes\n", "connection/olderModel",
       [&](const AppContext& c) {
         portKept(c);
         EXPECT_FALSE(c.connection.olderModel);
       }},
      {"numbers out of range or no numbers",
       goodPort + "[pictures]\nkeepAtMost=10001\n[window]\nx=1\ny=2\nwidth=5\nheight=big\n",
       "pictures/keepAtMost, window/width, window/height",
       [&](const AppContext& c) {
         portKept(c);
         EXPECT_FALSE(c.pictures.keepAtMost.has_value());
         EXPECT_FALSE(c.frameRect.has_value());
       }},
      {"unknown names", goodPort + "[pictures]\nformat=gif\nstartZoom=huge\n",
       "pictures/format, pictures/startZoom",
       [&](const AppContext& c) {
         portKept(c);
         EXPECT_EQ(c.pictures.format, PictureFileFormat::kPng);
         EXPECT_TRUE(c.picturesStartFitted);
       }},
      {"a template with an unknown field", goodPort + "[pictures]\ntemplate=trv-{x}\nformat=bmp\n",
       "pictures/template",
       [&](const AppContext& c) {
         portKept(c);
         EXPECT_EQ(c.pictures.nameTemplate, kDefaultNameTemplate);
         EXPECT_EQ(c.pictures.format, PictureFileFormat::kBmp);
       }},
      {"an empty port", "[connection]\nport=\nolderModel=1\n", "connection/port",
       [](const AppContext& c) {
         EXPECT_EQ(c.connection.portName, kDefaults.connection.portName);
         EXPECT_TRUE(c.connection.olderModel);
       }},
      {"raw capture without a file", "[connection]\nrawCapture=1\n", "",
       [](const AppContext& c) { EXPECT_FALSE(c.connection.rawCapture); }},
  };
  for (const BrokenCase& bc : cases) {
    SCOPED_TRACE(bc.name);
    const testfiles::ScopedTempDir temp("grabix-broken");
    const std::string path = temp.path() + "/settings.ini";
    if (bc.content == "<dir>")
      mkdir(path.c_str(), 0700);
    else
      WriteFile(path, bc.content);
    AppContext context;
    StoredSettings store(wxString::FromUTF8(path));
    const wxString message = store.Load(context);
    const std::string m(message.utf8_str());
    if (std::string(bc.message).empty()) {
      EXPECT_EQ(m, "");
    } else if (std::string(bc.message) == "read") {
      EXPECT_EQ(m, "The stored settings in " + path + " could not be read: defaults are used.");
    } else {
      EXPECT_EQ(m, "Some stored settings in " + path + " could not be used (" + bc.message +
                       "): defaults are used for them.");
    }
    bc.check(context);
  }
}

// The command line's values hold for their run: the file keeps what it had
// for them, while what the user changes in the settings dialog is kept.
TEST(StoredSettings, CommandLineValuesAreNotKeptButDialogChoicesAre) {
  const testfiles::ScopedTempDir temp("grabix-given");
  const std::string path = temp.path() + "/settings.ini";
  AppContext before;
  SetEveryValue(before);
  wxString error;
  ASSERT_TRUE(StoredSettings(wxString::FromUTF8(path)).Save(before, &error)) << error;

  // -p, -r, -s, -t, -k and -o as the option scanner notes them.
  AppContext run;
  run.connection.portName = "/dev/pts/77";
  run.connection.portChosen = true;
  run.connection.rawCapture = true;
  run.connection.rawCapturePath = "/tmp/other.cap";
  run.connection.openAtStart = true;
  run.pictures.autoSave = true;
  run.pictures.folder = "/tmp/elsewhere";
  run.pictures.nameTemplate = "cli-{n}";
  run.pictures.keepAtMost = 3;
  run.given = CommandLineGiven{true, true, true, true, true, true};
  StoredSettings store(wxString::FromUTF8(path));
  EXPECT_EQ(store.Load(run), "");
  EXPECT_EQ(run.connection.portName, "/dev/pts/77");
  EXPECT_EQ(run.connection.rawCapturePath, "/tmp/other.cap");
  EXPECT_EQ(run.pictures.folder, "/tmp/elsewhere");
  EXPECT_EQ(run.pictures.nameTemplate, "cli-{n}");
  EXPECT_EQ(run.pictures.keepAtMost, 3);
  EXPECT_TRUE(run.connection.olderModel);  // not on the command line: the kept value
  ASSERT_TRUE(store.Save(run, &error)) << error;
  AppContext next;
  EXPECT_EQ(StoredSettings(wxString::FromUTF8(path)).Load(next), "");
  ExpectSameKept(next, before);

  // In the dialog the user picks another port and template; the rest the
  // command line gave stays out.
  const ConnectionSettings connection = run.connection;
  const PictureSettings pictures = run.pictures;
  run.connection.portName = "/dev/ttyUSB1";
  run.pictures.nameTemplate = "mine-{n}";
  StoredSettings::TakeDialogChoices(connection, pictures, run);
  ASSERT_TRUE(store.Save(run, &error)) << error;
  AppContext last;
  EXPECT_EQ(StoredSettings(wxString::FromUTF8(path)).Load(last), "");
  EXPECT_EQ(last.connection.portName, "/dev/ttyUSB1");
  EXPECT_EQ(last.pictures.nameTemplate, "mine-{n}");
  EXPECT_EQ(last.connection.rawCapturePath, before.connection.rawCapturePath);
  EXPECT_EQ(last.pictures.folder, before.pictures.folder);
  EXPECT_EQ(last.pictures.keepAtMost, before.pictures.keepAtMost);
}

// The file is replaced, never rewritten in place: a reader that has the old
// one open reads it whole, the path gives the new one. A folder that cannot
// be made is told.
TEST(StoredSettings, TheFileIsReplacedWhole) {
  const testfiles::ScopedTempDir temp("grabix-replace");
  const std::string path = temp.path() + "/settings.ini";
  AppContext first;
  wxString error;
  ASSERT_TRUE(StoredSettings(wxString::FromUTF8(path)).Save(first, &error)) << error;
  const std::string old = ReadFile(path);
  const int reader = open(path.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  AppContext second;
  SetEveryValue(second);
  ASSERT_TRUE(StoredSettings(wxString::FromUTF8(path)).Save(second, &error)) << error;
  std::string seen(old.size() + 100, '\0');
  const ssize_t n = pread(reader, seen.data(), seen.size(), 0);
  close(reader);
  ASSERT_GE(n, 0);
  seen.resize(static_cast<size_t>(n));
  EXPECT_EQ(seen, old);
  EXPECT_NE(ReadFile(path), old);
  EXPECT_EQ(Entries(temp.path()), "settings.ini\n");

  WriteFile(temp.path() + "/blocker", "x");
  StoredSettings blocked(wxString::FromUTF8(temp.path() + "/blocker/grabix/settings.ini"));
  EXPECT_FALSE(blocked.Save(second, &error));
  EXPECT_EQ(error, "The folder " + wxString::FromUTF8(temp.path()) +
                       "/blocker/grabix cannot be made.");
  EXPECT_EQ(ReadFile(temp.path() + "/blocker"), "x");
}

TEST(StoredSettings, TheFileIsInTheUsersConfigurationFolder) {
  const char* savedHome = std::getenv("HOME");
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  const std::string home = savedHome ? savedHome : "";
  const std::string xdg = savedXdg ? savedXdg : "";
  const struct {
    const char* xdg;  // null: unset
    const char* want;
  } cases[] = {
      {"/etc/xdg-of-me", "/etc/xdg-of-me/grabix/settings.ini"},
      {nullptr, "/home/me/.config/grabix/settings.ini"},
      {"", "/home/me/.config/grabix/settings.ini"},
      // a relative folder is no configuration folder
      {"relative/config", "/home/me/.config/grabix/settings.ini"},
  };
  setenv("HOME", "/home/me", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    if (c.xdg)
      setenv("XDG_CONFIG_HOME", c.xdg, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(StoredSettings::DefaultFilePath(), c.want);
  }
  setenv("HOME", home.c_str(), 1);
  if (savedXdg)
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

// ---------------------------------------------------------------------------
// The main frame

using SettingsDialogRun = guitest::DriveModal<awxPageDialog>;

class StartTest : public frametest::FrameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port.ok());
    path = temp.path() + "/settings.ini";
    context.stored = std::make_shared<StoredSettings>(wxString::FromUTF8(path));
  }

  const testfiles::ScopedTempDir temp{"grabix-start"};
  std::string path;
  PtyPort port;
};

// With "open at start" the port opens as the frame starts; a port whose
// device is not there is waited for without a message box (the catch-all
// dialog hook fails the test on any), and opens once the device appears.
// The start message stays in the status line until the connection changes.
TEST_F(StartTest, OpensAtStartOrWaitsForTheDevice) {
  context.connection.openAtStart = true;
  const std::string link = temp.path() + "/adapter";
  context.connection.portName = wxString::FromUTF8(link);
  MainFrame* frame = OpenMainFrame();
  frame->Start("Command line: unknown option -x");
  EXPECT_FALSE(frame->IsPortOpen());
  EXPECT_TRUE(frame->IsWaitingForDevice());
  EXPECT_EQ(frametest::StatusLine(frame), "Command line: unknown option -x");
  EXPECT_EQ(frame->GetConnection().StatusText(context.connection),
            "8N1 115200 " + wxString::FromUTF8(link) + " waiting for the device...");
  EXPECT_EQ(frametest::OpenNotices(), 0);

  ASSERT_EQ(symlink(port.path().utf8_str().data(), link.c_str()), 0);
  EXPECT_TRUE(guitest::WaitFor([&] { return frame->IsPortOpen(); }, 4000))
      << "the device that appeared was not opened";
  EXPECT_EQ(frametest::StatusLine(frame), "8N1 115200 " + wxString::FromUTF8(link) + " connect");
  frame->Close(true);
}

TEST_F(StartTest, OpensAtStartAtOnceWhenThePortIsThere) {
  context.connection.openAtStart = true;
  context.connection.portName = port.path();
  MainFrame* frame = OpenMainFrame();
  frame->Start("");
  EXPECT_TRUE(frame->IsPortOpen());
  EXPECT_EQ(frametest::StatusLine(frame), "8N1 115200 " + port.path() + " connect");
  // Without the flag nothing opens.
  guitest::DestroyAllTopLevels();
  AppContext plain;
  plain.connection.portName = port.path();
  auto* second = new MainFrame(plain, "TRV Screendump Utility", wxDefaultPosition, wxDefaultSize);
  second->Start("");
  EXPECT_FALSE(second->IsPortOpen());
  EXPECT_FALSE(second->IsWaitingForDevice());
}

// A chosen port that is not there is offered as missing and stays the
// choice; OK keeps the port and the open-at-start flag.
TEST_F(StartTest, TheDialogShowsAMissingPortAndKeepsWhatOkTakes) {
  const CandidatesScope scope({port.path()});
  context.connection.portName = "/dev/ttyUSB3";
  context.connection.portChosen = true;
  MainFrame* frame = OpenMainFrame();
  wxTEST_DIALOG(frametest::Command(frame, ID_PREFERENCES), SettingsDialogRun([&](awxPageDialog* d) {
    auto* choice = wxDynamicCast(d->FindWindow(ID_CONN_PORT), wxChoice);
    EXPECT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(choice->GetStringSelection(), "/dev/ttyUSB3 (not found)");
    // Wide enough for that entry, although it came after the page's layout.
    EXPECT_GE(choice->GetSize().x, choice->GetBestSize().x);
    auto* atStart = wxDynamicCast(d->FindWindow(ID_CONN_OPEN_AT_START), wxCheckBox);
    // Laid out inside the page, not cut off below it.
    EXPECT_TRUE(atStart->GetParent()->GetClientRect().Contains(atStart->GetRect()))
        << "check box at " << atStart->GetRect().y << "+" << atStart->GetRect().height
        << " in a page of height " << atStart->GetParent()->GetClientSize().y;
    EXPECT_FALSE(atStart->GetValue());
    atStart->SetValue(true);
    return wxID_CANCEL;
  }));
  EXPECT_FALSE(context.connection.openAtStart);
  // The built-in default is no choice: the search's first port is offered.
  context.connection = ConnectionSettings();
  wxTEST_DIALOG(frametest::Command(frame, ID_PREFERENCES), SettingsDialogRun([&](awxPageDialog* d) {
    auto* choice = wxDynamicCast(d->FindWindow(ID_CONN_PORT), wxChoice);
    EXPECT_EQ(choice->GetCount(), 1u);
    EXPECT_EQ(choice->GetSelection(), 0);
    wxDynamicCast(d->FindWindow(ID_CONN_OPEN_AT_START), wxCheckBox)->SetValue(true);
    return wxID_OK;
  }));
  EXPECT_TRUE(frame->IsPortOpen());
  AppContext next;
  EXPECT_EQ(StoredSettings(wxString::FromUTF8(path)).Load(next), "");
  EXPECT_EQ(next.connection.portName, port.path());
  EXPECT_TRUE(next.connection.portChosen);
  EXPECT_TRUE(next.connection.openAtStart);
}

// Quitting keeps the window's place, the zoom the user chose last for new
// pictures and the folder of the last Save As.
TEST_F(StartTest, QuittingKeepsTheWindowAndTheZoom) {
  MainFrame* frame = OpenMainFrame();
  frame->SetSize(wxRect(20, 10, 900, 720));
  guitest::WaitFor([&] { return frame->GetSize() == wxSize(900, 720); });
  frametest::AddPicture(frame, testdump::RandomDump(64, 48, 8, 2));
  frametest::Command(frame, ID_ZOOM_ACTUAL_SIZE);
  const wxRect place = frame->GetRect();
  frame->Close(true);
  guitest::DestroyAllTopLevels();

  AppContext next;
  EXPECT_EQ(StoredSettings(wxString::FromUTF8(path)).Load(next), "");
  EXPECT_EQ(next.frameRect, place);
  EXPECT_FALSE(next.picturesStartFitted);
  EXPECT_FALSE(next.frameMaximised);
}

// Save As starts in the folder a run before last saved into, and the folder
// it saves into is kept for the next run.
class SaveInto : public wxExpectModalBase<wxFileDialog, SaveInto> {
 public:
  SaveInto(wxString* shownIn, const wxString& path) : shownIn_(shownIn), path_(path) {}

 protected:
  int OnInvoked(wxFileDialog* dialog) const override {
    *shownIn_ = dialog->GetDirectory();
    dialog->SetPath(path_);
    // GTK applies the path later (see the guide's note on file dialogs).
    guitest::WaitFor([&] { return dialog->GetPath() == path_; }, 3000);
    return wxID_OK;
  }

 private:
  wxString* shownIn_;
  wxString path_;
};

TEST_F(StartTest, SaveAsStartsInTheFolderUsedLast) {
  const std::string earlier = temp.path() + "/earlier", later = temp.path() + "/later";
  mkdir(earlier.c_str(), 0700);
  mkdir(later.c_str(), 0700);
  context.saveAsFolder = wxString::FromUTF8(earlier);
  MainFrame* frame = OpenMainFrame();
  frametest::AddPicture(frame, testdump::RandomDump(64, 48, 8, 2));
  wxString shownIn;
  wxTEST_DIALOG(frametest::Command(frame, ID_SAVE_AS),
                SaveInto(&shownIn, wxString::FromUTF8(later + "/wave.png")));
  EXPECT_EQ(shownIn, wxString::FromUTF8(earlier));
  ASSERT_EQ(access((later + "/wave.png").c_str(), F_OK), 0) << "not saved";
  frame->Close(true);
  guitest::DestroyAllTopLevels();
  AppContext next;
  EXPECT_EQ(StoredSettings(wxString::FromUTF8(path)).Load(next), "");
  EXPECT_EQ(next.saveAsFolder, wxString::FromUTF8(later));
}

// New pictures start at the zoom the user chose last: from the line and
// from capture files alike (both go through the receive loop).
TEST_F(StartTest, NewPicturesStartAtTheZoomChosenLast) {
  const std::string capture = temp.path() + "/two.cap";
  WriteFile(capture, testdump::RandomDump(64, 48, 8, 2).Encode());
  MainFrame* frame = OpenMainFrame();
  for (const bool fitted : {false, true, false}) {
    SCOPED_TRACE(fitted ? "fit" : "actual size");
    frame->OpenFiles(wxArrayString(1, wxString::FromUTF8(capture)));
    ASSERT_FALSE(frame->GetPictureWindows().empty());
    ImageWindow* last = frame->GetPictureWindows().back();
    ASSERT_TRUE(frametest::WaitInFront(frame, last));
    // The zoom the previous step chose (fit at first, as a fresh program).
    EXPECT_EQ(last->GetCanvas()->IsFitToWindow(), context.picturesStartFitted);
    frametest::Command(frame, fitted ? ID_ZOOM_FIT : ID_ZOOM_ACTUAL_SIZE);
    EXPECT_EQ(context.picturesStartFitted, fitted);
  }
  frame->OpenFiles(wxArrayString(1, wxString::FromUTF8(capture)));
  EXPECT_FALSE(frame->GetPictureWindows().back()->GetCanvas()->IsFitToWindow());
}

}  // namespace
