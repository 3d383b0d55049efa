#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/string.h>

#include "app/app_context.h"

// The application object. Start-up happens in two stages: main() scans the
// command line before the toolkit opens the display (so "-h" works without
// one), then OnInit chooses the language, loads the catalog, picks the help
// book and opens the main frame. The steps are static so that they can be
// run and checked one by one. The values of the run live in the context the
// object owns.
class ScreenDumpApp : public wxApp {
 public:
  // `context` holds what ScanOptions found; the toolkit's own way of making
  // the object passes none, and a fresh one is made then.
  explicit ScreenDumpApp(std::unique_ptr<AppContext> context = nullptr);

  // Scans the command line ("cdD:hk:l:op:r:s:t:") into `context`: -c theme
  // flag 0, -d debug flag 1, -D n about-page value, -k N the most picture
  // windows kept open (a value that is not a count from 0 to
  // kKeepAtMostHighest is not taken), -o open the connection at start,
  // -p PORT the port name (connection.portName and portOption), -r FILE the
  // raw capture, -l n the language (0, 1 or 2; anything else is taken as 0),
  // -s DIR auto-save into DIR (made absolute, and made when missing),
  // -t TEMPLATE the file-name template (one with an unknown field is not
  // taken). context.given notes which kept settings the command line gave.
  // Unknown options, values that are not taken and options without their
  // value are reported on stderr, noted in context.commandLineProblems and
  // skipped; so are values and file arguments that are no text (neither
  // UTF-8 nor, outside Windows, in the system's encoding). Returns nothing
  // when the program is to go on, or the status it is to end with at once: 0
  // after printing the usage text for "-h"; kUsageError after saying on
  // stderr that "-p" has an empty name, none, or one that is no text (the
  // default port would be opened in its place).
  static std::optional<int> ScanOptions(int argc, char** argv, AppContext& context);
  static constexpr int kUsageError = 2;

  // The line the window shows at start about `problems`: "Command line: "
  // and what was wrong, one part for each, in the user's language; "" when
  // there are none.
  static wxString CommandLineSummary(const std::vector<CommandLineProblem>& problems);

  // Initialises `locale` for the "-l" choice (1 English, 2 German, else the
  // system's language). A locale the system lacks is not an error: the
  // catalogs still translate.
  static void InitLocale(wxLocale& locale, int language);

  // The directory of the program file, from the path it was started with:
  // an absolute path (beginning with '/', '\\' or a drive letter and ':')
  // gives its path part; a relative one is tried below `cwd`, and gives the
  // path part of that when a regular file exists there, otherwise "".
  static wxString ProgramDirectory(const wxString& programPath, const wxString& cwd);

  // Everything before the last '/' or '\\'; "C:" for a bare drive path gives
  // "C:."; a name without separator gives "".
  static wxString PathPart(const wxString& path);

  // Makes the toolkit look for catalogs below `programDir` (as
  // <programDir>/<lang>/LC_MESSAGES/grabix.mo) and adds the catalog "grabix"
  // to `locale`. True when the locale's language is served: by the catalog,
  // or, for English, by the program's own texts.
  static bool LoadCatalog(wxLocale& locale, const wxString& programDir);

  // The help book beside the program: the German one only for the canonical
  // locale name "de_DE", the English one for every other.
  static wxString HelpBookPath(const wxString& programDir, const wxString& canonicalName);

  bool OnInit() override;

 private:
  // The frame and its pictures refer to it; the toolkit destroys them
  // before the application object.
  std::unique_ptr<AppContext> context_;
  wxLocale locale_;
};

wxDECLARE_APP(ScreenDumpApp);

// Printed by "-h", exactly as the lines stand.
extern const char kUsageText[];

// The texts of the toolkit's HTML help viewer, passed through the catalog
// during static initialisation so that they are extracted into it; the help
// window looks them up at run time. Nothing reads the array in the program.
constexpr int kHelpViewerTextCount = 35;
extern const wxString g_helpViewerTexts[kHelpViewerTextCount];
