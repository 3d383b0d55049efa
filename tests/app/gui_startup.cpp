// Start-up steps one by one: options, program directory, language, catalog,
// help book choice; then the main frame with the German catalog on real
// windows, and the help books as the help viewer reads them.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/accel.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/sysopt.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/app_context.h"
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "base/name_template.h"
#include "app/receive_status_bar.h"
#include "app/scan_option.h"
#include "app/screen_dump_app.h"
#include "resources/grabix.xpm"
#include "tests/app/frame_test_support.h"
#include "tests/app/usage_text.h"
#include "tests/common/gui_test.h"
#include "tests/common/locale_environment.h"
#include "tests/common/test_files.h"

namespace {

wxString BinaryDir() {
  const char* dir = std::getenv("GRABIX_BINARY_DIR");
  return dir ? wxString(dir) : wxString();
}

using LocaleEnvironment = testlocale::LocaleEnvironment;

// A scratch directory, removed with its contents afterwards.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/grabix-startup-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  void File(const std::string& rel) const { std::ofstream(path_ + "/" + rel) << "x"; }
  void Dir(const std::string& rel) const { mkdir((path_ + "/" + rel).c_str(), 0755); }

 private:
  std::string path_;
};

void ResetScanner() {
  optionArgument = nullptr;
  nextWord = 0;
  clusterPos = nullptr;
}

// Runs ScanOptions on the words into `context` with fresh scanner state;
// captures stdout.
struct ScanRun {
  bool goOn;
  std::string out;
  int status = -1;  // the status to end with when !goOn
};
ScanRun Scan(AppContext& context, std::vector<std::string> words) {
  ResetScanner();
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  ScanRun r{true, {}};
  r.out = testfiles::CaptureOutput(1, [&] {
    const std::optional<int> end =
        ScreenDumpApp::ScanOptions(static_cast<int>(argv.size()), argv.data(), context);
    r.goOn = !end.has_value();
    if (end) r.status = *end;
  });
  return r;
}

// The language of a start with these words.
int LanguageOf(std::vector<std::string> words) {
  AppContext context;
  Scan(context, std::move(words));
  return context.language;
}

TEST(StartupOptions, SetTheValuesOfTheRun) {
  AppContext context;
  ScanRun r = Scan(context, {"grabix", "-l2"});
  EXPECT_TRUE(r.goOn);
  EXPECT_EQ(context.language, 2);
  EXPECT_EQ(LanguageOf({"grabix", "-l", "2"}), 2);
  EXPECT_EQ(LanguageOf({"grabix", "-l", "1"}), 1);
  EXPECT_EQ(LanguageOf({"grabix", "-l", "german"}), 0);  // not a number: reported, system's
  EXPECT_EQ(LanguageOf({"grabix", "-l"}), 0);            // no argument: left alone
  EXPECT_EQ(LanguageOf({"grabix", "-l", "2", "file", "-l", "1"}), 2);  // ends at "file"
  EXPECT_EQ(LanguageOf({"grabix", "-x", "-l", "2"}), 2);  // unknown option skipped

  EXPECT_EQ(context.themeFlag, 1);
  EXPECT_EQ(context.debugFlag, 0);
  Scan(context, {"grabix", "-cd"});
  EXPECT_EQ(context.themeFlag, 0);
  EXPECT_EQ(context.debugFlag, 1);

  Scan(context, {"grabix", "-D", "1"});
  EXPECT_EQ(context.aboutPageValue, 1);
  Scan(context, {"grabix", "-D2"});
  EXPECT_EQ(context.aboutPageValue, 2);
  Scan(context, {"grabix", "-D", "99999999999"});  // clamped, never wrapped round to a small value
  EXPECT_EQ(context.aboutPageValue, INT32_MAX);

  AppContext port;
  EXPECT_EQ(port.connection.portName, "com1");
  EXPECT_TRUE(port.portOption.empty());
  Scan(port, {"grabix", "-p", "/dev/ttyUSB0"});
  EXPECT_EQ(port.connection.portName, "/dev/ttyUSB0");
  EXPECT_EQ(port.portOption, "/dev/ttyUSB0");
  // An empty port name, or none, would mean the default port: the start is
  // refused, and what came before stays as it was.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"grabix", "-p", ""}, {"grabix", "-p"}, {"grabix", "-c", "-p", "", "-d"}}) {
    SCOPED_TRACE(words.size());
    ScanRun refused;
    const std::string err = testfiles::CaptureOutput(2, [&] { refused = Scan(port, words); });
    EXPECT_FALSE(refused.goOn);
    EXPECT_EQ(refused.status, ScreenDumpApp::kUsageError);
    EXPECT_NE(err.find("grabix: the port name after -p is "), std::string::npos) << err;
    EXPECT_EQ(port.connection.portName, "/dev/ttyUSB0");
  }
  EXPECT_EQ(port.debugFlag, 0);  // nothing after the refused option is applied

  ScanRun notText;
  const std::string err =
      testfiles::CaptureOutput(2, [&] { notText = Scan(port, {"grabix", "-p", "\xff"}); });
  EXPECT_FALSE(notText.goOn);
  EXPECT_EQ(notText.status, ScreenDumpApp::kUsageError);
  EXPECT_NE(err.find("the value of -p cannot be read as text"), std::string::npos) << err;
  EXPECT_EQ(port.connection.portName, "/dev/ttyUSB0");

  AppContext capture;
  Scan(capture, {"grabix", "-r", "/tmp/line.cap"});
  EXPECT_TRUE(capture.connection.rawCapture);
  EXPECT_EQ(capture.connection.rawCapturePath, "/tmp/line.cap");
}

