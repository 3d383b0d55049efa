/*
 * Gives the command-line tools their startup, messages and number parsing. The constructor stores
 * the tool's name and then loads the translations; Error and UsageError put that name in their
 * text, so a ToolStartup has to come first.
 */
#include "tools/tool_common.h"

#include <charconv>
#include <cstring>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

namespace {

// Holds the caller's pointer, not a copy, so the string must outlive every message.
const char* g_toolName = "";

void LoadCatalog() {
  wxLogNull quiet;  // a missing system locale or catalog leaves the texts in English
  static wxLocale locale;
  locale.Init(wxLANGUAGE_DEFAULT, wxLOCALE_DONT_LOAD_DEFAULT);
  // Must precede AddCatalog, which searches the folders registered by then.
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix(
      wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());
  locale.AddCatalog("grabix");
}

}  // namespace

ToolStartup::ToolStartup(const char* name, int& argc, char** argv) : initializer_(argc, argv) {
  g_toolName = name;
  if (!initializer_.IsOk()) {
    std::fprintf(stderr, "%s: cannot initialise the image library\n", name);
    return;
  }
  LoadCatalog();
}

void Print(FILE* to, const wxString& text) {
  std::fputs(text.utf8_str(), to);
  std::fputc('\n', to);
  std::fflush(to);
}

void Error(const wxString& text) { Print(stderr, wxString(g_toolName) + ": " + text); }

int UsageError(const wxString& text) {
  Error(text);
  Print(stderr, wxString::Format(_("Try '%s --help' for more information."), g_toolName));
  return kExitUsage;
}

wxString SystemError(int error) { return wxString::FromUTF8(std::strerror(error)); }

bool ParseLong(const std::string& text, long min, long max, long& value) {
  long v = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  // "9600x" stops the parser at the x, short of end, and is refused; empty or overflowing text
  // sets r.ec.
  if (r.ec != std::errc() || r.ptr != end || v < min || v > max) return false;
  value = v;
  return true;
}
