#pragma once

// The device a port name stands for: a network port for rfc2217:// and
// socket:// names, the serial port for everything else (device paths, COMn).

#include <memory>

#include "serial/serialport.h"

// True for a name that wxNetworkPort opens (well-formed or not: a malformed
// one fails its Open with the reason).
bool IsNetworkPortName(const char* name);

// A closed device of the kind the name needs; never null.
std::unique_ptr<SerialPortBase> MakePortDevice(const char* name);