// -s turns auto-save on into a folder given relative to the working
// directory (made when missing, with its parents); -t takes a template and
// refuses one with an unknown field, saying so on stderr.
TEST(StartupOptions, AutoSaveFolderAndTemplate) {
  const testfiles::ScopedTempDir temp("grabix-startup");
  const wxString cwd = wxGetCwd();
  ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(temp.path())));

  AppContext context;
  EXPECT_EQ(context.pictures.nameTemplate, kDefaultNameTemplate);
  EXPECT_FALSE(context.pictures.autoSave);
  Scan(context, {"grabix", "-s", "new/trv", "-t", "scope-{n:3}"});
  EXPECT_TRUE(context.pictures.autoSave);
  EXPECT_EQ(context.pictures.folder, wxString::FromUTF8(temp.path()) + "/new/trv");
  EXPECT_TRUE(wxFileName::DirExists(context.pictures.folder));
  EXPECT_EQ(context.pictures.nameTemplate, "scope-{n:3}");

  std::string err = testfiles::CaptureOutput(2, [&] { Scan(context, {"grabix", "-t", "a-{nr}"}); });
  EXPECT_EQ(context.pictures.nameTemplate, "scope-{n:3}");
  EXPECT_NE(err.find("unknown field {nr}"), std::string::npos) << err;

  // A folder that cannot be made is reported; auto-save is on all the same,
  // so every picture then says it was not saved.
  testfiles::WriteFile(temp.path() + "/file", "x");
  AppContext blocked;
  err = testfiles::CaptureOutput(2, [&] { Scan(blocked, {"grabix", "-s", "file/sub"}); });
  EXPECT_NE(err.find("cannot be made: Not a directory"), std::string::npos) << err;
  EXPECT_TRUE(blocked.pictures.autoSave);

  wxSetWorkingDirectory(cwd);
}

// -k takes the most picture windows kept open, 0 for no limit; anything but a
// count in range is refused on stderr and leaves the limit as it was (to
// follow auto-save), never taken as 0.
TEST(StartupOptions, KeepAtMost) {
  AppContext context;
  EXPECT_FALSE(context.pictures.keepAtMost.has_value());
  const struct {
    const char* word;
    std::optional<int32_t> keep;  // nullopt: refused
  } cases[] = {
      {"0", 0},     {"1", 1},     {"250", 250},   {"10000", kKeepAtMostHighest},
      {"10001", std::nullopt},    {"99999999999999999999", std::nullopt},
      {"-1", std::nullopt},       {"+5", std::nullopt},     {"12x", std::nullopt},
      {"", std::nullopt},         {"many", std::nullopt},   {" 5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("-k \"") + c.word + "\"");
    AppContext run;
    const std::string err =
        testfiles::CaptureOutput(2, [&] { Scan(run, {"grabix", "-k", c.word, "-l", "2"}); });
    EXPECT_EQ(run.pictures.keepAtMost, c.keep);
    EXPECT_EQ(run.language, 2);  // the scan goes on
    if (c.keep) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find("-k takes a number of pictures from 0"), std::string::npos) << err;
    }
  }
  AppContext joined;
  Scan(joined, {"grabix", "-k12"});
  EXPECT_EQ(joined.pictures.keepAtMost, 12);
  AppContext missing;  // the last word: no argument
  const std::string err = testfiles::CaptureOutput(2, [&] { Scan(missing, {"grabix", "-k"}); });
  EXPECT_FALSE(missing.pictures.keepAtMost.has_value());
  EXPECT_NE(err.find("-k takes"), std::string::npos) << err;
}

