// Picture file names from templates: the fields, the rules that keep a name
// safe on every system, and the free name beside taken ones.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "base/name_template.h"

namespace {

// The one-digit month, day, minute and second make missing zero padding visible: 14:07:09 must
// come out as 140709, while a plain {n} stays 7.
NameFields SampleFields() {
  NameFields f;
  f.number = 7;
  f.year = 2024;
  f.month = 3;
  f.day = 5;
  f.hour = 14;
  f.minute = 7;
  f.second = 9;
  f.width = 320;
  f.height = 240;
  f.bitsPerPixel = 8;
  f.port = "/dev/ttyUSB0";
  return f;
}

// The expected names show that the safety rules act on the expanded text, not on the template:
// COM{n} becomes COM7 first and only then gets its underscore, and the slashes of a port are
// replaced just like those typed in the template. Leading dots go as well, so ../{n} ends as _7.
TEST(NameTemplate, ExpandsFieldsAndMakesTheNameSafe) {
  const struct {
    const char* nameTemplate;
    const char* port;
    const char* expected;
  } cases[] = {
      {kDefaultNameTemplate, nullptr, "trv-2024-03-05-140709-7"},
      {"{n:4}", nullptr, "0007"},
      {"{n:1}-{n}", nullptr, "7-7"},
      {"{w}x{h}x{b}", nullptr, "320x240x8"},
      {"{port}-{n:3}", nullptr, "dev_ttyUSB0-007"},
      {"{port}-{n}", "COM3", "COM3-7"},
      {"{port}", "\\\\.\\COM10", "COM10"},
      {"{port}", "/dev/serial/by-id/usb-a:b", "dev_serial_by-id_usb-a_b"},
      {"{port}", "rfc2217://127.0.0.1:2000", "rfc2217___127.0.0.1_2000"},
      {"{port}", "", "trv"},
      {"pic {date} {time}", nullptr, "pic 2024-03-05 140709"},
      // Unknown fields and malformed braces stay as text.
      {"a{x}b", nullptr, "a{x}b"},
      {"{n:0}{n:12}", nullptr, "{n_0}{n_12}"},  // ":" is no file name character
      {"a{n", nullptr, "a{n"},
      {"{}", nullptr, "{}"},
      // The template cannot reach another folder or hide the file.
      {"../{n}", nullptr, "_7"},
      {"sub/dir\\{n}", nullptr, "sub_dir_7"},
      {"a:b*c?d\"e<f>g|h\ti", nullptr, "a_b_c_d_e_f_g_h_i"},
      {".hidden{n}", nullptr, "hidden7"},
      {"  {n}. ", nullptr, "7"},
      {"", nullptr, "trv"},
      {"...", nullptr, "trv"},
      // Names Windows keeps for devices.
      {"con", nullptr, "_con"},
      {"COM{n}", nullptr, "_COM7"},
      {"NUL.x", nullptr, "_NUL.x"},
      {"console", nullptr, "console"},
      // Other scripts pass as they are.
      {"Bild-{n}-\xc3\xa4", nullptr, "Bild-7-\xc3\xa4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("template \"") + c.nameTemplate + "\"");
    NameFields f = SampleFields();
    // A null port keeps the sample's /dev/ttyUSB0, whereas "" is a real value that empties the
    // field and so leads to the fallback name trv.
    if (c.port) f.port = c.port;
    EXPECT_EQ(ExpandNameTemplate(c.nameTemplate, f), c.expected);
  }
}

TEST(NameTemplate, LongNamesAreCutAtACharacterBoundary) {
  std::string longTemplate;
  for (int i = 0; i < 150; ++i) longTemplate += "\xc3\xa4";  // 300 bytes
  const std::string name = ExpandNameTemplate(longTemplate, SampleFields());
  EXPECT_EQ(name.size(), 200u);
  EXPECT_EQ(name, longTemplate.substr(0, 200));
  // The one-byte x shifts each two-byte character to an odd offset. 1 + 99 x 2 = 199 bytes fit,
  // and the next character would end at 201, so it is dropped whole instead of being split at 200.
  EXPECT_EQ(ExpandNameTemplate("x" + longTemplate, SampleFields()).size(), 199u);
}

// The result is the first unknown field with its braces, or an empty string when there is none.
// Field names are case-sensitive, a width of 0 or a missing width makes {n:} unknown, and an
// unclosed brace counts as plain text.
TEST(NameTemplate, UnknownFieldsAreNamed) {
  const struct {
    const char* nameTemplate;
    const char* unknown;
  } cases[] = {
      {kDefaultNameTemplate, ""},
      {"{n:4}{w}{h}{b}{port}{date}{time}", ""},
      {"plain", ""},
      {"a{n", ""},
      {"{N}", "{N}"},
      {"{n}{datum}{x}", "{datum}"},
      {"{n:0}", "{n:0}"},
      {"{n:}", "{n:}"},
      {"{}", "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nameTemplate);
    EXPECT_EQ(UnknownNameField(c.nameTemplate), c.unknown);
  }
}

// Counting starts at 2 and only when the plain name is taken, so a lone p-2.png does not matter.
TEST(NameTemplate, FreeFileNameCountsOnUntilANameIsFree) {
  const struct {
    std::set<std::string> taken;
    const char* expected;
  } cases[] = {
      {{}, "p.png"},
      {{"p.png"}, "p-2.png"},
      {{"p.png", "p-2.png"}, "p-3.png"},
      {{"p-2.png"}, "p.png"},
      {{"p.bmp"}, "p.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // The callback is asked about the whole name with its extension, which is why p.bmp does not
    // block p.png.
    EXPECT_EQ(FreeFileName("p", "png", [&](const std::string& n) { return c.taken.count(n) > 0; }),
              c.expected);
  }
}

}  // namespace
