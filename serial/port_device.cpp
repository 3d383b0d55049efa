/*
 * Chooses between the network and the serial device by the port name alone, before anything is
 * opened.
 */
#include "serial/port_device.h"

#include "serial/network_port.h"

bool IsNetworkPortName(const char* name) { return wxNetworkPort::IsNetworkPortName(name); }

std::unique_ptr<SerialPortBase> MakePortDevice(const char* name) {
  if (IsNetworkPortName(name)) return std::unique_ptr<SerialPortBase>(new wxNetworkPort);
  return std::unique_ptr<SerialPortBase>(new wxSerialPort);
}
