// Entry point of grabix. The command line is scanned before the toolkit is
// started, so that "-h" prints its text and ends the program without opening
// the display (it works on a machine without one).

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/log.h>

#include "app/screen_dump_app.h"
#include "base/command_line_words.h"
#include "serial/serialport.h"

#ifdef __WINDOWS__
#include <windows.h>
#endif

wxIMPLEMENT_APP_NO_MAIN(ScreenDumpApp);

namespace {

#ifdef __WINDOWS__
bool HasStandardHandle(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// A windowed program started from a prompt has no standard output or error:
// for the time of the option scan, the usage text and the complaints about
// the command line go to the console of the prompt, when there is one.
// Output that is redirected to a file or a pipe stays where it goes.
class ParentConsole {
 public:
  ParentConsole()
      : out_(!HasStandardHandle(STD_OUTPUT_HANDLE)), err_(!HasStandardHandle(STD_ERROR_HANDLE)) {
    if (!(out_ || err_) || !AttachConsole(ATTACH_PARENT_PROCESS)) {
      out_ = err_ = false;
      return;
    }
    if (out_) std::freopen("CONOUT$", "w", stdout);
    if (err_) std::freopen("CONOUT$", "w", stderr);
  }
  // Lets the console go once the window runs: attached, the program would end
  // with the prompt's window and with every Ctrl+C typed there.
  ~ParentConsole() {
    if (!(out_ || err_)) return;
    std::fflush(stdout);
    std::fflush(stderr);
    FreeConsole();
    if (out_) std::freopen("NUL", "w", stdout);
    if (err_) std::freopen("NUL", "w", stderr);
  }
  ParentConsole(const ParentConsole&) = delete;
  ParentConsole& operator=(const ParentConsole&) = delete;

 private:
  bool out_;
  bool err_;
};
#endif

// What the option scanner is given: main()'s words, on Windows from the
// wide command line.
std::optional<int> ScanCommandLine(int argc, char** argv, AppContext& context) {
#ifdef __WINDOWS__
  const ParentConsole console;
#endif
  std::vector<std::string> words = CommandLineWords(argc, argv);
  std::vector<char*> wordPointers;
  for (std::string& w : words) wordPointers.push_back(&w[0]);
  wordPointers.push_back(nullptr);
  return ScreenDumpApp::ScanOptions(argc, wordPointers.data(), context);
}

}  // namespace

int main(int argc, char** argv) {
  auto context = std::make_unique<AppContext>();
  if (const std::optional<int> status = ScanCommandLine(argc, argv, *context)) return *status;
  wxSerialPort::UseSharedLockFiles();  // no such files on Windows: a no-op there
  // Until the display is open, messages can only go to the terminal: the
  // toolkit's default target would try to show a message box and crash when
  // there is no display. OnInit hands logging back to the toolkit.
  wxLog::SetActiveTarget(new wxLogStderr);
  wxApp::SetInstance(new ScreenDumpApp(std::move(context)));
  return wxEntry(argc, argv);
}
