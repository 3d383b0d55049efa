// Where folder dialogs start: the user's pictures folder as the XDG user
// directories name it, else ~/Pictures, else home; and the auto-save
// folder's Browse button, which starts in the folder its field names while
// that is there.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include <wx/dirdlg.h>
#include <wx/textctrl.h>

#include "settings/picture_page.h"
#include "settings/user_folders.h"
#include "tests/common/chooser_folder.h"
#include "tests/common/gui_test.h"
#include "tests/common/scoped_home.h"
#include "tests/common/test_files.h"

namespace {

using testfiles::ListDir;
using testfiles::ScopedHome;

// "~" at the start stands for the home folder, "@" anywhere for the folder
// outside it that holds it.
std::string Expand(const std::string& path, const ScopedHome& scope) {
  // Just a leading tilde is replaced: "~/Bilder" becomes home plus "/Bilder", and a bare "~"
  // becomes home itself. Text for user-dirs.dirs goes through here too; it starts with "XDG" or
  // "#", so this step leaves it alone.
  std::string out = path.rfind("~", 0) == 0 ? scope.home() + path.substr(1) : path;
  for (size_t at = out.find('@'); at != std::string::npos; at = out.find('@', at + 1))
    out.replace(at, 1, scope.root());
  return out;
}

// The escapes are doubled: the C++ literal yields \" in the file, which the reader must unescape
// in turn to reach the folder Eigene "Bilder". The pictures entry sits between others, so it has
// to be picked by its key.
const char kWrittenByTheTool[] =
    "# This file is written by xdg-user-dirs-update\n"
    "# If you want to change or add directories, just edit the line you're\n"
    "# interested in. All local changes will be retained on the next run.\n"
    "# Format is XDG_xxx_DIR=\"$HOME/yyy\", where yyy is a shell-escaped\n"
    "# homedir-relative path, or XDG_xxx_DIR=\"/yyy\", where /yyy is an\n"
    "# absolute path. No other format is supported.\n"
    "# \n"
    "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
    "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
    "XDG_PICTURES_DIR=\"$HOME/Eigene \\\"Bilder\\\"\"\n"
    "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n";

TEST(PicturesFolder, FollowsTheUserDirectoriesElseHome) {
  const struct Case {
    const char* name;
    bool configInHome;            // XDG_CONFIG_HOME unset: ~/.config holds the file
    const char* userDirs;         // nullptr: no user-dirs.dirs
    // In "~" and "@" notation. mkdir makes one level at a time, so a nested folder would need its
    // parent listed first.
    std::vector<std::string> folders;  // made before the call
    // A named folder that is missing gives home even though ~/Pictures exists, while a relative
    // entry counts as no entry and gives ~/Pictures.
    std::string want;
  } cases[] = {
      {"no file, no Pictures", false, nullptr, {}, "~"},
      {"no file, Pictures there", false, nullptr, {"~/Pictures"}, "~/Pictures"},
      {"named in the file", false, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       {"~/Pictures", "~/Bilder"}, "~/Bilder"},
      {"named but not there", false, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", {"~/Pictures"}, "~"},
      {"file in ~/.config", true, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", {"~/Bilder"}, "~/Bilder"},
      {"absolute, not ASCII", false, "XDG_PICTURES_DIR=\"@/Fotos-\xc3\xbc\"\n",
       {"@/Fotos-\xc3\xbc"}, "@/Fotos-\xc3\xbc"},
      {"as the tool writes it, quotes escaped", false, kWrittenByTheTool,
       {"~/Schreibtisch", "~/Eigene \"Bilder\""}, "~/Eigene \"Bilder\""},
      {"the last line counts", false,
       "XDG_PICTURES_DIR=\"$HOME/Alt\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       {"~/Alt", "~/Bilder"}, "~/Bilder"},
      {"commented out", false, "#XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       {"~/Pictures", "~/Bilder"}, "~/Pictures"},
      {"names no pictures folder", false, "XDG_MUSIC_DIR=\"$HOME/Musik\"\n",
       {"~/Pictures", "~/Musik"}, "~/Pictures"},
      {"set to home", false, "XDG_PICTURES_DIR=\"$HOME/\"\n", {"~/Pictures"}, "~"},
      {"relative: not a path the file may hold", false, "XDG_PICTURES_DIR=\"Bilder\"\n",
       {"~/Pictures", "~/Bilder"}, "~/Pictures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so folders and files of one case cannot decide the next. It comes
    // first because Expand needs its paths.
    const ScopedHome scope(c.configInHome);
    if (c.userDirs) scope.WriteUserDirs(Expand(c.userDirs, scope));
    for (const std::string& folder : c.folders)
      ASSERT_EQ(mkdir(Expand(folder, scope).c_str(), 0700), 0) << folder;
    // Taken after the setup and before the call, so a difference afterwards can come from
    // PicturesFolder alone.
    const std::vector<std::string> before = ListDir(scope.home());
    EXPECT_EQ(PicturesFolder().utf8_string(), Expand(c.want, scope));
    EXPECT_EQ(ListDir(scope.home()), before) << "a folder was made";
  }
}

// Records the folder a folder dialog shows and cancels it.
guitest::DriveModal<wxDirDialog> SeeStartFolder(std::string* seen) {
  // The lambda keeps the bare pointer, so the caller's string must outlive the modal run.
  return guitest::DriveModal<wxDirDialog>([seen](wxDirDialog* dialog) {
    *seen = guitest::ChooserFolder(dialog);
    return wxID_CANCEL;
  });
}

TEST(PicturePageBrowse, StartsInTheFieldsFolderElseInThePicturesFolder) {
  const ScopedHome scope;
  scope.WriteUserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  const std::string pictures = scope.home() + "/Bilder", other = scope.root() + "/scope";
  // The folder has to exist: with the entry naming a missing one, the expected start would be home
  // instead.
  ASSERT_EQ(mkdir(pictures.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(50, 50), wxSize(600, 500));
  auto* page = new PicturePage(frame, wxID_ANY, {});
  frame->Show();
  auto* field = wxDynamicCast(page->FindWindow(ID_PICT_FOLDER), wxTextCtrl);
  auto* browse = page->FindWindow(ID_PICT_BROWSE);
  ASSERT_TRUE(field && browse);

  // Blanks around a path are ignored when looking for the folder. A missing folder leads to the
  // pictures folder, not to its nearest existing parent.
  const struct Case {
    std::string field;
    std::string start;
  } cases[] = {
      {"", pictures},
      {other, other},
      {"  " + other + " ", other},
      {other + "/not-made-yet", pictures},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("field: \"" + c.field + "\"");
    // Unlike SetValue, ChangeValue sends no text event, so the field changes without looking like
    // typing.
    field->ChangeValue(wxString::FromUTF8(c.field));
    std::string seen;
    wxCommandEvent click(wxEVT_BUTTON, ID_PICT_BROWSE);
    click.SetEventObject(browse);
    // ProcessEvent runs the handler synchronously: the dialog opens and is cancelled inside this
    // call, so the string is filled when it returns. The macro reports a failure if no folder
    // dialog appears.
    wxTEST_DIALOG(browse->GetEventHandler()->ProcessEvent(click), SeeStartFolder(&seen));
    EXPECT_EQ(seen, c.start);
    // Compared with the raw input: the padded case must keep its blanks, as trimming serves the
    // lookup and not the field.
    EXPECT_EQ(field->GetValue().utf8_string(), c.field) << "cancelled, yet changed";
  }
  EXPECT_FALSE(wxDirExists(wxString::FromUTF8(other + "/not-made-yet")));
  // The page is a child of the frame and goes with it, so it needs no Destroy of its own.
  frame->Destroy();
  guitest::DestroyAllTopLevels();
}

}  // namespace