// Wrong input on the command line: the start goes on, standard error says
// what is wrong, and one line for the window sums it all up.
TEST(StartupOptions, WrongInputIsSummedUpForTheWindow) {
  const struct {
    std::vector<std::string> words;
    std::vector<const char*> stderrParts;
    const char* summary;
  } cases[] = {
      {{"grabix", "-x"}, {"grabix: unknown option -x\n"}, "Command line: unknown option -x"},
      {{"grabix", "-l", "5"},
       {"-l takes 0 (system default), 1 (english) or 2 (german), not \"5\""},
       "Command line: -l 5 is no language (0, 1 or 2): the system's is used"},
      {{"grabix", "-t", "x{x}"}, {"unknown field {x}"},
       "Command line: -t x{x} has the unknown field {x}"},
      {{"grabix", "-t", ""}, {"unknown field (none)"}, "Command line: -t without a template"},
      {{"grabix", "-k", "many"}, {"-k takes a number"},
       "Command line: -k many is no count from 0 to 10000"},
      {{"grabix", "-r"}, {"grabix: the option -r needs a value\n"}, "Command line: -r needs a value"},
      {{"grabix", "-xy", "-l", "9", "-cs"},
       {"unknown option -x", "unknown option -y", "not \"9\"", "the option -s needs a value"},
       "Command line: unknown option -x; unknown option -y; -l 9 is no language (0, 1 or 2): the "
       "system's is used; -s needs a value"},
      // Bytes that are no text in any encoding of the system: the value is
      // not used, rather than taken as an empty one.
      {{"grabix", "-t", "\xff{n}"}, {"the value of -t cannot be read as text"},
       "Command line: the value of -t is no readable text"},
      {{"grabix", "-s", "a\xff", "-r", "\xfe"},
       {"the value of -s cannot be read", "the value of -r cannot be read"},
       "Command line: the value of -s is no readable text; the value of -r is no readable text"},
      {{"grabix", "x.png", "\xff.png"}, {"a file name cannot be read as text"},
       "Command line: a file name is no readable text"},
      {{"grabix", "-c", "-l", "2", "-o", "-k", "3"}, {}, ""},
  };
  for (const auto& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    SCOPED_TRACE(words);
    AppContext context;
    ScanRun run;
    const std::string err = testfiles::CaptureOutput(2, [&] { run = Scan(context, c.words); });
    EXPECT_TRUE(run.goOn);
    for (const char* part : c.stderrParts) EXPECT_NE(err.find(part), std::string::npos) << err;
    if (c.stderrParts.empty()) {
      EXPECT_EQ(err, "");
    }
    EXPECT_EQ(ScreenDumpApp::CommandLineSummary(context.commandLineProblems), c.summary);
  }
}

// Values and file names outside ASCII, in UTF-8 (as Windows' wide command
// line reaches the scanner too), are taken whole.
TEST(StartupOptions, ValuesOutsideAsciiAreTakenWhole) {
  const testfiles::ScopedTempDir temp("grabix-text");
  const std::string folder = temp.path() + "/Pr\xc3\xbc" "fung \xe6\xb5\x8b";
  AppContext context;
  const std::string err = testfiles::CaptureOutput(2, [&] {
    Scan(context, {"grabix", "-s", folder, "-t", "Messung-f\xc3\xbcr-{n}", "-r",
                   "/tmp/Aufzeichnung-\xc3\xbc.txt", "-p", "COM\xe6\xb5\x8b",
                   "Bild-\xe6\xb5\x8b.png"});
  });
  EXPECT_EQ(err, "");
  EXPECT_TRUE(context.commandLineProblems.empty());
  EXPECT_EQ(context.pictures.folder, wxString::FromUTF8(folder));
  EXPECT_TRUE(wxFileName::DirExists(wxString::FromUTF8(folder)));
  EXPECT_EQ(context.pictures.nameTemplate, wxString::FromUTF8("Messung-f\xc3\xbcr-{n}"));
  EXPECT_EQ(context.connection.rawCapturePath,
            wxString::FromUTF8("/tmp/Aufzeichnung-\xc3\xbc.txt"));
  EXPECT_EQ(context.portOption, wxString::FromUTF8("COM\xe6\xb5\x8b"));
  ASSERT_EQ(context.filesToOpen.size(), 1u);
  EXPECT_EQ(context.filesToOpen[0], wxString::FromUTF8("Bild-\xe6\xb5\x8b.png"));
}

