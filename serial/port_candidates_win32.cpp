// The port search's view of a Windows machine: the ports its serial drivers
// list in the registry, and what the device information says about each.

#include <windows.h>

#include <devpropdef.h>
#include <setupapi.h>

#include <cwchar>

#include "serial/port_candidates.h"

namespace {

std::string Utf8(const wchar_t* text, int length) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, &result[0], size, nullptr, nullptr);
  return result;
}

// The port names of the values under SERIALCOMM (value data such as "COM12";
// the value names are the drivers' device names and of no use here).
std::vector<std::string> ListedPorts() {
  std::vector<std::string> ports;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS)
    return ports;  // no serial driver has started: no ports beyond COM1 to COM9
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD nameLength = sizeof name / sizeof name[0];
    wchar_t data[256];
    DWORD dataBytes = sizeof data - sizeof data[0];  // room for a missing terminator
    DWORD type = 0;
    LONG status = RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                reinterpret_cast<BYTE*>(data), &dataBytes);
    if (status == ERROR_MORE_DATA) continue;  // no port has a name that long
    if (status != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    int length = static_cast<int>(dataBytes / sizeof data[0]);
    while (length > 0 && data[length - 1] == L'\0') --length;
    if (length > 0) ports.push_back(Utf8(data, length));
  }
  RegCloseKey(key);
  return ports;
}

}  // namespace

std::vector<std::string> DefaultPortCandidates(const std::string& portOption) {
  return BuildWindowsPortCandidates(ListedPorts(), portOption);
}

bool SamePortName(const std::string& a, const std::string& b) { return SameWindowsPort(a, b); }

namespace {

// GUID_DEVCLASS_PORTS (devguid.h), GUID_DEVINTERFACE_COMPORT (ntddser.h) and
// DEVPKEY_Device_BusReportedDeviceDesc (devpkey.h), spelled out: the headers
// define them only in a source that defines every GUID they name.
const GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
const GUID kComPortInterface = {
    0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};
const DEVPROPKEY kBusReportedDeviceDesc = {
    {0x540b947e, 0x8b40, 0x45bc, {0xa8, 0xa2, 0x6a, 0x0b, 0x89, 0x4c, 0xbd, 0xa2}}, 4};

constexpr DWORD kTextChars = 512;

// The text in `buffer`, which the system filled with at most kTextChars - 1
// characters after it was zeroed: always terminated.
std::string Utf8(const wchar_t* buffer) {
  return Utf8(buffer, static_cast<int>(std::wcslen(buffer)));
}

std::string RegistryProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property) {
  wchar_t text[kTextChars] = {};
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(set, device, property, &type,
                                         reinterpret_cast<BYTE*>(text),
                                         (kTextChars - 1) * sizeof text[0], nullptr) ||
      type != REG_SZ)
    return std::string();
  return Utf8(text);
}

std::string BusDescription(HDEVINFO set, SP_DEVINFO_DATA* device) {
  wchar_t text[kTextChars] = {};
  DEVPROPTYPE type = 0;
  if (!SetupDiGetDevicePropertyW(set, device, &kBusReportedDeviceDesc, &type,
                                 reinterpret_cast<BYTE*>(text), (kTextChars - 1) * sizeof text[0],
                                 nullptr, 0) ||
      type != DEVPROP_TYPE_STRING)
    return std::string();
  return Utf8(text);
}

std::string InstanceId(HDEVINFO set, SP_DEVINFO_DATA* device) {
  wchar_t text[kTextChars] = {};
  if (!SetupDiGetDeviceInstanceIdW(set, device, text, kTextChars - 1, nullptr))
    return std::string();
  return Utf8(text);
}

// The COM name the ports class installer gave the device ("COM3"), from the
// device's own registry key; empty for a device that is no port.
std::string DevicePortName(HDEVINFO set, SP_DEVINFO_DATA* device) {
  HKEY key = SetupDiOpenDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
  if (key == INVALID_HANDLE_VALUE) return std::string();
  wchar_t text[kTextChars] = {};
  DWORD type = 0;
  DWORD bytes = (kTextChars - 1) * sizeof text[0];
  const LONG status =
      RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::string();
  return Utf8(text);
}

// The device information of the device whose port is `port`, looked up in
// `set`; false when none is.
bool FindPortDevice(HDEVINFO set, const std::string& port, WindowsPortDevice* found) {
  for (DWORD index = 0;; ++index) {
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    if (!SetupDiEnumDeviceInfo(set, index, &device)) return false;
    const std::string name = DevicePortName(set, &device);
    if (name.empty() || !SameWindowsPort(name, port)) continue;
    found->friendlyName = RegistryProperty(set, &device, SPDRP_FRIENDLYNAME);
    found->deviceDescription = RegistryProperty(set, &device, SPDRP_DEVICEDESC);
    found->maker = RegistryProperty(set, &device, SPDRP_MFG);
    found->busDescription = BusDescription(set, &device);
    found->instanceId = InstanceId(set, &device);
    return true;
  }
}

}  // namespace

std::string DescribePort(const std::string& devicePath, const std::string&) {
  // The ports class holds the usual ports; a driver of another class (a
  // modem's, a multi-port card's) may offer the COM port interface instead.
  const struct {
    const GUID* guid;
    DWORD flags;
  } sources[] = {
      {&kPortsClass, DIGCF_PRESENT},
      {&kComPortInterface, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE},
  };
  for (const auto& source : sources) {
    HDEVINFO set = SetupDiGetClassDevsW(source.guid, nullptr, nullptr, source.flags);
    if (set == INVALID_HANDLE_VALUE) continue;
    WindowsPortDevice device;
    const bool found = FindPortDevice(set, devicePath, &device);
    SetupDiDestroyDeviceInfoList(set);
    if (found) return DescribeWindowsPort(device);
  }
  // A port without a device entry (a virtual one, say): its name is all
  // there is.
  return std::string();
}
