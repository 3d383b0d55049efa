// Texts shortened in the middle: what is kept of a long device path at a
// given room, with a width of one per character.

#include <gtest/gtest.h>

#include "app/shortened_text.h"

namespace {

TEST(ShortenInMiddle, KeepsTheStartAndTheEndThatFit) {
  const wxString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  const struct {
    wxString text;
    size_t room;  // characters
    const char* want;  // UTF-8
  } cases[] = {
      {byId, 100, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
      {byId, byId.length(), "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
      {byId, byId.length() - 1, "/dev/serial/by-id/usb-FTDI_FT2\xE2\x80\xA6R_USB_UART_A50285BI-if00-port0"},
      {byId, 46, "/dev/serial/by-id/usb-F\xE2\x80\xA6RT_A50285BI-if00-port0"},
      {byId, 21, "/dev/seria\xE2\x80\xA6if00-port0"},
      // Too little room: four characters at either end stay all the same.
      {byId, 5, "/dev\xE2\x80\xA6ort0"},
      {"/dev/ttyUSB0", 5, "/dev\xE2\x80\xA6USB0"},
      {"/dev/tty1", 5, "/dev/tty1"},  // cutting it would not make it shorter
      {"/dev/pts/3", 10, "/dev/pts/3"},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " in " << c.room);
    const wxString got =
        ShortenInMiddle(c.text, [&](const wxString& t) { return t.length() <= c.room; });
    EXPECT_EQ(got.utf8_string(), c.want);
    if (c.text.length() > c.room && c.room >= 9) {
      EXPECT_EQ(got.length(), c.room);  // the longest that fits
    }
  }
}

TEST(ShortenInMiddle, WithoutAJudgeTheTextStaysWhole) {
  EXPECT_EQ(ShortenInMiddle("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART", {}),
            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART");
}

}  // namespace