// -o opens the connection at start; like -p, -r, -s, -t and -k it is noted
// as given by the command line, so that it is not kept for the next run.
TEST(StartupOptions, TheCommandLineNotesWhatItGave) {
  AppContext none;
  Scan(none, {"grabix", "-c", "-l", "1"});
  EXPECT_FALSE(none.connection.openAtStart);
  const CommandLineGiven& g = none.given;
  EXPECT_FALSE(g.port || g.rawCapture || g.autoSaveFolder || g.nameTemplate || g.keepAtMost ||
               g.connectAtStart);

  const testfiles::ScopedTempDir temp("grabix-given");
  AppContext all;
  Scan(all, {"grabix", "-o", "-p", "/dev/ttyUSB0", "-r", "/tmp/x.cap", "-s", temp.path(), "-t",
             "a-{n}", "-k", "4"});
  EXPECT_TRUE(all.connection.openAtStart);
  EXPECT_TRUE(all.connection.portChosen);
  EXPECT_TRUE(all.given.port && all.given.rawCapture && all.given.autoSaveFolder &&
              all.given.nameTemplate && all.given.keepAtMost && all.given.connectAtStart);
  // A value that is not taken is not given either.
  AppContext refused;
  testfiles::CaptureOutput(2, [&] { Scan(refused, {"grabix", "-t", "a{x}", "-k", "x"}); });
  EXPECT_FALSE(refused.given.nameTemplate || refused.given.keepAtMost);
}

TEST(StartupOptions, HelpPrintsTheUsageAndStops) {
  AppContext context;
  ScanRun r = Scan(context, {"grabix", "-h", "-c", "-l", "2"});
  EXPECT_FALSE(r.goOn);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kUsage);
  EXPECT_EQ(context.language, 0);
  EXPECT_EQ(context.themeFlag, 1);  // nothing after -h is applied
  EXPECT_EQ(std::string(kUsageText), kUsage);

  AppContext other;
  r = Scan(other, {"grabix", "-c", "-l", "2"});
  EXPECT_TRUE(r.goOn);
  EXPECT_EQ(r.out, "");
}

TEST(StartupDirectory, PathPartAndProgramDirectory) {
  struct PathCase {
    const char* path;
    const char* part;
  } parts[] = {
      {"/opt/grabix/grabix", "/opt/grabix"}, {"/grabix", ""},          {"a/b\\c", "a/b"},
      {"C:\\tools\\grabix.exe", "C:\\tools"}, {"C:grabix", "C:."},     {"C:", "C:."},
      {"grabix", ""},                        {"", ""},
  };
  for (const PathCase& c : parts) {
    EXPECT_EQ(ScreenDumpApp::PathPart(c.path), c.part) << "path " << c.path;
  }

  TempDir tmp;
  tmp.File("grabix");
  tmp.Dir("sub");
  tmp.File("sub/grabix");
  tmp.Dir("dironly");
  const std::string d = tmp.path();
  struct DirCase {
    std::string program;
    std::string cwd;
    std::string dir;
  } dirs[] = {
      // absolute: the path part, whether or not the file exists
      {"/opt/grabix/grabix", d, "/opt/grabix"},
      {"\\x\\grabix", d, "\\x"},
      {"D:\\x\\grabix", d, "D:\\x"},
      // relative: found below the working directory
      {"grabix", d, d},
      {"./grabix", d, d + "/."},
      {"sub/grabix", d, d + "/sub"},
      {"grabix", d + "/", d},  // no doubled separator
      {"../grabix", d + "/sub", d + "/sub/.."},
      // relative, and no regular file there: empty
      {"missing", d, ""},
      {"dironly", d, ""},
      {"grabix", d + "/dironly", ""},
  };
  for (const DirCase& c : dirs) {
    EXPECT_EQ(ScreenDumpApp::ProgramDirectory(c.program, c.cwd), wxString(c.dir))
        << "program " << c.program << " in " << c.cwd;
  }
}

TEST(StartupHelpBook, GermanBookOnlyForGermany) {
  const struct {
    const char* canonical;
    const char* book;
  } cases[] = {
      {"de_DE", "/prog/grabix_help_de.zip"}, {"de_AT", "/prog/grabix_help_en.zip"},
      {"de_CH", "/prog/grabix_help_en.zip"}, {"de", "/prog/grabix_help_en.zip"},
      {"en_GB", "/prog/grabix_help_en.zip"}, {"", "/prog/grabix_help_en.zip"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScreenDumpApp::HelpBookPath("/prog", c.canonical), c.book) << c.canonical;
  }
  // The empty program directory puts the book at the root.
  EXPECT_EQ(ScreenDumpApp::HelpBookPath("", "de_DE"), "/grabix_help_de.zip");
}

