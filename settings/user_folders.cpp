#include "settings/user_folders.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#ifndef __WINDOWS__
#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#endif

namespace {

wxString HomeFolder() {
#ifdef __WINDOWS__
  // The profile folder; a HOME of the environment (set by Unix-like shells)
  // says nothing about where Windows keeps the user's files.
  wxString profile;
  if (wxGetEnv("USERPROFILE", &profile) && !profile.empty()) return profile;
#endif
  return wxGetHomeDir();
}

#ifndef __WINDOWS__

// The value of one line `XDG_PICTURES_DIR="$HOME/..."` or `="/..."` as the
// user-dirs file writes it (a shell assignment in double quotes); empty for
// another line or a value that is not such a path.
wxString PicturesEntry(const wxString& line, const wxString& home) {
  static const wxString kKey = "XDG_PICTURES_DIR=";
  const wxString text = wxString(line).Trim(false).Trim(true);
  if (!text.StartsWith(kKey)) return wxString();
  wxString raw = text.Mid(kKey.length());
  wxString value;
  if (raw.StartsWith("\"")) {
    bool closed = false;
    for (size_t i = 1; i < raw.length(); ++i) {
      const wxUniChar c = raw[i];
      if (c == '\\' && i + 1 < raw.length()) {
        value += raw[++i];
      } else if (c == '"') {
        closed = true;
        break;
      } else {
        value += c;
      }
    }
    if (!closed) return wxString();
  } else {
    value = raw;
  }
  if (value == "$HOME" || value.StartsWith("$HOME/"))
    value = home + value.Mid(5);
  else if (!value.StartsWith("/"))
    return wxString();  // relative paths are not allowed there
  while (value.length() > 1 && value.EndsWith("/")) value.RemoveLast();
  return value;
}

// The pictures folder the user-dirs file names; empty when there is no
// file or it names none.
wxString XdgPicturesFolder(const wxString& home) {
  const wxString path = UserConfigFolder() + "/user-dirs.dirs";
  if (!wxFileName::FileExists(path)) return wxString();
  wxString text;
  {
    wxLogNull quiet;  // an unreadable file names no folder
    wxFFile file(path, "rb");
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8)) return wxString();
  }
  // The shell reads the file: the last assignment counts.
  wxString found;
  wxStringTokenizer lines(text, "\n");
  while (lines.HasMoreTokens()) {
    const wxString entry = PicturesEntry(lines.GetNextToken(), home);
    if (!entry.empty()) found = entry;
  }
  return found;
}

#endif

}  // namespace

#ifndef __WINDOWS__
wxString UserConfigFolder() {
  wxString configHome;
  if (wxGetEnv("XDG_CONFIG_HOME", &configHome) && configHome.StartsWith("/")) return configHome;
  return HomeFolder() + "/.config";
}
#endif

wxString PicturesFolder() {
  const wxString home = HomeFolder();
#ifdef __WINDOWS__
  const wxString pictures = wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Pictures);
#else
  wxString pictures = XdgPicturesFolder(home);
  if (pictures.empty()) pictures = home + "/Pictures";
#endif
  if (!pictures.empty() && wxFileName::DirExists(pictures)) return pictures;
  return home;
}

wxString StartFolderFor(const wxString& folder) {
  if (!folder.empty() && wxFileName::DirExists(folder)) return folder;
  return PicturesFolder();
}
