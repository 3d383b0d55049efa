#include "app/screen_dump_app.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "app/main_frame.h"
#include "base/name_template.h"
#include "app/scan_option.h"
#include "settings/make_folder.h"
#include "app/stored_settings.h"

const char kUsageText[] =
    "grabix - trv screen dump utility\n"
    "usage grabix [options]\n"
    "Valid options are:\n"
    "-c      : classic theme\n"
    "-d      : show some debug informations\n"
    "-h      : print this\n"
    "-k N    : keep at most N pictures open (0: no limit)\n"
    "-l      : language\n"
    "          0: system default, 1: english, 2: german\n"
    "-o      : open the connection at start\n"
    "-p port : serial port (com1 or a device path)\n"
    "-r file : append every byte received to file (raw capture)\n"
    "-s DIR  : save every picture into DIR as it arrives\n"
    "-t TPL  : file name template, default trv-{date}-{time}-{n}\n"
    "          fields: {n} {n:4} {date} {time} {w} {h} {b} {port}\n"
    "file... : pictures (PNG, BMP, JPEG) and captures to open\n";

// The help viewer's texts live in help_texts.cpp, which nothing else refers
// to; this reference keeps that file (and its static initialisation) in the
// program when it is linked from a static library. "used" stops the compiler
// from dropping the otherwise unread pointer, and with it the reference.
[[gnu::used]] static const wxString* const kKeepHelpViewerTexts = g_helpViewerTexts;