// Language choice, catalog and book for the combinations of system language
// and "-l" that matter; the catalog is the one built beside the program.
TEST(StartupLanguage, LocaleCatalogAndBook) {
  ASSERT_FALSE(BinaryDir().empty()) << "GRABIX_BINARY_DIR is not set";
  ASSERT_TRUE(wxFileExists(BinaryDir() + "/de/LC_MESSAGES/grabix.mo"))
      << "build the grabix_catalogs target first";
  const struct {
    const char* system;
    int option;
    const char* canonical;  // null: anything but de_DE
    bool german;
    const char* book;
  } cases[] = {
      {"en_US.UTF-8", 2, "de_DE", true, "grabix_help_de.zip"},
      {"C", 2, "de_DE", true, "grabix_help_de.zip"},
      {"de_DE.UTF-8", 1, nullptr, false, "grabix_help_en.zip"},
      {"de_AT.UTF-8", 0, "de_AT", true, "grabix_help_en.zip"},
      {"de_AT.UTF-8", 2, "de_DE", true, "grabix_help_de.zip"},
      {"de_DE.UTF-8", 0, "de_DE", true, "grabix_help_de.zip"},
      {"en_US.UTF-8", 0, "en_US", false, "grabix_help_en.zip"},
      {"de_DE.UTF-8", 7, "de_DE", true, "grabix_help_de.zip"},  // other values: the system's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("system ") + c.system + ", -l " + std::to_string(c.option));
    LocaleEnvironment env(c.system);
    auto locale = std::make_unique<wxLocale>();
    ScreenDumpApp::InitLocale(*locale, c.option);
    const wxString canonical = locale->GetCanonicalName();
    if (c.canonical)
      EXPECT_EQ(canonical, c.canonical);
    else
      EXPECT_NE(canonical, "de_DE");
    const bool loaded = ScreenDumpApp::LoadCatalog(*locale, BinaryDir());
    if (c.german) {
      EXPECT_TRUE(loaded);
    }
    EXPECT_EQ(wxGetTranslation("Really quit?", "grabix"),
              c.german ? "Wirklich beenden?" : "Really quit?");
    EXPECT_EQ(ScreenDumpApp::HelpBookPath(BinaryDir(), canonical),
              BinaryDir() + "/" + c.book);
  }
}

TEST(StartupLanguage, HelpViewerTextsAreTranslated) {
  // During static initialisation no catalog was loaded: the texts stayed English.
  EXPECT_EQ(g_helpViewerTexts[0], "Show/hide navigation panel");
  EXPECT_EQ(g_helpViewerTexts[20], "(bookmarks)");
  EXPECT_EQ(g_helpViewerTexts[27], "(bookmarks)");
  EXPECT_EQ(g_helpViewerTexts[kHelpViewerTextCount - 1], "Cannot print empty page.");

  LocaleEnvironment env("en_US.UTF-8");
  wxLocale locale;
  ScreenDumpApp::InitLocale(locale, 2);
  ASSERT_TRUE(ScreenDumpApp::LoadCatalog(locale, BinaryDir()));
  for (const wxString& text : g_helpViewerTexts) {
    const wxString german = wxGetTranslation(text, "grabix");
    EXPECT_NE(german, text) << "no German text in the program's catalog for \"" << text << "\"";
  }
  EXPECT_EQ(wxGetTranslation("%i of %i", "grabix"), "%i von %i");
}

// --- the main frame in German ---------------------------------------------------

// Answers a message box after checking its caption (unless empty) and the
// start of its text.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
 public:
  ExpectMessageBox(const wxString& caption, const wxString& textStart, bool* seen)
      : caption_(caption), textStart_(textStart), seen_(seen) {}

 protected:
  int OnInvoked(wxMessageDialog* dlg) const override {
    if (!caption_.empty()) {
      EXPECT_EQ(dlg->GetCaption(), caption_);
    }
    EXPECT_TRUE(dlg->GetMessage().StartsWith(textStart_))
        << "message: " << dlg->GetMessage().utf8_str();
    *seen_ = true;
    return wxID_OK;
  }

 private:
  wxString caption_, textStart_;
  bool* seen_;
};

wxHtmlHelpFrame* FindHelpFrame() {
  for (wxWindow* w : wxTopLevelWindows) {
    if (auto* f = dynamic_cast<wxHtmlHelpFrame*>(w)) return f;
  }
  return nullptr;
}

class GermanFrame : public frametest::FrameFixture {
 protected:
  void SetUp() override {
    ASSERT_FALSE(BinaryDir().empty());
    env_ = std::make_unique<LocaleEnvironment>("en_US.UTF-8");  // an English system, -l 2
    locale_ = std::make_unique<wxLocale>();
    ScreenDumpApp::InitLocale(*locale_, 2);
    ASSERT_TRUE(ScreenDumpApp::LoadCatalog(*locale_, BinaryDir()));
    context.helpBookPath = ScreenDumpApp::HelpBookPath(BinaryDir(), locale_->GetCanonicalName());
    // A port name that surely does not exist: the open command must fail.
    context.connection.portName = "/nonexistent/grabix-test-port";
    frame_ = OpenMainFrame();
  }
  void TearDown() override {
    FrameFixture::TearDown();
    locale_.reset();
    env_.reset();
  }
  // Sends a key to the frame as the keyboard would.
  void Key(int keycode, int modifiers) {
    frame_->Raise();
    frame_->SetFocus();
    // Keys go to the window under the pointer (there is no window manager);
    // the X server takes the raise in its own time, and no event of this
    // program tells when.
    guitest::Pump(50);
    wxUIActionSimulator sim;
    sim.Char(keycode, modifiers);
  }

