#pragma once

// What the command-line tools share: starting the toolkit's base library
// without a display, the catalog, and how messages and errors are written.

#include <cstdio>
#include <string>

#include <wx/init.h>
#include <wx/string.h>

// The status every tool ends with on a mistake on its command line.
constexpr int kExitUsage = 2;

// Starts the toolkit's base library (image handlers and translations, no
// display) for the tool `name` and loads the "grabix" catalog for the user's
// language from beside the executable. Keep it alive for the whole run.
class ToolStartup {
 public:
  ToolStartup(const char* name, int& argc, char** argv);
  // False when the library could not start; the reason is on standard error.
  bool IsOk() const { return initializer_.IsOk(); }

 private:
  wxInitializer initializer_;
};

// Writes `text` and a line end in UTF-8 and flushes, so that messages show
// as they happen and in order across both streams.
void Print(FILE* to, const wxString& text);

// Writes "<tool>: text" to standard error.
void Error(const wxString& text);

// Reports a mistake on the command line and points to --help. Returns
// kExitUsage, for main to return.
int UsageError(const wxString& text);

// The system's text for an errno value.
wxString SystemError(int error);

// `text` as a whole decimal number from `min` to `max` in `value`; false
// (and `value` unchanged) for anything else, a sign or blank included.
bool ParseLong(const std::string& text, long min, long max, long& value);
