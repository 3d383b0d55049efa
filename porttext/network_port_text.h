#pragma once

// Why a network port could not be opened, in the user's words: one wording
// for the settings dialog, the status line and the tools.

#include <cstdint>

#include <wx/string.h>

#include "serial/network_port.h"

// The reason for `refusal` (what the last Open of a wxNetworkPort found out)
// and `error` (its errno), without the port's name: "host not found (...)",
// "connection refused (no server listens on that port)", "the server refused
// the line rate: asked for 115200 baud, it answered 9600 baud", ...
// `timeoutMs` is the port's open limit, told in whole seconds. Empty when
// neither says anything.
wxString NetworkFailureText(const NetworkOpenRefusal& refusal, int error, long timeoutMs);

// A setting of the COM-port option as the user knows it, with its article
// ("the line rate"), and one of its values in words ("115200 baud",
// "no parity"); a value the option does not define is shown as its number.
wxString NetworkSettingName(TelnetEngine::Setting setting);
wxString NetworkSettingValue(TelnetEngine::Setting setting, uint32_t value);