  std::unique_ptr<LocaleEnvironment> env_;
  std::unique_ptr<wxLocale> locale_;
  MainFrame* frame_ = nullptr;
};

TEST_F(GermanFrame, MenusAreGermanAndKeepTheirKeys) {
  wxMenuBar* bar = frame_->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  const char* titles[] = {"&File", "&Edit", "&View", "&Options", "&Window", "&Help"};
  ASSERT_EQ(bar->GetMenuCount(), std::size(titles));
  for (size_t i = 0; i < std::size(titles); ++i) {
    const wxString german = wxGetTranslation(titles[i], "grabix");
    EXPECT_NE(german, titles[i]);
    EXPECT_EQ(bar->GetMenuLabel(i), german);
  }

  const struct {
    int id;
    const char* label;
  } items[] = {
      {ID_OPEN_PORT, "&Open COM\tCtrl-O"}, {ID_CLOSE_PORT, "&Close COM\tCtrl-Q"},
      {ID_SAVE_AS, "Save &As..."},         {ID_CLOSE_WINDOW, "C&lose\tCtrl-W"},
      {ID_EXIT, "E&xit\tAlt-F4"},
      {ID_CUT, "Cut\tCtrl-X"},             {ID_COPY, "Copy\tCtrl-C"},
      {ID_NEXT_WINDOW, "&Next Window\tCtrl-N"},
      {ID_PREVIOUS_WINDOW, "&Previous Windows\tCtrl-P"},
      {ID_PREFERENCES, "&Preverence"},     {ID_HELP, "Pollux &Help\tF1"},
      {ID_ABOUT, "&About...\tCtrl-A"},   {ID_CLOSE_ALL_SAVED, "Close All &Saved"},
  };
  for (const auto& it : items) {
    SCOPED_TRACE(it.label);
    wxMenuItem* item = bar->FindItem(it.id);
    ASSERT_NE(item, nullptr);
    const wxString german = wxGetTranslation(it.label, "grabix");
    EXPECT_NE(wxStripMenuCodes(german), wxStripMenuCodes(it.label));
    EXPECT_EQ(item->GetItemLabelText(), wxStripMenuCodes(german));
    // The German label carries a mnemonic where the English one has one.
    EXPECT_EQ(german.BeforeFirst('\t').Contains("&"), wxString(it.label).BeforeFirst('\t').Contains("&"));

    std::unique_ptr<wxAcceleratorEntry> english(wxAcceleratorEntry::Create(it.label));
    std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
    if (!english) {
      EXPECT_EQ(accel, nullptr);
      continue;
    }
    ASSERT_NE(accel, nullptr) << "the German item lost its key";
    EXPECT_EQ(accel->GetKeyCode(), english->GetKeyCode());
    EXPECT_EQ(accel->GetFlags(), english->GetFlags());
  }
}

TEST_F(GermanFrame, StatusBarIsGerman) {
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0),
            "8N1 115200 /nonexistent/grabix-test-port getrennt");
  EXPECT_EQ(frame_->GetReceiveStatusBar()->GetCancelButton()->GetLabel(), "Abbrechen");
}

TEST_F(GermanFrame, KeysOpenGermanMessages) {
  // Ctrl-O: the port cannot be opened; the message names it, in German.
  bool seen = false;
  wxTEST_DIALOG(
      {
        Key('O', wxMOD_CONTROL);
        guitest::WaitFor([&] { return seen; }, 5000);
      },
      // The caption is the toolkit's default one.
      ExpectMessageBox(wxString(),
                       "/nonexistent/grabix-test-port kann nicht geöffnet werden", &seen));
  EXPECT_TRUE(seen);

  // Ctrl-A: the About box.
  seen = false;
  wxTEST_DIALOG(
      {
        Key('A', wxMOD_CONTROL);
        guitest::WaitFor([&] { return seen; }, 5000);
      },
      frametest::ExpectAboutBox("Über TRV Screendump Utility", "TRV Screendump Utility\nVersion",
                                &seen));
  EXPECT_TRUE(seen);
}

