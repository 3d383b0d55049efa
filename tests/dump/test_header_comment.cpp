// HeaderComment: the header text a picture file keeps, trimmed as the
// toolkit trims a string (space, tab, LF, VT, FF, CR; nothing else).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dump/header_comment.h"

namespace {

std::string Escaped(const std::string& in) {
  std::string s;
  for (unsigned char c : in) {
    if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      s += hex;
    }
  }
  return s;
}

TEST(HeaderComment, TrimsTheWhiteSpaceAroundAndKeepsTheRest) {
  const struct {
    const char* name;
    std::string header;
    std::string comment;
  } cases[] = {
      {"the instrument's header", "\nx=320\ny=240\nb=3\n", "x=320\ny=240\nb=3"},
      {"line ends of a terminal log", "\r\nx=8\r\ny=8\r\nb=1\r\n", "x=8\r\ny=8\r\nb=1"},
      {"nothing to trim", "x=8y=8b=1", "x=8y=8b=1"},
      {"every white space byte, both ends", " \t\n\v\f\rx=8\r\f\v\n\t ", "x=8"},
      {"white space inside stays", "\n x=8 \t y=8 \n", "x=8 \t y=8"},
      {"a single byte", "\nq\n", "q"},
      {"empty", "", ""},
      {"white space only", "\n\r \t\v\f\n", ""},
      // Control bytes that are no white space, a zero byte and UTF-8 (a
      // no-break space) are kept.
      {"other control bytes", "\x1C" "x=8\x1F", "\x1C" "x=8\x1F"},
      {"zero bytes", std::string("\0x=8\0", 5), std::string("\0x=8\0", 5)},
      {"UTF-8 no-break spaces", "\xC2\xA0x=8\xC2\xA0\n", "\xC2\xA0x=8\xC2\xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": \"" + Escaped(c.header) + "\"");
    EXPECT_EQ(Escaped(HeaderComment(c.header)), Escaped(c.comment));
  }
}

}  // namespace