namespace {

// Decimal conversion as the C library does it: text that is not a number
// gives 0. Values beyond the 32-bit range are clamped rather than wrapped,
// so a huge number cannot turn into a small one.
int32_t ToInt32(const char* text) {
  const long v = std::strtol(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// "-s DIR": every picture goes into DIR, taken relative to the working
// directory of the start. A folder that is not there yet is made, so that a
// desktop entry or an alias can name one; one that cannot be made is
// reported, and each picture then says that it could not be saved.
bool UseAutoSaveFolder(const wxString& folder, PictureSettings& pictures) {
  wxFileName dir = wxFileName::DirName(folder);
  dir.MakeAbsolute();
  pictures.autoSave = true;
  pictures.folder = dir.GetPath();
  const wxString problem = MakeFolder(pictures.folder);
  if (problem.empty()) return true;
  std::fprintf(stderr, "grabix: %s\n", static_cast<const char*>(problem.utf8_str()));
  return false;
}

// "-k N": a count of pictures, 0 to kKeepAtMostHighest, in decimal digits
// only. Anything else is refused rather than read as 0, which would mean no
// limit at all.
bool ParseKeepAtMost(const char* text, int32_t& value) {
  if (text == nullptr || *text == '\0') return false;
  int64_t v = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    v = v * 10 + (*c - '0');
    if (v > kKeepAtMostHighest) return false;
  }
  value = static_cast<int32_t>(v);
  return true;
}

// Where the window kept at `place` goes: a window whose middle is on
// no display (one that was unplugged) keeps its size and goes where the
// system puts new windows; one larger than its display is made to fit.
void PlaceOnScreen(const wxRect& place, wxPoint* pos, wxSize* size) {
  const int display = wxDisplay::GetFromPoint(place.GetPosition() + place.GetSize() / 2);
  *pos = display == wxNOT_FOUND ? wxDefaultPosition : place.GetPosition();
  const wxRect area =
      wxDisplay(static_cast<unsigned>(display == wxNOT_FOUND ? 0 : display)).GetClientArea();
  *size = wxSize(std::min(place.width, area.width), std::min(place.height, area.height));
}

// A word of the command line as text: UTF-8, as the desktop hands it over
// (and as main() passes the wide command line of Windows on), else, outside
// Windows, in the encoding of the system. Nothing when it is neither: an
// empty name in its place would save, capture or open somewhere else.
std::optional<wxString> WordText(const char* word) {
  if (*word == '\0') return wxString();
  const wxString utf8 = wxString::FromUTF8(word);
  if (!utf8.empty()) return utf8;
#ifndef __WINDOWS__
  const wxString local(word, wxConvLibc);
  if (!local.empty()) return local;
#endif
  return std::nullopt;
}

bool IsDriveLetter(wxUniChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrivePrefix(const wxString& path) {
  return path.length() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

}  // namespace

ScreenDumpApp::ScreenDumpApp(std::unique_ptr<AppContext> context)
    : context_(context ? std::move(context) : std::make_unique<AppContext>()) {}

std::optional<int> ScreenDumpApp::ScanOptions(int argc, char** argv, AppContext& context) {
  const auto problem = [&](CommandLineProblem::Kind kind, const char* value = nullptr,
                           const std::string& field = std::string()) {
    context.commandLineProblems.push_back(
        CommandLineProblem{kind, optionLetter, value ? value : "", field});
  };
  for (;;) {
    const int option = ScanOption(argc, argv, "cdD:hk:l:op:r:s:t:");
    if (option == -1) break;
    // An option that takes a value but ended the command line: there is
    // nothing to take ("-p" ends the start below, for its own reason).
    if (option != 'p' && option != '?' && optionArgument == nullptr &&
        std::strchr("Dlrst", option) != nullptr) {
      std::fprintf(stderr, "%s: the option -%c needs a value\n", argv[0], option);
      problem(CommandLineProblem::kMissingValue);
      continue;
    }
    std::optional<wxString> text;
    if (option != '?' && optionArgument != nullptr && std::strchr("prst", option) != nullptr) {
      text = WordText(optionArgument);
      if (!text) {
        std::fprintf(stderr, "%s: the value of -%c cannot be read as text and is not used\n",
                     argv[0], option);
        // No port name is no port: the default one would be opened instead.
        if (option == 'p') return kUsageError;
        problem(CommandLineProblem::kNotText);
        continue;
      }
    }
    switch (option) {
      case 'c':
        context.themeFlag = 0;
        break;
      case 'd':
        context.debugFlag = 1;
        break;
      case 'D':
        context.aboutPageValue = ToInt32(optionArgument);
        break;
      case 'h':
        std::fputs(kUsageText, stdout);
        std::fflush(stdout);
        return 0;
      case 'k': {
        int32_t keep = 0;
        if (ParseKeepAtMost(optionArgument, keep)) {
          context.pictures.keepAtMost = keep;
          context.given.keepAtMost = true;
        } else {
          std::fprintf(stderr,
                       "%s: -k takes a number of pictures from 0 (no limit) to %d, not \"%s\"\n",
                       argv[0], static_cast<int>(kKeepAtMostHighest),
                       optionArgument ? optionArgument : "");
          problem(CommandLineProblem::kBadKeepAtMost, optionArgument);
        }
        break;
      }
      case 'l':
        // The usage text offers 0, 1 and 2; anything else is a mistake, and
        // the system's language serves as for 0.
        if (std::strlen(optionArgument) == 1 && optionArgument[0] >= '0' &&
            optionArgument[0] <= '2') {
          context.language = optionArgument[0] - '0';
        } else {
          std::fprintf(stderr,
                       "%s: -l takes 0 (system default), 1 (english) or 2 (german), not \"%s\"\n",
                       argv[0], optionArgument);
          problem(CommandLineProblem::kBadLanguage, optionArgument);
          context.language = 0;
        }
        break;
      case 'o':
        context.connection.openAtStart = true;
        context.given.connectAtStart = true;
        break;
      case 'p':
        // An empty "-p \"$PORT\"" in a script must not fall back to the first
        // serial port, which may be the machine's console.
        if (optionArgument == nullptr || *optionArgument == '\0') {
          std::fprintf(stderr, "%s: the port name after -p is %s\n", argv[0],
                       optionArgument == nullptr ? "missing" : "empty");
          return kUsageError;
        }
        context.portOption = *text;
        context.connection.portName = context.portOption;
        context.connection.portChosen = true;
        context.given.port = true;
        break;
      case 'r':
        if (*optionArgument != '\0') {
          context.connection.rawCapture = true;
          context.connection.rawCapturePath = *text;
          context.given.rawCapture = true;
        }
        break;
      case 's':
        if (*optionArgument != '\0') {
          if (!UseAutoSaveFolder(*text, context.pictures))
            problem(CommandLineProblem::kFolderNotMade, optionArgument);
          context.given.autoSaveFolder = true;
        }
        break;
      case 't': {
        const std::string unknown = UnknownNameField(optionArgument);
        if (unknown.empty() && *optionArgument != '\0') {
          context.pictures.nameTemplate = *text;
          context.given.nameTemplate = true;
        } else {
          // A name full of braces would surprise whoever looks for the
          // files: say so, and keep the default.
          std::fprintf(stderr,
                       "%s: unknown field %s in the file name template; the fields are "
                       "{n} {n:4} {date} {time} {w} {h} {b} {port}\n",
                       argv[0], unknown.empty() ? "(none)" : unknown.c_str());
          problem(CommandLineProblem::kBadNameTemplate, optionArgument, unknown);
        }
        break;
      }
      default:  // '?': the scanner has reported it; go on with the rest
        problem(CommandLineProblem::kUnknownOption);
        break;
    }
  }
  for (int i = std::max<int>(nextWord, 1); i < argc; ++i) {
    if (const std::optional<wxString> file = WordText(argv[i])) {
      context.filesToOpen.push_back(*file);
    } else {
      std::fprintf(stderr, "%s: a file name cannot be read as text and is not opened\n", argv[0]);
      context.commandLineProblems.push_back(
          CommandLineProblem{CommandLineProblem::kNotText, '\0', "", ""});
    }
  }
  return std::nullopt;
}

wxString ScreenDumpApp::CommandLineSummary(const std::vector<CommandLineProblem>& problems) {
  wxString summary;
  for (const CommandLineProblem& p : problems) {
    const wxString value = wxString::FromUTF8(p.value.c_str());
    wxString text;
    switch (p.kind) {
      case CommandLineProblem::kUnknownOption:
        text = wxString::Format(_("unknown option -%c"), p.letter);
        break;
      case CommandLineProblem::kMissingValue:
        text = wxString::Format(_("-%c needs a value"), p.letter);
        break;
      case CommandLineProblem::kBadLanguage:
        text = wxString::Format(_("-l %s is no language (0, 1 or 2): the system's is used"), value);
        break;
      case CommandLineProblem::kBadKeepAtMost:
        text = wxString::Format(_("-k %s is no count from 0 to %d"), value,
                                static_cast<int>(kKeepAtMostHighest));
        break;
      case CommandLineProblem::kBadNameTemplate:
        text = p.field.empty()
                   ? wxString(_("-t without a template"))
                   : wxString::Format(_("-t %s has the unknown field %s"), value,
                                      wxString::FromUTF8(p.field.c_str()));
        break;
      case CommandLineProblem::kNotText:
        text = p.letter == '\0'
                   ? wxString(_("a file name is no readable text"))
                   : wxString::Format(_("the value of -%c is no readable text"), p.letter);
        break;
      case CommandLineProblem::kFolderNotMade:
        text = wxString::Format(_("-s: the folder %s cannot be made"), value);
        break;
    }
    summary += (summary.empty() ? "" : "; ") + text;
  }
  if (summary.empty()) return summary;
  return wxString::Format(_("Command line: %s"), summary);
}

void ScreenDumpApp::InitLocale(wxLocale& locale, int language) {
  int lang = wxLANGUAGE_DEFAULT;
  if (language == 1) lang = wxLANGUAGE_ENGLISH;
  if (language == 2) lang = wxLANGUAGE_GERMAN;
  // Without the system locale for the language Init fails and complains,
  // but the program's catalogs still translate: carry on quietly.
  wxLogNull quiet;
  locale.Init(lang, wxLOCALE_LOAD_DEFAULT);
}

wxString ScreenDumpApp::PathPart(const wxString& path) {
  const size_t sep = path.find_last_of("/\\");
  if (sep != wxString::npos) return path.substr(0, sep);
  if (HasDrivePrefix(path)) return path.substr(0, 2) + ".";
  return wxString();
}

wxString ScreenDumpApp::ProgramDirectory(const wxString& programPath, const wxString& cwd) {
  if (programPath.StartsWith("/") || programPath.StartsWith("\\") || HasDrivePrefix(programPath)) {
    return PathPart(programPath);
  }
  wxString full = cwd;
  if (!full.EndsWith(wxFILE_SEP_PATH)) full += wxFILE_SEP_PATH;
  full += programPath;
  if (wxFileName::FileExists(full)) return PathPart(full);
  return wxString();
}

bool ScreenDumpApp::LoadCatalog(wxLocale& locale, const wxString& programDir) {
  wxLocale::AddCatalogLookupPathPrefix(programDir + wxFILE_SEP_PATH);
  return locale.AddCatalog("grabix");
}

wxString ScreenDumpApp::HelpBookPath(const wxString& programDir, const wxString& canonicalName) {
  const char* book = canonicalName == "de_DE" ? "grabix_help_de.zip" : "grabix_help_en.zip";
  return programDir + wxFILE_SEP_PATH + book;
}

bool ScreenDumpApp::OnInit() {
  // The options were scanned by main() before the display was opened; the
  // toolkit's own command-line parser (wxApp::OnInit) is not used, since it
  // would reject them.

  // With the display open, errors are shown to the user again: dropping the
  // terminal target main() installed lets the toolkit create its own.
  delete wxLog::SetActiveTarget(nullptr);

  InitLocale(locale_, context_->language);
#ifdef __WINDOWS__
  // A program started from the Start menu or a PATH lookup gets a bare name
  // in argv[0]; the system knows where the .exe really is.
  const wxString programDir = PathPart(wxStandardPaths::Get().GetExecutablePath());
#else
  const wxString programDir = ProgramDirectory(argv[0], wxGetCwd());
#endif
  LoadCatalog(locale_, programDir);
  context_->helpBookPath = HelpBookPath(programDir, locale_.GetCanonicalName());

#ifdef __WINDOWS__
  // The session ends without questions, as on a signal elsewhere: the
  // toolkit's own answer would ask about unsaved pictures and refuse while
  // the line is drained. The end of the session then closes the frame for
  // good, and the port at once (there is no event loop left for a drain).
  Bind(wxEVT_QUERY_END_SESSION, [](wxCloseEvent&) {});
#endif
  // What the last run kept, under what the command line gave; both are
  // told in the window, since a desktop start shows no terminal.
  context_->stored = std::make_shared<StoredSettings>();
  wxString startMessage = context_->stored->Load(*context_);
  // The command line's mistakes were told on the terminal already.
  if (!startMessage.empty())
    std::fprintf(stderr, "grabix: %s\n", static_cast<const char*>(startMessage.utf8_str()));
  const wxString commandLine = CommandLineSummary(context_->commandLineProblems);
  if (!commandLine.empty())
    startMessage = startMessage.empty() ? commandLine : commandLine + "; " + startMessage;

  // The window title is the program's name and stays untranslated.
  wxPoint pos = wxDefaultPosition;
  wxSize size = wxDefaultSize;
  if (context_->frameRect) PlaceOnScreen(*context_->frameRect, &pos, &size);
  MainFrame* frame = new MainFrame(*context_, "TRV Screendump Utility", pos, size);
  SetTopWindow(frame);
  if (context_->frameMaximised) frame->Maximize();
  frame->Show(true);
  frame->Start(startMessage);
  return true;
}