TEST_F(GermanFrame, F1ShowsTheGermanBookContents) {
  EXPECT_TRUE(frame_->Context().helpBookPath.EndsWith("/grabix_help_de.zip"));
  Key(WXK_F1, wxMOD_NONE);
  wxHtmlHelpFrame* help = nullptr;
  ASSERT_TRUE(guitest::WaitFor([&] { return (help = FindHelpFrame()) != nullptr; }, 5000));
  wxHtmlWindow* html = help->GetHelpWindow()->GetHtmlWindow();
  ASSERT_TRUE(guitest::WaitFor([&] { return html->GetOpenedPage().EndsWith("index.htm"); }, 5000))
      << "opened: " << html->GetOpenedPage().utf8_str();
  EXPECT_TRUE(html->GetOpenedPage().Contains("grabix_help_de.zip"));
  EXPECT_EQ(html->GetOpenedPageTitle(), "TRV Screendump Utility: Überblick");
  // The viewer's own texts come from the program's catalog.
  wxToolBar* tools = help->GetHelpWindow()->GetToolBar();
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(tools->GetToolShortHelp(wxID_HTML_PANEL),
            wxGetTranslation("Show/hide navigation panel", "grabix"));
  EXPECT_EQ(tools->GetToolShortHelp(wxID_HTML_PANEL), "Navigationsleiste ein-/ausblenden");
}

// --- the program icon -----------------------------------------------------------

TEST(ProgramIcon, PictureWithTransparentSurroundings) {
  const wxImage icon(grabix_xpm);
  ASSERT_TRUE(icon.IsOk());
  ASSERT_EQ(icon.GetWidth(), 32);
  ASSERT_EQ(icon.GetHeight(), 32);
  ASSERT_TRUE(icon.HasMask());
  for (const wxPoint& corner : {wxPoint(0, 0), wxPoint(31, 0), wxPoint(0, 31)}) {
    EXPECT_TRUE(icon.IsTransparent(corner.x, corner.y)) << corner.x << "," << corner.y;
  }
  int opaque = 0;
  std::set<unsigned long> colours;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (icon.IsTransparent(x, y)) continue;
      ++opaque;
      colours.insert((icon.GetRed(x, y) << 16) | (icon.GetGreen(x, y) << 8) | icon.GetBlue(x, y));
    }
  }
  // A picture, not a blot: most of the square drawn, in many colours.
  EXPECT_GT(opaque, 32 * 32 / 2);
  EXPECT_GT(colours.size(), 10u);

  // An independent reader sees the same size and transparency.
  const char* src = std::getenv("GRABIX_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  FILE* p = popen(("convert '" + std::string(src) +
                   "/resources/grabix.xpm' -format '%w %h %[fx:p{0,0}.a] %[fx:p{31,0}.a] %[fx:p{12,10}.a]' "
                   "info: 2>&1")
                      .c_str(),
                  "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  pclose(p);
  const std::string info(buf, n);
  // width, height, alpha of two corners and of a point on the instrument's screen
  EXPECT_EQ(info, "32 32 0 0 1");
}

// --- the help books ---------------------------------------------------------

// The pages a book's project lists under [FILES].
std::set<wxString> ProjectPages(const wxString& book) {
  wxFileSystem fs;
  std::unique_ptr<wxFSFile> f(fs.OpenFile(book + "#zip:grabix.hhp"));
  std::set<wxString> pages;
  if (!f) return pages;
  wxString text;
  char buf[4096];
  wxInputStream* in = f->GetStream();
  while (in->Read(buf, sizeof buf).LastRead() > 0) text += wxString(buf, in->LastRead());
  text.Replace("\r", "");
  bool inFiles = false;
  for (const wxString& line : wxSplit(text, '\n', 0)) {
    if (line.StartsWith("[")) inFiles = line == "[FILES]";
    else if (inFiles && !line.empty()) pages.insert(line);
  }
  return pages;
}

class HelpBooks : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
    if (!wxFileSystem::HasHandlerForPath("x.zip#zip:y")) wxFileSystem::AddHandler(new wxZipFSHandler);
  }
};

