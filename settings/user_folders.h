#pragma once

#include <wx/string.h>

// The folder where a user keeps pictures and where the program's folder
// dialogs start until the user has chosen one: on Windows the known folder
// "Pictures"; elsewhere the one the XDG user directories name
// (XDG_PICTURES_DIR in $XDG_CONFIG_HOME/user-dirs.dirs, $HOME expanded),
// or ~/Pictures when they name none. A folder that is not there gives the
// home folder; nothing is made. Never the working directory, which is the
// program's own folder when it is started from a menu or a shortcut.
wxString PicturesFolder();

#ifndef __WINDOWS__
// The folder of the user's configuration files: XDG_CONFIG_HOME when it is
// an absolute path (a relative one is to be ignored, as the base-directory
// rules say), otherwise ~/.config.
wxString UserConfigFolder();
#endif

// `folder` when it is there, otherwise PicturesFolder(): where a dialog
// starts that should open in `folder` (the one used last, the one a setting
// names) but must not open in one that is gone.
wxString StartFolderFor(const wxString& folder);
