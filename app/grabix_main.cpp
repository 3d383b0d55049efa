// Entry point of grabix. The command line is scanned before the toolkit is
// started, so that "-h" prints its text and ends the program without opening
// the display (it works on a machine without one).

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include <wx/app.h>
#include <wx/log.h>

#include "app/screen_dump_app.h"
#include "serial/serialport.h"

wxIMPLEMENT_APP_NO_MAIN(ScreenDumpApp);

int main(int argc, char** argv) {
  auto context = std::make_unique<AppContext>();
  if (const std::optional<int> status = ScreenDumpApp::ScanOptions(argc, argv, *context))
    return *status;
#ifndef __WINDOWS__
  // Serial terminal programs mark the ports they use with UUCP lock files
  // there; grabix honours theirs and writes its own. GRABIX_LOCK_DIR names
  // another folder, for tests that look at the lock file.
  SerialAccessPaths access = wxSerialPort::GetAccessPaths();
  const char* lockDir = std::getenv("GRABIX_LOCK_DIR");
  access.lockDir = lockDir && *lockDir ? lockDir : "/var/lock";
  wxSerialPort::SetAccessPaths(access);
#endif
  // Until the display is open, messages can only go to the terminal: the
  // toolkit's default target would try to show a message box and crash when
  // there is no display. OnInit hands logging back to the toolkit.
  wxLog::SetActiveTarget(new wxLogStderr);
  wxApp::SetInstance(new ScreenDumpApp(std::move(context)));
  return wxEntry(argc, argv);
}