TEST_P(HelpBooks, LoadWithAllPages) {
  const wxString lang = GetParam();
  const wxString book = BinaryDir() + "/grabix_help_" + lang + ".zip";
  ASSERT_TRUE(wxFileExists(book)) << "build the grabix_helpbooks target first";

  const std::set<wxString> pages = ProjectPages(book);
  const std::set<wxString> expectedPages = {"index.htm",    "setup.htm",    "cable.htm",
                                            "connect.htm",  "receive.htm",  "pictures.htm",
                                            "settings.htm", "cmdline.htm", "trouble.htm"};
  EXPECT_EQ(pages, expectedPages);

  wxHtmlHelpData data;
  ASSERT_TRUE(data.AddBook(book));
  ASSERT_EQ(data.GetBookRecArray().size(), 1u);
  const wxHtmlBookRecord& rec = data.GetBookRecArray()[0];
  EXPECT_EQ(rec.GetStart(), "index.htm");
  EXPECT_FALSE(rec.GetTitle().empty());

  // Every page, as its text.
  std::map<wxString, wxString> html;
  wxFileSystem fs;
  for (const wxString& page : pages) {
    std::unique_ptr<wxFSFile> f(fs.OpenFile(book + "#zip:" + page));
    ASSERT_TRUE(f) << page;
    char buf[4096];
    wxInputStream* in = f->GetStream();
    std::string bytes;
    while (in->Read(buf, sizeof buf).LastRead() > 0) bytes.append(buf, in->LastRead());
    html[page] = wxString::FromUTF8(bytes.data(), bytes.size());
  }
  // `target` ("page.htm" or "page.htm#anchor") names a page of the book and,
  // if it has one, an anchor on it.
  const auto leadsSomewhere = [&](const wxString& target) {
    const wxString page = target.BeforeFirst('#');
    const wxString anchor = target.AfterFirst('#');
    const auto it = html.find(page);
    return it != html.end() &&
           (anchor.empty() || it->second.Contains("<a name=\"" + anchor + "\">"));
  };

  // The contents reach every page, and every entry's page opens and has text.
  const wxHtmlHelpDataItems& contents = data.GetContentsArray();
  ASSERT_GT(contents.size(), 1u);
  std::set<wxString> reached;
  for (size_t i = 1; i < contents.size(); ++i) {
    const wxHtmlHelpDataItem& item = contents[i];
    EXPECT_FALSE(item.name.empty());
    reached.insert(item.page.BeforeFirst('#'));
    std::unique_ptr<wxFSFile> f(fs.OpenFile(item.GetFullPath()));
    ASSERT_TRUE(f) << "cannot open " << item.GetFullPath().utf8_str();
    EXPECT_TRUE(leadsSomewhere(item.page)) << "contents entry " << item.name.utf8_str();
  }
  EXPECT_EQ(reached, expectedPages);
  // The first entry is the overview, with its name in the book's language
  // (and its encoding: the German one has an umlaut).
  EXPECT_EQ(contents[1].name, lang == "de" ? wxString::FromUTF8("Überblick") : wxString("Overview"));

  const wxHtmlHelpDataItems& index = data.GetIndexArray();
  EXPECT_GE(index.size(), 20u);
  for (size_t i = 0; i < index.size(); ++i) {
    std::unique_ptr<wxFSFile> f(fs.OpenFile(index[i].GetFullPath()));
    EXPECT_TRUE(f) << "index entry " << index[i].name.utf8_str() << " leads nowhere";
    EXPECT_TRUE(leadsSomewhere(index[i].page)) << "index entry " << index[i].name.utf8_str();
  }

  // Links lead to pages and anchors of the book.
  for (const auto& [page, text] : html) {
    EXPECT_TRUE(text.Contains("<h1>")) << page;
    EXPECT_TRUE(text.Contains("charset=utf-8")) << page;
    wxString rest = text;
    for (int pos; (pos = rest.Find("href=\"")) != wxNOT_FOUND;) {
      rest = rest.Mid(pos + 6);
      const wxString target = rest.BeforeFirst('"');
      EXPECT_TRUE(leadsSomewhere(target.StartsWith("#") ? page + target : target))
          << page << " links to " << target;
    }
  }

  // The book is the Linux one, made from the pages shared with Windows: no
  // platform marker is left in it, and it speaks of Linux, not of Windows.
  for (const auto& [page, text] : html) {
    const wxString lower = text.Lower();
    for (const char* marker : {"<!-- linux", "<!-- /linux", "<!-- windows", "<!-- /windows"})
      EXPECT_FALSE(lower.Contains(marker)) << page << " holds " << marker;
    for (const char* windowsOnly : {"devmgmt.msc", "grabix.exe", "trvsim.exe", "C:\\Users"})
      EXPECT_FALSE(text.Contains(windowsOnly)) << page << " holds " << windowsOnly;
  }
  const std::pair<const char*, const char*> linuxTexts[] = {
      {"cable.htm", "<code>/dev/ttyUSB0</code>"},
      {"connect.htm", "<code>dialout</code>"},
      {"connect.htm", "<code>/var/lock/LCK..ttyUSB0</code>"},
      {"trouble.htm", "sudo usermod -a -G dialout $USER"},
      {"settings.htm", "<code>/dev/serial/by-id/</code>"},
      {"settings.htm", "<code>~/.config/grabix/settings.ini</code>"},
      {"cmdline.htm", "<code>-s ~/Pictures/trv</code>"},
      {"pictures.htm", "<pre>grabix -p /dev/ttyUSB0 -s ~/Pictures/trv -r ~/trv.cap</pre>"},
  };
  for (const auto& [page, needed] : linuxTexts)
    EXPECT_TRUE(html[page].Contains(needed)) << page << " lacks " << needed;
}

INSTANTIATE_TEST_SUITE_P(EnglishAndGerman, HelpBooks, ::testing::Values("en", "de"));

}  // namespace
