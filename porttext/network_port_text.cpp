// The words for what a network port's open found out.

#include "porttext/network_port_text.h"

#include <cerrno>
#include <cstring>

#include <wx/intl.h>

// With its article: the texts take it as an object.
wxString NetworkSettingName(TelnetEngine::Setting setting) {
  // There is no default case, so a compiler that warns about unhandled enumerators points here
  // when a setting is added.
  switch (setting) {
    case TelnetEngine::kBaudRate:
      return _("the line rate");
    case TelnetEngine::kDataSize:
      return _("the data bits");
    case TelnetEngine::kParity:
      return _("the parity");
    case TelnetEngine::kStopSize:
      return _("the stop bits");
    case TelnetEngine::kFlowControl:
      return _("the handshake");
    case TelnetEngine::kDtr:
      return "DTR";
    case TelnetEngine::kRts:
      return "RTS";
    case TelnetEngine::kSettingCount:
      // The count is no setting; it leaves the switch and ends as an empty string.
      break;
  }
  return wxString();
}

wxString NetworkSettingValue(TelnetEngine::Setting setting, uint32_t value) {
  // Widened because %lu expects an unsigned long, which uint32_t need not be.
  const unsigned long v = value;
  switch (setting) {
    case TelnetEngine::kBaudRate:
      return wxString::Format(_("%lu baud"), v);
    case TelnetEngine::kDataSize:
      return wxString::Format(_("%lu data bits"), v);
    case TelnetEngine::kParity: {
      const wxString names[] = {_("no parity"), _("odd parity"), _("even parity"),
                                _("mark parity"), _("space parity")};
      // The option counts from 1, the array from 0: value 3 takes names[2], "even parity". A value
      // outside 1 to 5 leaves the switch and is shown as its number.
      if (v >= 1 && v <= 5) return names[v - 1];
      break;
    }
    case TelnetEngine::kStopSize: {
      const wxString names[] = {_("1 stop bit"), _("2 stop bits"), _("1.5 stop bits")};
      // The values are codes, not counts: 3 stands for 1.5 stop bits.
      if (v >= 1 && v <= 3) return names[v - 1];
      break;
    }
    case TelnetEngine::kFlowControl: {
      const wxString names[] = {_("no handshake"), "XON/XOFF", "RTS/CTS"};
      if (v >= 1 && v <= 3) return names[v - 1];
      break;
    }
    default:
      break;
  }
  return wxString::Format("%lu", v);
}

wxString NetworkFailureText(const NetworkOpenRefusal& refusal, int error, long timeoutMs) {
  // Rounded up, so that a limit below one second is not told as 0: 4500 ms gives 5499 / 1000 = 5,
  // and 1 ms gives 1.
  const long seconds = (timeoutMs + 999) / 1000;
  switch (refusal.reason) {
    case NetworkOpenRefusal::kBadName:
      return _("not a network port name (rfc2217://HOST:PORT or socket://HOST:PORT)");
    case NetworkOpenRefusal::kHostNotFound:
      return refusal.detail.empty()
                 ? _("host not found")
                 : wxString::Format(_("host not found (%s)"), wxString::FromUTF8(refusal.detail));
    case NetworkOpenRefusal::kConnectionRefused:
      return _("connection refused (no server listens on that port)");
    case NetworkOpenRefusal::kNoAnswer:
      // Whether the TCP connection stood tells the two time-outs apart: a server that was never
      // reached, or one that stayed silent during the negotiation.
      return refusal.connected
                 ? wxString::Format(
                       _("the server took the connection but did not answer within %ld seconds"),
                       seconds)
                 : wxString::Format(_("no connection within %ld seconds"), seconds);
    case NetworkOpenRefusal::kClosedByServer:
      return _("the server closed the connection while the port was being opened");
    case NetworkOpenRefusal::kNoComPortOption:
      return _("the server does not offer the COM-port control option (RFC 2217); a raw port "
               "is reached as socket://HOST:PORT");
    case NetworkOpenRefusal::kSettingRefused:
      // Both values go through the same wording, so they can be compared: parity 3 asked for and 1
      // answered reads "asked for even parity, it answered no parity".
      return wxString::Format(_("the server refused %s: asked for %s, it answered %s"),
                              NetworkSettingName(refusal.setting),
                              NetworkSettingValue(refusal.setting, refusal.requested),
                              NetworkSettingValue(refusal.setting, refusal.answered));
    // These reasons have no wording of their own; the errno below has to explain them.
    case NetworkOpenRefusal::kConnectFailed:
    case NetworkOpenRefusal::kNone:
      break;
  }
  if (error == 0) return wxString();
  // BeginOpen rejects bad line settings without recording a reason, so only the errno tells of
  // them here. A setting the server refused also carries EINVAL, but has returned from the switch
  // above.
  if (error == EINVAL) return _("the line settings are not valid for a network port");
  // errno values on every system (Winsock's codes are mapped to them).
  return wxString::FromUTF8(std::strerror(error));
}
