#pragma once

// The folder a file or folder dialog shows on GTK. The toolkit's dialogs
// keep the start folder inside GTK's chooser (a folder dialog reports none
// through GetPath before the user accepts), so tests ask the chooser.

#include <string>

#include <gtk/gtk.h>
#include <wx/dialog.h>

#include "tests/common/gui_test.h"

namespace guitest {

// The folder `dialog` (a wxFileDialog or wxDirDialog) shows; empty when it
// shows none within `timeoutMs`.
inline std::string ChooserFolder(wxDialog* dialog, int timeoutMs = 3000) {
  std::string seen;
  auto* chooser = GTK_FILE_CHOOSER(dialog->GetHandle());
  WaitFor([&] {
    if (gchar* folder = gtk_file_chooser_get_current_folder(chooser)) {
      seen = folder;
      g_free(folder);
    }
    return !seen.empty();
  }, timeoutMs);
  return seen;
}

}  // namespace guitest
