#pragma once

// File names for pictures built from a template such as
// "trv-{date}-{time}-{n}". Plain C++ on UTF-8 strings: no toolkit, so the
// rules can be checked on their own.
//
// Fields:
//   {n}       the picture's number (as in its window title), {n:4} zero-padded
//             to 4 digits (1 to 9 digits)
//   {date}    YYYY-MM-DD of the dump's end
//   {time}    HHMMSS of the dump's end
//   {w} {h}   the picture's width and height in pixels
//   {b}       its bits per pixel
//   {port}    the serial port's name, made safe for a file name
//             ("/dev/ttyUSB0" gives "dev_ttyUSB0", "COM3" stays "COM3")
// An unknown field stays in the name as it was written ("{x}"); the settings
// page and the command line refuse such templates before they are used. A
// "{" without a "}" is plain text.

#include <cstdint>
#include <functional>
#include <string>

// The default template: date and time make the name unique across runs, the
// number within one second.
inline constexpr char kDefaultNameTemplate[] = "trv-{date}-{time}-{n}";

// What the fields of a template are filled with.
struct NameFields {
  int32_t number = 0;
  int year = 1970, month = 1, day = 1;  // month and day from 1
  int hour = 0, minute = 0, second = 0;
  int32_t width = 0, height = 0, bitsPerPixel = 0;
  std::string port;
};

// The file name stem (no extension) for `fields` by `nameTemplate`. Every
// character a file name cannot hold on Linux or Windows (control characters,
// / \ : * ? " < > |) becomes '_', whether it came from a field or from the
// template itself, so the result never names another folder. Dots and
// blanks at either end are dropped (a leading dot hides a file, a trailing
// one is lost on Windows), a name that Windows reserves for a device (CON,
// NUL, COM1, ...) gets a '_' in front, an empty result becomes "trv", and a
// name longer than 200 bytes is cut (at a character boundary).
std::string ExpandNameTemplate(const std::string& nameTemplate, const NameFields& fields);

// The first field of `nameTemplate` that ExpandNameTemplate does not know,
// with its braces ("{x}"), or "" when all are known.
std::string UnknownNameField(const std::string& nameTemplate);

// `text` with every character a file name cannot hold replaced by '_' and
// dots, blanks and '_' at either end dropped.
std::string SafeFileNamePart(const std::string& text);

// The first of "stem.ext", "stem-2.ext", "stem-3.ext", ... that `taken`
// does not report as existing. `extension` is without the dot.
std::string FreeFileName(const std::string& stem, const std::string& extension,
                         const std::function<bool(const std::string& name)>& taken);
