// Where Save As and Save All start: in the user's pictures folder (never the
// working directory, which is the program's folder when a menu or shortcut
// starts it), then in the folder used last, under a home of the test's own.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include <glib.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include "tests/app/frame_test_support.h"
#include "tests/common/chooser_folder.h"
#include "tests/common/scoped_home.h"
#include "tests/common/test_files.h"

using frametest::Command;
using testfiles::ScopedHome;

namespace {

// What a save dialog showed when it opened.
struct Seen {
  std::string directory;  // what the dialog reports
  std::string shown;      // what GTK's chooser shows
};

// Records where Save As's dialog opens, then answers it with `path` (empty:
// cancels).
guitest::DriveModal<wxFileDialog> SaveAsInto(Seen* seen, const std::string& path) {
  return guitest::DriveModal<wxFileDialog>([seen, path](wxFileDialog* dialog) {
    seen->directory = dialog->GetDirectory().utf8_string();
    seen->shown = guitest::ChooserFolder(dialog);
    if (path.empty()) return wxID_CANCEL;
    const wxString answer = wxString::FromUTF8(path);
    dialog->SetPath(answer);
    // GTK applies the path later (see the guide's note on file dialogs).
    guitest::WaitFor([&] { return dialog->GetPath() == answer; }, 3000);
    return wxID_OK;
  });
}

// Records where Save All's folder dialog opens and cancels it.
guitest::DriveModal<wxDirDialog> SaveAllFrom(std::string* shown) {
  return guitest::DriveModal<wxDirDialog>([shown](wxDirDialog* dialog) {
    *shown = guitest::ChooserFolder(dialog);
    return wxID_CANCEL;
  });
}

// The frame's working directory is a folder of the program's own, as when
// the Start menu starts it in its installation folder.
class SaveFoldersTest : public frametest::FrameFixture {
 protected:
  // GLib reads XDG_CONFIG_HOME once, and GTK's file chooser writes below it
  // after a case has ended: read now, it is the private folder of the whole
  // run, not a case's home that is gone by then.
  static void SetUpTestSuite() { g_get_user_config_dir(); }
  void SetUp() override {
    ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
    const std::string program = programFolder_.path();
    ASSERT_EQ(chdir(program.c_str()), 0);
  }
  void TearDown() override {
    frametest::FrameFixture::TearDown();
    EXPECT_EQ(chdir(oldCwd_), 0);
  }

  const testfiles::ScopedTempDir programFolder_{"grabix-program"};
  char oldCwd_[PATH_MAX] = {};
};

TEST_F(SaveFoldersTest, StartInThePicturesFolderThenInTheFolderUsedLast) {
  const struct Case {
    const char* name;
    const char* userDirs;        // nullptr: no user-dirs.dirs
    std::string made;            // a folder made in home, or empty
    std::string remembered;      // the Save As folder of a run before, in home, or empty
    std::string autoSaveFolder;  // the auto-save folder, in home, or empty
    std::string start;           // where the first dialogs open, below home
  } cases[] = {
      {"home alone", nullptr, "", "", "", ""},
      {"~/Pictures", nullptr, "Pictures", "", "", "/Pictures"},
      {"the user-dirs' folder", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder", "", "",
       "/Bilder"},
      {"a remembered folder", nullptr, "earlier", "earlier", "", "/earlier"},
      {"a remembered folder that is gone", nullptr, "Pictures", "gone", "", "/Pictures"},
      {"an auto-save folder not made yet", nullptr, "Pictures", "", "trv", "/Pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedHome scope;
    const std::string& home = scope.home();
    if (c.userDirs) scope.WriteUserDirs(c.userDirs);
    if (!c.made.empty()) {
      ASSERT_EQ(mkdir((home + "/" + c.made).c_str(), 0700), 0);
    }
    const std::string later = home + "/later";
    ASSERT_EQ(mkdir(later.c_str(), 0700), 0);
    const auto inHome = [&home](const std::string& name) {
      return name.empty() ? wxString() : wxString::FromUTF8(home + "/" + name);
    };
    context.saveAsFolder = inHome(c.remembered);
    context.pictures.folder = inHome(c.autoSaveFolder);
    MainFrame* frame = OpenMainFrame();
    frametest::AddPicture(frame, testdump::RandomDump(32, 16, 8, 3), "1 unnamed");
    const std::string start = home + c.start;

    std::string saveAll;
    wxTEST_DIALOG(Command(frame, ID_SAVE_ALL), SaveAllFrom(&saveAll));
    EXPECT_EQ(saveAll, start) << "Save All";

    Seen first;
    wxTEST_DIALOG(Command(frame, ID_SAVE_AS), SaveAsInto(&first, later + "/wave.png"));
    EXPECT_EQ(first.directory, start);
    EXPECT_EQ(first.shown, start);
    ASSERT_EQ(access((later + "/wave.png").c_str(), F_OK), 0) << "not saved";

    // The folder saved into is where both start next.
    frametest::AddPicture(frame, testdump::RandomDump(32, 16, 8, 4), "2 unnamed");
    Seen next;
    wxTEST_DIALOG(Command(frame, ID_SAVE_AS), SaveAsInto(&next, ""));
    EXPECT_EQ(next.directory, later);
    EXPECT_EQ(next.shown, later);
    wxTEST_DIALOG(Command(frame, ID_SAVE_ALL), SaveAllFrom(&saveAll));
    EXPECT_EQ(saveAll, later) << "Save All";

    // Nothing was made but the file saved.
    EXPECT_EQ(access((home + "/Pictures").c_str(), F_OK) == 0, c.made == "Pictures");
    if (!c.autoSaveFolder.empty()) {
      EXPECT_NE(access((home + "/" + c.autoSaveFolder).c_str(), F_OK), 0);
    }
    EXPECT_TRUE(testfiles::ListDir(programFolder_.path()).empty()) << "written into the program folder";
    guitest::DestroyAllTopLevels();
  }
}

// An auto-save folder that is there is where Save All starts, whichever
// folder Save As used last.
TEST_F(SaveFoldersTest, SaveAllStartsInTheAutoSaveFolder) {
  const ScopedHome scope;
  const std::string folder = scope.home() + "/trv", earlier = scope.home() + "/earlier";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(earlier.c_str(), 0700), 0);
  context.pictures.folder = wxString::FromUTF8(folder);
  context.saveAsFolder = wxString::FromUTF8(earlier);
  MainFrame* frame = OpenMainFrame();
  frametest::AddPicture(frame, testdump::RandomDump(32, 16, 8, 3));
  std::string shown;
  wxTEST_DIALOG(Command(frame, ID_SAVE_ALL), SaveAllFrom(&shown));
  EXPECT_EQ(shown, folder);
}

}  // namespace
